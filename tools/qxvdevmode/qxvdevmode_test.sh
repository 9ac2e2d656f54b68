#!/usr/bin/env bash
# qxvdevmode end to end: the default DEVMODE is found, trusted and printed by name; a damaged
# block is reported; a short file is refused.
set -euo pipefail
tool=$1
dir=${QXV_ROOT:-/tmp/qxvdevmode-test}
mkdir -p "$dir"
"$tool" default -o "$dir/default.dm"
size=$(stat -c %s "$dir/default.dm")
[ "$size" -eq $((220 + 16 + 11312)) ] || { echo "default DEVMODE has $size bytes"; exit 1; }
out=$("$tool" dump "$dir/default.dm")
grep -q '^dmSize=220$' <<<"$out"
grep -q 'checksum correct' <<<"$out"
grep -q '^szModelId=DQM5200$' <<<"$out"
grep -q '^nPaperSize=' <<<"$out"
grep -q '^SubFontEntryNum=9$' <<<"$out"
if grep -q 'not one the driver trusts' <<<"$out"; then echo "default block not trusted"; exit 1; fi
# Damage one setting byte: found, but the checksum no longer verifies.
printf '\x55' | dd of="$dir/default.dm" bs=1 seek=$((220 + 16 + 900)) conv=notrunc status=none
damaged=$("$tool" dump "$dir/default.dm")
grep -q 'checksum WRONG' <<<"$damaged"
head -c 100 "$dir/default.dm" > "$dir/short.dm"
if "$tool" dump "$dir/short.dm" 2>/dev/null; then echo "short file accepted"; exit 1; fi
echo "qxvdevmode ok"
