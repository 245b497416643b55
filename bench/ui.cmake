# The window's bench program: chart drawing, record display and, against
# qalix-export, the load of a large capture. Not run by ctest.
qt_add_executable(bench_ui ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp)
target_include_directories(bench_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests ${CMAKE_CURRENT_LIST_DIR}/../tools)
target_link_libraries(bench_ui PRIVATE qalix_ui)
target_compile_definitions(bench_ui PRIVATE QALIX_EXPORT_PATH="$<TARGET_FILE:qalix-export>")
add_dependencies(bench_ui qalix-export)

# The chart over 1000 to 1 000 000 records: drawing, the pointer's answers, appends.
qt_add_executable(bench_chart ${CMAKE_CURRENT_LIST_DIR}/chart_bench.cpp)
target_link_libraries(bench_chart PRIVATE qalix_ui)

# The window receiving live from a loopback KISS server: beacons per second and the longest gap.
qt_add_executable(bench_live ${CMAKE_CURRENT_LIST_DIR}/live_bench.cpp)
target_include_directories(bench_live PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_link_libraries(bench_live PRIVATE qalix_ui)
