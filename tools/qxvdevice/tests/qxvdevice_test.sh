#!/bin/sh
# qxvdevice against the sample office device of the stand-in bidirectional library and a
# device of the test's own; usage and failure exit codes.
set -u
tool=$1
fail=0
check() { # name, expected exit, grep pattern or '', command...
  name=$1 want=$2 pattern=$3
  shift 3
  out=$("$@" 2>&1)
  got=$?
  if [ "$got" != "$want" ]; then echo "FAIL $name: exit $got, wanted $want"; echo "$out"; fail=1; return; fi
  if [ -n "$pattern" ] && ! printf '%s\n' "$out" | grep -q -- "$pattern"; then
    echo "FAIL $name: no line '$pattern'"; echo "$out"; fail=1; return
  fi
  echo "ok   $name"
}
mkdir -p "$QXV_ROOT/devices"
cat > "$QXV_ROOT/devices/press-1.ini" <<'INI'
[Device]
ObjectId=1.3.6.1.4.1.47152.1.2.1.2.1.69.2.1
[Options]
1=2|3|2 tray PFU
[EntryPapers]
1=3|Glossy|0|0|0|0
2=4|Glossy|0|0|0|0
INI
check "bidi office" 0 "^OpInTrayUnit=OpInTrayUnit4$" "$tool" bidi --address office
check "bidi office stapler" 0 "^OpStaplerUnit=OpStaplerUnit1$" "$tool" bidi --address office
check "bidi office tray" 0 "^InTrayManual: size=OutUserPaper" "$tool" bidi --address office
check "bidi press" 0 "^OpMachine=OpMachine2$" "$tool" bidi --address press-1
check "bidi press feeder" 0 "^OpInTrayUnit=OpInTrayUnit1$" "$tool" bidi --address press-1
check "entry papers once" 0 "^3	Glossy$" "$tool" entry-papers --address press-1
check "postcard" 0 "^full-bleed post cards$" "$tool" postcard --address office
check "colour" 0 "^destination: Office CMYK$" "$tool" colour-config --address office
check "unknown device" 2 "device information failed" "$tool" bidi --address nowhere
check "usage" 1 "usage:" "$tool" bidi
check "usage command" 1 "usage:" "$tool" frobnicate --address office
check "no printer" 2 "open printer failed" "$tool" usb-status --printer "No Such Printer"
lines=$("$tool" entry-papers --address press-1 | wc -l)
if [ "$lines" != 1 ]; then echo "FAIL entry papers: $lines lines"; fail=1; fi
exit $fail
