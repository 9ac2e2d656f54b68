#!/bin/sh
# qxvdevice against the sample office device of the stand-in bidirectional library, a device of
# the test's own, stand-in SNMP agents and a printer installed on a file port; usage and failure
# exit codes and messages.
set -u
tool=$1
srcdir=$2
agent_script=$srcdir/driver/ddproc/pod/uni/tests/peers/snmp_agent.py
bin=$(dirname "$tool")
fail=0
agents=""
trap 'for p in $agents; do kill -9 "$p" 2>/dev/null; done' EXIT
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

# A stand-in SNMP agent on a loopback address of its own: address, JSON table.
agent() {
  dir="$QXV_ROOT/agent-$1"
  rm -rf "$dir" && mkdir -p "$dir"
  printf '%s\n' "$2" > "$dir/table.json"
  python3 "$agent_script" --address "$1" --table "$dir/table.json" --log "$dir/requests.log" \
    --ready "$dir/ready" --lifetime 120 > "$dir/agent.out" 2>&1 &
  agents="$agents $!"
  i=0
  while [ ! -f "$dir/ready" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i + 1)); done
}
sys='"1.3.6.1.2.1.1.2.0": ["oid", "1.3.6.1.4.1.47152.1.1.1.1.1.10.1.1"]'
supply='1.3.6.1.2.1.43.11.1.1'
check "access, nothing listening" 2 "SNMP access failed: no answer from the device (4102)$" \
  "$tool" access --address 127.0.0.54
agent 127.0.0.53 "{$sys, \"$supply.8.1.1\": [\"int\", 100], \"$supply.9.1.1\": [\"raw\", \"02\", \"0100000032\"],
  \"$supply.8.1.2\": [\"int\", 100], \"$supply.9.1.2\": [\"int\", 40]}"
check "supply level past 32 bits" 0 "^Consumable2 absent 0 #000000$" "$tool" supplies --address 127.0.0.53
check "supply level" 0 "^Consumable3 percent 40 #FF00FF$" "$tool" supplies --address 127.0.0.53

# A printer on a file port: no network address, and no one writes a status reply.
mkdir -p "$QXV_ROOT/driver"
cp "$bin/QXVPSUIP.so" "$bin/QXVDDPRC.QDT" "$bin/QXVPSUIP.QDT" "$QXV_ROOT/driver/"
"$bin/qxvadmin" remove-printer "Device P" > /dev/null 2>&1
"$bin/qxvadmin" add-printer "Device P" --driver-dir "$QXV_ROOT/driver" --config-file QXVPSUIP.so \
  --file "$QXV_ROOT/port.prn" > /dev/null
check "address of a file port" 2 "printer address failed: .*no network address.* (1168)$" \
  "$tool" address --printer "Device P"
check "address, no printer" 2 "open printer failed: no printer of that name is installed (1801)$" \
  "$tool" address --printer "No Such Printer"
check "status, no reply" 2 "status over the print path failed: .*no status reply.* (1460)$" \
  "$tool" usb-status --printer "Device P"

# The printer view of the printer's installed options as a PNG: the mask, the bitmaps in drawing
# order and the pixels of the machine, the relay unit, the stacker and the highlighted tray.
view=$QXV_ROOT/view.png
rm -f "$view"
set -- --printer "Device P" --set OpMachine=OpMachine1 --set OpStacker=OpStacker1 --set OpRelayUnit=OpRelayUnit2 \
  --set OpStaplerUnit=DisOpStaplerUnit --tray InTray1 -o "$view"
check "view: mask" 0 "^mask 0x200801$" "$tool" view "$@"
check "view: bitmaps" 0 "^bitmaps 101 107 114 301 300$" "$tool" view "$@"
if ! PYTHONPATH="$srcdir/driver/xps/filter/common/testsupport" python3 - "$view" <<'PY'
import sys
from pipejob import png_pixels
w, h, rows = png_pixels(sys.argv[1])
# Pictures are 400 x 200, centred 20 pixels right of the view's centre: (x, y) -> (x + 120, y + 100).
want = {"machine": ((100, 70), (200, 214, 232)), "relay unit": ((165, 130), (176, 180, 188)),
        "stacker": ((200, 100), (200, 214, 232)), "tray 1 highlighted": ((100, 106), (255, 140, 0)),
        "tray 2 as it is": ((100, 126), (224, 226, 230)), "empty corner": ((390, 190), (255, 255, 255))}
bad = [name for name, ((x, y), rgb) in want.items() if rows[y + 100][x + 120] != rgb]
assert (w, h) == (600, 400) and not bad, (w, h, bad)
PY
then echo "FAIL view: pixels"; fail=1; else echo "ok   view: pixels"; fi
check "view: unknown value" 1 "option OpStacker has no value OpStacker9" \
  "$tool" view --printer "Device P" --set OpStacker=OpStacker9 -o "$view"
