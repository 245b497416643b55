#!/usr/bin/env bash
# bench/export_vs_cat.sh [--sizes "64 1024"] [--runs 5] [--dir DIR] [--exporter PROGRAM]
#   Times qalix-export beside cat on the same capture logs, in one run: for
#   beacon-dense, escape-heavy and sparse logs of each size (MiB), each run
#   times `cat LOG > /dev/null` and the exporter plain, with --time and with
#   --frames, writing to a new file (-o FILE: written to a temporary file,
#   flushed to disk, renamed; the previous run's output is removed untimed),
#   to a new file on tmpfs (/dev/shm: the same steps, but the file stays in
#   the page cache and the flush costs nothing) and to /dev/null. The logs are
#   made once with qalix-make-capture and read from the page cache. Prints
#   medians and the exporter's largest peak RSS as a Markdown table, then the
#   share of the machine's time the host took (steal). Build first: cmake --build build --target qalix-export qalix-make-capture
set -euo pipefail
cd "$(dirname "$0")/.."

sizes="64 1024"
runs=5
dir=/tmp/qalix-bench
exporter=build/bin/qalix-export
while [ $# -gt 0 ]; do
  case $1 in
    --sizes) sizes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --exporter) exporter=$2; shift 2 ;;
    *) echo "usage: $0 [--sizes \"64 1024\"] [--runs 5] [--dir DIR] [--exporter PROGRAM]" >&2; exit 2 ;;
  esac
done
maker=build/bin/qalix-make-capture
for program in "$exporter" "$maker"; do
  [ -x "$program" ] || { echo "$0: $program is missing: build it first" >&2; exit 1; }
done
mkdir -p "$dir"

# Beacons per log: one after each timestamp frame and nothing else (a beacon
# and its timestamp take 251 bytes), the same with every undecoded telemetry
# byte escaped (433 bytes), and 1000 beacons among other stations' frames.
make_log() {
  local kind=$1 mib=$2 path=$3 bytes=$(($2 * 1048576))
  case $kind in
    beacon-dense) "$maker" --size "$bytes" --beacons $((bytes / 251)) "$path" ;;
    escape-heavy) "$maker" --size "$bytes" --beacons $((bytes / 433)) --escapes "$path" ;;
    sparse) "$maker" --size "$bytes" --beacons 1000 "$path" ;;
  esac
}

# Wall time of one command in milliseconds; its peak RSS (kB) goes to $dir/rss.
timed() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$dir/rss" "$@" > /dev/null 2> "$dir/stderr" || { cat "$dir/stderr" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
seconds() { awk -v ms="$1" 'BEGIN {printf "%.3f", ms / 1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f", (b > 0 ? a / b : 0)}'; }

# Steal and all of the machine's time so far, in clock ticks (/proc/stat):
# on a virtual machine the host may take a share, and wall times then grow.
cpu_ticks() { awk '/^cpu / {print $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9}' /proc/stat 2> /dev/null || echo "0 0"; }
read -r stealBefore totalBefore <<< "$(cpu_ticks)"

modes=(plain --time --frames)
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=$dir  # no tmpfs: the same file again
echo "| log | MiB | beacons | \`cat\` | mode | \`-o FILE\` | × cat | \`-o FILE\` on tmpfs | × cat | \`-o /dev/null\` | × cat | peak RSS |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
for mib in $sizes; do
  for kind in beacon-dense escape-heavy sparse; do
    log=$dir/$kind-$mib.kss
    [ -f "$log" ] || make_log "$kind" "$mib" "$log" 2> /dev/null
    beacons=$("$exporter" -o /dev/null "$log" 2>&1 | sed -n 's/.* \([0-9]*\) beacons taken.*/\1/p')
    cat "$log" > /dev/null; cat "$log" > /dev/null  # into the page cache
    declare -A times=()
    rss=0
    cats=()
    for ((run = 0; run < runs; ++run)); do
      cats+=("$(timed cat "$log")")
      for mode in "${modes[@]}"; do
        options=()
        [ "$mode" = plain ] || options=("$mode")
        for out in file shm null; do
          case $out in
            file) target=$dir/out.txt ;;
            shm) target=$shm/qalix-bench-out.txt ;;
            null) target=/dev/null ;;
          esac
          [ "$out" = null ] || rm -f "$target"
          times[$mode-$out]+=" $(timed "$exporter" "${options[@]}" -o "$target" "$log")"
          rss=$(( $(cat "$dir/rss") > rss ? $(cat "$dir/rss") : rss ))
        done
      done
    done
    rm -f "$dir/out.txt" "$shm/qalix-bench-out.txt"
    catMs=$(median "${cats[@]}")
    for mode in "${modes[@]}"; do
      row="| $kind | $mib | $beacons | $(seconds "$catMs") s | $mode |"
      for out in file shm null; do
        # shellcheck disable=SC2086
        ms=$(median ${times[$mode-$out]})
        row+=" $(seconds "$ms") s | $(ratio "$ms" "$catMs") |"
      done
      echo "$row $((rss / 1024)) MB |"
    done
    unset times
  done
done
read -r stealAfter totalAfter <<< "$(cpu_ticks)"
if [ "$totalAfter" -gt "$totalBefore" ]; then
  echo
  echo "Host steal during the run: $(awk -v s=$((stealAfter - stealBefore)) -v t=$((totalAfter - totalBefore)) \
    'BEGIN {printf "%.1f", 100 * s / t}') % of the machine's time (more than a few % and the wall times above are not comparable with other runs)."
fi
