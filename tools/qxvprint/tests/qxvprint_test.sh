#!/usr/bin/env bash
# qxvprint end to end on Ghostscript XPS: a printer of the shipped model with its plug-in and
# the driver's pipeline configuration, a job with the default DEVMODE and one with a DEVMODE that
# turns every filter on; each port file rendered by mutool, checked by unzip -t, and every ticket
# in it checked with xmllint for private keywords. A cancelled and a failed job leave the port as
# it was; two runs at once on two printers both finish; a TCP port gets a package only from a job
# that succeeded.
set -u
bin=$1
export QXV_ROOT=${QXV_ROOT:-/tmp/qxvprint-test}
work=$QXV_ROOT/work
rm -rf "$QXV_ROOT" && mkdir -p "$work" && cd "$work"
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=$((failed + 1)); fi; }

# The printer's driver installed as a user installs it: the files and roles of the driver's file
# list, from the folder of the deliverables.
"$bin/qxvadmin" add-printer "QXV Demo" --driver-dir "$bin" --file "$work/printer-port.xps" 2>/dev/null
"$bin/qxvadmin" add-printer "QXV Second" --driver-dir "$bin" --file "$work/second-port.xps" --keep-printed-jobs 2>/dev/null

# Four pages of text and colour.
cat > in.ps <<'PS'
%!PS
/Helvetica findfont 24 scalefont setfont
1 1 4 { /n exch def 72 700 moveto (Report page ) show n 3 string cvs show
  72 600 moveto 200 0 rlineto 0 -150 rlineto -200 0 rlineto closepath 0.2 n mul 0.5 0.8 setrgbcolor fill
  showpage } for
PS
gs -q -dSAFER -sDEVICE=xpswrite -o in.xps in.ps

# Counts the private keywords (Features, ParameterInits and Properties whose name's prefix is
# bound to the driver's private device namespace) in every PrintTicket of a package, with
# xmllint's XPath over the namespace nodes. Names of the keywords namespace (inserted-page types,
# the tab paper's name, the job commands) are meant for the device and stay, and so does the
# device-namespace property the job ticket generator puts inside its job-command features.
private_keywords() {
  local pkg=$1 total=0 n part
  for part in $(unzip -Z1 "$pkg" | grep -i '\.xml$'); do
    unzip -p "$pkg" "$part" > part.xml 2>/dev/null
    grep -q 'PrintTicket' part.xml || continue
    n=$(xmllint --xpath "count(//*[local-name()='Feature' or local-name()='ParameterInit' or local-name()='Property'][@name][namespace::*[local-name()=substring-before(../@name,':') and
        .='urn:qxv:printschema:device:1']]) + count(//*[namespace-uri()='urn:qxv:printschema:device:1'])" part.xml)
    total=$((total + n))
  done
  echo "$total"
}
tickets_in() { local c=0 part; for part in $(unzip -Z1 "$1" | grep -i "\.xml$"); do unzip -p "$1" "$part" 2>/dev/null | grep -q PrintTicket && c=$((c + 1)); done; echo $c; }
sheets() { rm -f sheet-*.png; mutool draw -q -r 20 -o sheet-%d.png "$1" 2>/dev/null && ls sheet-*.png | wc -l; }

# The default DEVMODE: every page printed as it is.
"$bin/qxvprint" --printer "QXV Demo" in.xps > default.txt 2> default.err
rc=$?
check "the default job prints" '[ $rc -eq 0 ] && grep -Eq "^job [0-9]+ printed: 4 pages$" default.txt'
check "a line per page" '[ "$(grep -c "^page [0-9]*$" default.txt)" -eq 4 ]'
check "the document event ran: no word of a missing one" '! grep -q "no document event" default.err'
"$bin/qxvadmin" export registry.txt
check "the document event recorded the job's identifier" 'grep -Eq "^\"JOBID\"=\"[0-9A-F]{26}\"" registry.txt'
check "the port file is a sound archive" 'unzip -tq printer-port.xps >/dev/null'
check "mutool renders its four pages" '[ "$(sheets printer-port.xps)" = 4 ]'
check "its tickets hold no private keyword" '[ "$(tickets_in printer-port.xps)" -gt 0 ] && [ "$(private_keywords printer-port.xps)" = 0 ]'
zip -q -j keywords.zip "$bin/tickets/tabs.xml"
check "the keyword count finds the private keywords of a ticket that has them" '[ "$(private_keywords keywords.zip)" -gt 0 ]'