check "view: output tray out of range" 1 "usage" "$tool" view --printer "Device P" --output-tray 14 -o "$view"

# The device-link roads of a printer on a network port at 127.0.0.50, whose device is the sample
# office device (the device link and the bidirectional library answer from one description).
cp "$srcdir/data/devices/office.ini" "$QXV_ROOT/devices/127.0.0.50.ini"
rm -f "$QXV_ROOT/devices/127.0.0.50.log"
"$bin/qxvadmin" remove-printer "Link P" > /dev/null 2>&1
"$bin/qxvadmin" add-printer "Link P" --driver-dir "$QXV_ROOT/driver" --config-file QXVPSUIP.so \
  --tcp 127.0.0.50 > /dev/null
check "init" 0 \
  "^result 0; address 127.0.0.50; Vexlink 4.2; auth Device; DevUserAuthentication=DevUserAuthentic_Engin; passphrase UserDefined$" \
  "$tool" init --printer "Link P"
log=$QXV_ROOT/devices/127.0.0.50.log
if grep -q "VXLKGetPrinterEncryptionSettingForDriver" "$log"; then echo "ok   init: passphrase by the driver form"
else echo "FAIL init: no driver-form passphrase query"; cat "$log"; fail=1; fi
printf 'wonderland\n' > "$QXV_ROOT/good.pw"
printf 'looking-glass\n' > "$QXV_ROOT/bad.pw"
printf '1234\n' > "$QXV_ROOT/department.pw"
check "verify accepted" 0 "^result 0; detail -$" "$tool" verify --printer "Link P" --user alice \
  --password-file "$QXV_ROOT/good.pw" --department 1001 --department-password-file "$QXV_ROOT/department.pw"
check "verify refused" 2 "^result 4; detail AuthIllegalPassword$" "$tool" verify --printer "Link P" --user alice \
  --password-file "$QXV_ROOT/bad.pw"
check "verify: no password on the command line" 1 "usage" "$tool" verify --printer "Link P" --user alice \
  --password wonderland
check "verify: unreadable password file" 2 "password file" "$tool" verify --printer "Link P" --user alice \
  --password-file "$QXV_ROOT/none.pw"
if grep -q "wonderland\|looking-glass" "$log"; then echo "FAIL log holds a password"; fail=1
else echo "ok   log holds no password"; fi
rm -f "$log"
check "sheet-init document" 0 "^result 0; address 127.0.0.50; usb 0;" "$tool" sheet-init document --printer "Link P"
check "sheet-init printer" 0 "capability read 1; passphrase 1$" "$tool" sheet-init printer --printer "Link P"
check "sheet-init usage" 1 "usage" "$tool" sheet-init nothing --printer "Link P"
check "sheet-init file port" 2 "^result 4;" "$tool" sheet-init document --printer "Device P"

# The pages' refresh roads against the office device: each asks one thing in the driver form
# (the office device has the driver-password interface), in one session of its own.
logged() { # name, call expected in the device's log
  if grep -q -- "^$2\$" "$log"; then echo "ok   $1: $2"; else echo "FAIL $1: no '$2'"; cat "$log"; fail=1; fi
}
rm -f "$log"
check "refresh auth-type" 0 "^result 1; address 127.0.0.50; DevUserAuthentication=DevUserAuthentic_Engin;" \
  "$tool" refresh auth-type --printer "Link P"
logged "refresh auth-type" "VXLKGetAuthCapability"
rm -f "$log"
check "refresh header-footer" 0 "^result 1; header/footer 2$" "$tool" refresh header-footer --printer "Link P"
logged "refresh header-footer" "VXLKGetDevicePermanentSettingForDriver 5"
rm -f "$log"
check "refresh overlays" 0 "^result 1; overlays 2$" "$tool" refresh overlays --printer "Link P"
logged "refresh overlays" "VXLKGetFileInfoForDriver 9 from 1 count 100"
rm -f "$log"
check "refresh files" 0 "^result 1; files 2: Contract, Price List$" "$tool" refresh files --messages \
  --printer "Link P"
logged "refresh files" "VXLKGetFileInfoForDriver 6 from 1 count 8"
if [ "$(grep -c '^VXLKAccessInit' "$log")" = 1 ] && [ "$(grep -c '^VXLKAccessEnd' "$log")" = 1 ]; then
  echo "ok   refresh: one session"; else echo "FAIL refresh: not one session"; cat "$log"; fail=1; fi
