#!/usr/bin/env bash
# Writes the seed corpus in fuzz/corpus/ (committed; rerun only to change it):
# the sample log cut into 2 KiB pieces, malformed captures, doubles that
# sit on the rounding edges of the number patterns, and beacon frames with
# the options and reception time of the CSV line target.
set -euo pipefail
cd "$(dirname "$0")/.."
decode=fuzz/corpus/decode
number=fuzz/corpus/number_text
csv=fuzz/corpus/csv_line
rm -rf "$decode" "$number" "$csv"
mkdir -p "$decode" "$number" "$csv"

split -b 2048 -d -a 2 samples/pass.kss "$decode/sample-"

zeros() { head -c "$1" /dev/zero; }
# Command byte, "QALIX7" with SSID 0, "N0CALL", control, PID: positions 1 to 17.
header() { printf '\x00\xa2\x82\x98\x92\xb0\x6e\x60\x9c\x60\x86\x82\x98\x98\x61\x03\xf0'; }

: > "$decode/empty"
zeros 64 | tr '\0' '\300' > "$decode/only-fends"
printf 'noise without any delimiter \x01\xdb\xdc\xdd' > "$decode/no-fend"
printf 'noise\xc0\x00\x41\xc0\xc0\x00\x42' > "$decode/noise-then-unterminated"
printf '\xc0\x00\x41\xdb' > "$decode/escape-at-end"
printf '\xc0\x00\xdb\x41\xdc\xc0\xc0\x00\x41\xdb\xc0\xc0\xdc\x42\xc0' > "$decode/bad-escapes"
{ printf '\xc0'; zeros 600 | tr '\0' 'A'; printf '\xc0'; } > "$decode/frame-600"
{ printf '\xc0'; header; zeros 9; printf '\xc0\xc0'; header; zeros 10; printf '\xc0'; } > "$decode/beacons-26-and-27"
# Uptime 0xFFFFFFFF, a temperature byte without table entry, all four switches on.
{ printf '\xc0'; header; zeros 18; printf '\xff\xff\xff\xff'; zeros 6; printf '\xfa'; zeros 178; printf '\x93\xc0'; } \
  > "$decode/beacon-edges"
# One delimiter shared by two beacons, and a timestamp frame with escaped bytes before them.
{ printf '\xc0\x09\x00\x00\x01\xdb\xdc\xdb\xdd\x00\x00\x2a\xc0'; header; zeros 208; printf '\xc0'; header; zeros 208;
  printf '\xc0'; } > "$decode/shared-fend"

for value in 0 0.125 -0.125 2.5 0.005 0.00005 -0.0049999999999999 7.398 9.99999999999999 \
             1999.99821 298261.617 1e15 123456789012345.6 -1e-300 1.7976931348623157e308; do
  perl -e 'print pack("d<", $ARGV[0])' -- "$value" > "$number/double-$value"
done

# Options byte (1 comma, 2 time column, 4 no time, 8 uptime near a half hundredth),
# reception time as 8 bytes big-endian, then the frame.
millis() { perl -e 'print pack("Q>", $ARGV[0])' -- "$1"; }
{ printf '\x00'; millis 0; header; zeros 208; } > "$csv/zeros"
{ printf '\x03'; millis 1772359200302; header; zeros 18; printf '\xff\xff\xff\xff'; zeros 6; printf '\xfa';
  zeros 178; printf '\x93'; } > "$csv/edges-comma-time"
{ printf '\x08'; millis 0; header; zeros 18; printf '\x12\x34\x56\x78'; zeros 186; } > "$csv/uptime-near-a-half"
{ printf '\x06'; millis 1; header; zeros 13; } > "$csv/cut-frame-no-time"
{ printf '\x02'; millis 253402300800000; header; zeros 208; } > "$csv/year-10000"
