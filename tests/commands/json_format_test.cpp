// SPDX-License-Identifier: MIT
#include "commands/json_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "decoder/field_catalogue.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>

namespace qalix {
namespace {

// Scripts depend on these names: a change here must be deliberate.
TEST(JsonFormat, KeysNeverChangeByAccident)
{
    const char* const expected[kFieldCount] = {
        "satellite_mode", "cmds_since_boot", "time_since_boot", "eps", "batt_voltage", "batt_temp",
        "batt_discharge_current", "batt_charge_current", "5v_bus_voltage", "5v_bus_current", "3_3v_bus_voltage",
        "3_3v_bus_current", "solar_panel_volt_curr", "pvx1_voltage", "pvx1_current", "pvx2_voltage", "pvx2_current",
        "pvy1_voltage", "pvy1_current", "pvy2_voltage", "pvy2_current", "solar_panel_temp", "pvx1_temp", "pvx2_temp",
        "pvy1_temp", "pvy2_temp", "radio", "radio_temp", "cdh_temp", "gpio_battery_heater", "gpio_adm_resistor",
        "gpio_zorbel_3_3v", "gpio_zorbel_5_0v"};
    // Each key is checked on its own, and a failure names the field number.
    for (int field = 1; field <= kFieldCount; ++field)
        EXPECT_EQ(JsonKey(field), expected[field - 1]) << "field " << field;
}

// Numbers keep full double precision (7.490194880000001), not the CSV's two decimals, and an unset
// field is written as null.
TEST(JsonFormat, WritesEveryValueExactlyAndNullForNone)
{
    BeaconRecord beacon;
    beacon.Value(5) = 191 * kBatteryVoltageFactor;
    beacon.Value(23) = -21;
    beacon.Value(3) = 46083 * kUptimeFactor;
    beacon.receptionTime = 1772359200302;
    beacon.station = "N0CALL \"ST\"\n";
    std::string line;
    AppendJsonLine(line, beacon, 7);
    EXPECT_THAT(line, testing::StartsWith(
              "{\"record\":7,\"received\":\"2026-03-01T10:00:00.302Z\",\"station\":\"N0CALL \\\"ST\\\"\\u000a\",\"satellite_mode\":"));
    EXPECT_NE(line.find(",\"batt_voltage\":7.490194880000001,"), std::string::npos) << line;
    EXPECT_NE(line.find(",\"pvx1_temp\":-21,"), std::string::npos);
    EXPECT_NE(line.find(",\"time_since_boot\":3.20020812852,"), std::string::npos) << line;
    EXPECT_NE(line.find(",\"eps\":null,"), std::string::npos);
    EXPECT_EQ(line.back(), '\n');

    // A default record has no reception time and no station, so "received" is null and no station
    // key is written.
    BeaconRecord bare;
    line.clear();
    AppendJsonLine(line, bare, 1);
    EXPECT_THAT(line, testing::StartsWith("{\"record\":1,\"received\":null,\"satellite_mode\":"));
    EXPECT_EQ(line.find("station"), std::string::npos);  // no station key when none is known
}

// The real program's JSON Lines, read back by Python's json module line by line:
// one object per beacon, numbered, every key, the values the CSV shows.
TEST(JsonExport, ReadsBackWithPythonLineByLine)
{
    // Skipped when python3 or its json module cannot run.
    if (std::system("python3 -c 'import json' 2>/dev/null") != 0)
        GTEST_SKIP() << "no python3 here";
    test::TempDir dir;
    const std::string lines = dir.File("pass.jsonl");
    const std::string csv = dir.File("pass.csv");
    // The exporter runs twice on the sample capture: JSON Lines under a German UTF-8 locale, then
    // the default CSV. The command stops at the first failing run.
    const std::string run = std::string("LC_ALL=de_DE.UTF-8 '") + QALIX_EXPORT_PROGRAM + "' --format json -o '" + lines +
                            "' '" + QALIX_SAMPLE_CAPTURE + "' 2>/dev/null && '" + QALIX_EXPORT_PROGRAM + "' -o '" + csv +
                            "' '" + QALIX_SAMPLE_CAPTURE + "' 2>/dev/null";
    ASSERT_EQ(std::system(run.c_str()), 0);
    std::string keys;
    for (int field = 1; field <= kFieldCount; ++field)
        keys += (field > 1 ? "," : "") + std::string("'") + JsonKey(field) + "'";
    // The CSV is read as Latin-1 and split on CRLF, dropping the header and the empty text after
    // the last line. Each JSON value must equal its cell printed with '%.2f', or lie within 0.0051
    // of it, and null must match an empty cell. Both files must hold 150 records.
    const std::string check = R"(
import json, sys
keys = [)" + keys + R"(]
csv = [l.split(';') for l in open(sys.argv[2], encoding='latin-1', newline='').read().split('\r\n')[1:-1]]
n = 0
for n, line in enumerate(open(sys.argv[1], encoding='utf-8'), 1):
    o = json.loads(line)
    assert o['record'] == n, (o['record'], n)
    assert isinstance(o['received'], str) and o['received'].endswith('Z')
    assert [k for k in o if k not in ('record', 'received', 'station')] == keys, list(o)
    for k, cell in zip(keys, csv[n - 1]):
        assert ('%.2f' % o[k] if o[k] is not None else '') == cell or abs(o[k] - float(cell)) < 0.0051, (n, k, o[k], cell)
assert n == len(csv) == 150, n
)";
    const std::string script = dir.File("check.py");
    std::ofstream(script) << check;
    // The script exits 0 only when every assert in it holds.
    EXPECT_EQ(std::system(("python3 '" + script + "' '" + lines + "' '" + csv + "'").c_str()), 0);
}

}  // namespace
}  // namespace qalix