# A form-create job captures page 1 as an overlay form and ends there, a success that says what
# was made: nothing reaches the port.
cp printer-port.xps before.xps
sed "s|/home/user/forms/letterhead.QFM|$work/letterhead.QFM|" "$bin/tickets/form-create.xml" > form-create.xml
"$bin/qxvprint" --printer "QXV Demo" --ticket form-create.xml --set nOverlay_Switch_op=1 in.xps > form.txt 2>&1
rc=$?
check "a form-create job ends with the form made" '[ $rc -eq 0 ] && grep -Eq "^job [0-9]+: in.xps: the page was made into the overlay form $work/letterhead.QFM; nothing is printed" form.txt && [ -s letterhead.QFM ]'
check "the form-create job left the port as it was" 'cmp -s printer-port.xps before.xps'

# A damaged package fails with its reason and leaves the port as it was.
cp in.xps broken.xps && zip -q -d broken.xps Documents/1/Pages/2.fpage
"$bin/qxvprint" --printer "QXV Demo" broken.xps > broken.txt 2>&1
rc=$?
check "a damaged package fails with its reason" '[ $rc -eq 2 ] && grep -q "failed: .*Documents/1/Pages/2.fpage" broken.txt'
check "the failed job left the port as it was" 'cmp -s printer-port.xps before.xps'
check "no job is left in the queue" '[ -z "$("$bin/qxvadmin" jobs "QXV Demo")" ]'

# Every filter: the form made above printed behind each page, blank pages removed, a tab sheet
# after page 2, 2-in-1, a job header, fine patterns, text and graphics in black, host colour
# management with the printer profile, clean-up and ticket inheritance. The application's ticket
# asks for the header, the tab sheet and host colour management (settings this model's DEVMODE
# does not hold); the DEVMODE for the rest.
"$bin/qxvsettings" forms --printer "QXV Demo" --add "$work/letterhead.QFM" > /dev/null
mkdir -p "$QXV_ROOT/C/Windows/System32/spool/drivers/color"
cp "$bin/xdCMYKPrinter.icc" "$QXV_ROOT/C/Windows/System32/spool/drivers/color/printer.icc"
"$bin/qxvadmin" set-data "QXV Demo" --key 'CopyFiles\ICM' Files --text printer.icc
"$bin/qxvticket" merge "$bin/tickets/job-header.xml" "$bin/tickets/tabs.xml" --scope job > header-tabs.xml 2>/dev/null
"$bin/qxvticket" merge header-tabs.xml "$bin/tickets/icm-host.xml" --scope job > app.xml 2>/dev/null
"$bin/qxvdevmode" default --printer "QXV Demo" -o base.devmode
"$bin/qxvprint" --printer "QXV Demo" --devmode base.devmode --set bNup=1 in.xps > devmode.txt 2> devmode.err
check "a DEVMODE file with --set prints" 'grep -Eq "^job [0-9]+ printed: 2 pages$" devmode.txt'
"$bin/qxvprint" --printer "QXV Demo" --ticket app.xml --set nOverlay_Switch_op=2 --set bOverlay=1 --set nFormListPos=0 \
  --set bStopBlankPaper=1 --set bNup=1 --set nColorPattern=0 --set bPrintBlack=1 --set nPrintBlack=0 --set nColorMode=1 \
  "$bin/samples/blank-pages.xps" > all.txt 2> all.err
rc=$?
# The sample's three printed pages and three blank ones: header, [1 2], tab sheet, [3]. The tab
# sheet comes after the second page that survives blank removal.
check "the every-filter job prints four sheets" '[ $rc -eq 0 ] && grep -Eq "^job [0-9]+ printed: 4 pages$" all.txt'
check "its port file is a sound archive" 'unzip -tq printer-port.xps >/dev/null'
check "mutool renders its four sheets" '[ "$(sheets printer-port.xps)" = 4 ]'
# At 20 dpi a Letter sheet is 170 x 220 pixels.
check "the header comes first, then landscape 2-in-1 sheets" \
  'file sheet-1.png | grep -q "170 x 220" && file sheet-2.png | grep -q "220 x 170" && file sheet-4.png | grep -q "220 x 170" &&
   ! file sheet-3.png | grep -Eq "(170 x 220|220 x 170)"'