check "refresh usage" 1 "usage" "$tool" refresh everything --printer "Link P"
rm -f "$log"
check "acquire" 0 "^option OpMachine=OpMachine1$" "$tool" acquire --printer "Link P"
logged "acquire: the device's options" "BdcGetDevOptionInfo"
logged "acquire: the passphrase" "VXLKGetPrinterEncryptionSettingForDriver"
check "acquire trays" 0 "^tray InTrayManual: size=OutUserPaper media=CoatedB$" "$tool" acquire --trays --printer "Link P"
check "acquire, file port" 2 "^result 0; address -;" "$tool" acquire --trays --printer "Device P"

# Messages the script answers: a wrong driver password (447), a refused login (441), a failed
# connection (154, with-messages forms only) and another machine than the one set (438).
printf 'messagebox 1\n' > "$QXV_ROOT/ok.script"
sed 's/^DriverUserPassword=$/DriverUserPassword=device-only/' "$srcdir/data/devices/office.ini" \
  > "$QXV_ROOT/devices/127.0.0.50.ini"
check "refresh: driver password mismatch" 2 \
  "^message \"Information\": \"The driver password does not match the printer's.\" type 0x40 -> 1$" \
  "$tool" refresh header-footer --printer "Link P" --script "$QXV_ROOT/ok.script"
check "refresh files: mismatch with a warning" 2 \
  "^message \"Information\": \"The driver password does not match the printer's.\" type 0x30 -> 1$" \
  "$tool" refresh files --messages --printer "Link P" --script "$QXV_ROOT/ok.script"
sed 's/^DriverPassword=1$/DriverPassword=0/' "$srcdir/data/devices/office.ini" > "$QXV_ROOT/devices/127.0.0.50.ini"
check "refresh: login refused" 2 "^message \"Information\": \"The user name or the password is not correct.\"" \
  "$tool" refresh overlays --printer "Link P" --script "$QXV_ROOT/ok.script"
check "refresh: no connection, with messages" 2 "^message \"Printer Driver\": .* type 0x30 -> 1$" \
  "$tool" refresh header-footer --messages --printer "Device P" --script "$QXV_ROOT/ok.script"
out=$("$tool" refresh header-footer --printer "Device P" 2>&1)
if printf '%s\n' "$out" | grep -q "^message"; then echo "FAIL quiet refresh showed a message"; fail=1
else echo "ok   quiet refresh shows no connection message"; fi
cp "$srcdir/data/devices/office.ini" "$QXV_ROOT/devices/127.0.0.50.ini"
# A device of another machine (its object id names machine 2) for a printer whose device
# options have automatic acquisition off (the field's offset from the field table).
sed 's/^ObjectId=.*/ObjectId=1.3.6.1.4.1.47152.1.2.1.2.1.69.2.1/' "$srcdir/data/devices/office.ini" \
  > "$QXV_ROOT/devices/127.0.0.51.ini"
"$bin/qxvadmin" remove-printer "Link Q" > /dev/null 2>&1
"$bin/qxvadmin" add-printer "Link Q" --driver-dir "$QXV_ROOT/driver" --config-file QXVPSUIP.so \
  --tcp 127.0.0.51 > /dev/null
offset=$(awk -F'|' '/^\[block DevOption/{b=1} /^\[block DevDMode/{b=0}
  b && /\(nAutoAcquisition\)/{gsub(/ /, "", $1); print $1}' "$srcdir/driver/common/devmode/devdmode_fields.txt")
hex=$("$bin/qxvadmin" get-data "Link P" DevOption | python3 -c '
import sys
b = bytearray(int(w, 16) for w in sys.stdin.read().split()[1:])
o = int(sys.argv[1])
b[o:o + 2] = b"\0\0"
print(b.hex())' "$offset")
"$bin/qxvadmin" set-data "Link Q" DevOption --hex "$hex" > /dev/null
before=$("$bin/qxvadmin" get-data "Link Q" DevOption)
printf 'messagebox 7\n' > "$QXV_ROOT/no.script"
printf 'messagebox 6\n' > "$QXV_ROOT/yes.script"
check "acquire: another machine, No" 0 "^cancelled 1; defaults restored 0;" \
  "$tool" acquire --trays --printer "Link Q" --script "$QXV_ROOT/no.script"
check "acquire: the question" 0 "^message \"Information\": \"Do you want to restore the default settings?\" type 0x24 -> 7$" \
  "$tool" acquire --trays --printer "Link Q" --script "$QXV_ROOT/no.script"
check "acquire: another machine, Yes" 0 "^cancelled 0; defaults restored 1;" \
  "$tool" acquire --trays --printer "Link Q" --script "$QXV_ROOT/yes.script"
if [ "$("$bin/qxvadmin" get-data "Link Q" DevOption)" = "$before" ]; then echo "ok   acquire stores nothing itself"
else echo "FAIL acquire changed the stored device options"; fail=1; fi
check "acquire: the same machine asks nothing" 0 "^cancelled 0; defaults restored 0;" \
  "$tool" acquire --trays --printer "Link P" --script "$QXV_ROOT/no.script"
exit $fail
