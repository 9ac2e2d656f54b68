#!/usr/bin/env bash
# qxvdevmode end to end: the default DEVMODE is found, trusted and printed by name, with public
# fields that agree with its block; a damaged block is reported; a short file is refused.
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
# The public fields are the driver's own and agree with the block: the user locale's country paper
# with its size, copies, resolution and colour published.
field() { grep "^$1=" <<<"$2" | cut -d= -f2; }
for case in "0x0409 1 2159 2794" "ja-JP 9 2100 2970"; do
  read -r locale paper width length <<<"$case"
  QXV_LOCALE=$locale "$tool" default -o "$dir/$locale.dm"
  d=$("$tool" dump "$dir/$locale.dm")
  for pair in "dmPaperSize $paper" "nPaperSize $paper" "dmPaperWidth $width" "sizPaper_cx $width" \
              "dmPaperLength $length" "sizPaper_cy $length" "dmCopies 1" "nCopies 1" "dmPrintQuality 600" \
              "dmYResolution 600" "dmColor 2" "dmDuplex 1"; do
    read -r name want <<<"$pair"
    got=$(field "$name" "$d")
    [ "$got" = "$want" ] || { echo "$locale: $name=$got, want $want"; exit 1; }
  done
done
# A model given by path is the one the defaults come from; a missing one is an error.
cp "$(dirname "$tool")/QXVDDPRC.QDT" "$dir/copy.QDT"
QXV_LOCALE=ja-JP "$tool" default --model "$dir/copy.QDT" -o "$dir/copy.dm"
cmp -s "$dir/copy.dm" "$dir/ja-JP.dm" || { echo "a copy of the model gives another DEVMODE"; exit 1; }
if "$tool" default --model "$dir/none.QDT" -o "$dir/none.dm" 2>/dev/null; then echo "missing model accepted"; exit 1; fi
# Damage one setting byte: found, but the checksum no longer verifies.
printf '\x55' | dd of="$dir/default.dm" bs=1 seek=$((220 + 16 + 900)) conv=notrunc status=none
damaged=$("$tool" dump "$dir/default.dm")
grep -q 'checksum WRONG' <<<"$damaged"
head -c 100 "$dir/default.dm" > "$dir/short.dm"
if "$tool" dump "$dir/short.dm" 2>/dev/null; then echo "short file accepted"; exit 1; fi
echo "qxvdevmode ok"