pages=$(unzip -Z1 printer-port.xps | grep -E '(\.fpage|_FP_.*\.xml)$')
check "the sheets carry the form" 'for p in $pages; do unzip -p printer-port.xps "$p"; done | grep -q "StaticResource ZVFormKey"'
check "colours are the printer profile's" 'for p in $pages; do unzip -p printer-port.xps "$p"; done | grep -q "ContextColor /"'
check "no colour is left in sRGB" '! (for p in $pages; do unzip -p printer-port.xps "$p"; done | grep -Eq "(Fill|Stroke|Color)=\"#[0-9A-Fa-f]{6,8}\"")'
check "its tickets hold no private keyword" '[ "$(private_keywords printer-port.xps)" = 0 ]'

# Bad usage.
"$bin/qxvprint" in.xps 2>/dev/null; check "usage without a printer" '[ $? -eq 1 ]'
"$bin/qxvprint" --printer "QXV Demo" --devmode base.devmode --ticket app.xml in.xps 2>/dev/null
check "usage with both a DEVMODE and a ticket" '[ $? -eq 1 ]'
for bad in bNoSuchField=1 bNup=256 bNup=x nPrintBlack nFormListPos=70000 dmCopies=70000; do
  "$bin/qxvprint" --printer "QXV Demo" --set "$bad" in.xps > /dev/null 2> bad.err
  check "--set $bad is refused" '[ $? -eq 1 ] && grep -q "^qxvprint: --set" bad.err'
done
"$bin/qxvprint" --printer "No Such Printer" in.xps > /dev/null 2>&1; check "an unknown printer fails" '[ $? -eq 2 ]'

# Two jobs at once on two printers: both finish (the provider's mutex spans the processes).
"$bin/qxvprint" --printer "QXV Demo" --set bNup=1 in.xps > one.txt 2>&1 &
p1=$!
"$bin/qxvprint" --printer "QXV Second" --set bNup=1 in.xps > two.txt 2>&1 &
p2=$!
wait $p1; r1=$?
wait $p2; r2=$?
check "two runs at once both print" '[ $r1 -eq 0 ] && [ $r2 -eq 0 ] && grep -q "printed: 2 pages" one.txt && grep -q "printed: 2 pages" two.txt'
check "both ports got their package" 'unzip -tq printer-port.xps >/dev/null && unzip -tq second-port.xps >/dev/null'
# The second printer keeps printed jobs: its job stays listed, printed, with its sheets.
second_id=$(sed -nE 's/^job ([0-9]+) printed: .*/\1/p' two.txt)
check "the kept job is listed printed with its pages" \
  '"$bin/qxvadmin" jobs "QXV Second" | grep -Eq "^${second_id:-none}	QXV Second	.*	printed[a-z,]*	2 page\(s\)	"'

# A TCP port: the listener keeps each connection's bytes; a failed job never connects.
port_file=tcp-port.txt
python3 - "$work" "$port_file" <<'PY' &
import socket, sys, os
work, name = sys.argv[1], sys.argv[2]
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(("127.0.0.1", 0)); s.listen(4)
open(os.path.join(work, name + ".tmp"), "w").write(str(s.getsockname()[1]))
os.rename(os.path.join(work, name + ".tmp"), os.path.join(work, name))
s.settimeout(900)
n = 0
try:
    while True:
        c, _ = s.accept(); n += 1
        with open(os.path.join(work, "tcp-%d.xps" % n), "wb") as f:
            while True:
                b = c.recv(65536)
                if not b: break
                f.write(b)
        c.close()
except socket.timeout:
    pass
PY
listener=$!
for _ in $(seq 50); do [ -s $port_file ] && break; sleep 0.1; done
"$bin/qxvadmin" add-printer "QXV Network" --driver-dir "$bin" --tcp "127.0.0.1:$(cat $port_file)" 2>/dev/null
"$bin/qxvprint" --printer "QXV Network" broken.xps > /dev/null 2>&1; rb=$?
"$bin/qxvprint" --printer "QXV Network" in.xps > tcp.txt 2>&1; rt=$?
sleep 0.5
kill $listener 2>/dev/null; wait $listener 2>/dev/null
check "the failed job sent nothing, the printed one its package" \
  '[ $rb -eq 2 ] && [ $rt -eq 0 ] && [ -s tcp-1.xps ] && [ ! -e tcp-2.xps ] && unzip -tq tcp-1.xps >/dev/null'

echo "qxvprint: $failed failed"
exit $((failed > 0))
