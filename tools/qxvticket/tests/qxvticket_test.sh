#!/usr/bin/env bash
# qxvticket end to end on a printer installed with qxvadmin: capabilities, DEVMODE to ticket and
# back, validation, all XML that xmllint accepts; bad input gives a message and status 2.
set -euo pipefail
bin=$1
root=${QXV_ROOT:?}
rm -rf "$root" && mkdir -p "$root/driver"
cp "$bin/QXVPSUIP.so" "$bin/QXVDDPRC.QDT" "$bin/QXVPSUIP.QDT" "$root/driver/"
"$bin/qxvadmin" add-printer "Ticket Printer" --driver-dir "$root/driver" --config-file QXVPSUIP.so \
  --file "$root/port.prn" > /dev/null
t="$bin/qxvticket"

"$t" caps --printer "Ticket Printer" > "$root/caps.xml"
xmllint --noout "$root/caps.xml"
grep -q 'psf:PrintCapabilities' "$root/caps.xml"
grep -q 'name="ns0000:PageZVdmPaperSize"' "$root/caps.xml"
grep -q 'psf:ParameterDef' "$root/caps.xml"

"$t" to-ticket --printer "Ticket Printer" > "$root/pt.xml"
xmllint --noout "$root/pt.xml"
grep -q 'name="ns0000:JobZVdmCollate"' "$root/pt.xml"

# The default DEVMODE of the shipped model, through a ticket and back, gives the same block.
"$bin/qxvdevmode" default -o "$root/default.dm" --model "$bin/QXVDDPRC.QDT"
"$t" to-ticket --printer "Ticket Printer" --devmode "$root/default.dm" > "$root/pt2.xml"
xmllint --noout "$root/pt2.xml"
"$t" to-devmode --printer "Ticket Printer" --ticket "$root/pt2.xml" -o "$root/back.dm"
back=$("$bin/qxvdevmode" dump "$root/back.dm")
grep -q 'checksum correct' <<<"$back"

# A changed private option comes back in the DEVMODE and in the next ticket.
sed 's#name="ns0000:JobZVdmCollate"><psf:Option name="ns0000:[A-Za-z]*"#name="ns0000:JobZVdmCollate"><psf:Option name="ns0000:ON"#' \
  "$root/pt2.xml" > "$root/pt3.xml"
"$t" to-devmode --printer "Ticket Printer" --ticket "$root/pt3.xml" -o "$root/on.dm"
on=$("$bin/qxvdevmode" dump "$root/on.dm")
grep -q '^bCollate=1$' <<<"$on"
again=$("$t" to-ticket --printer "Ticket Printer" --devmode "$root/on.dm")
grep -q 'JobZVdmCollate"><psf:Option name="ns0000:ON"' <<<"$again"

# The printer's default DEVMODE is the one the driver makes without a printer, but for its name.
"$bin/qxvdevmode" default --printer "Ticket Printer" -o "$root/printer.dm"
cmp -s <(tail -c +237 "$root/printer.dm") <(tail -c +237 "$root/default.dm") || { echo "printer default differs"; exit 1; }
grep -q '^dmDeviceName=Ticket Printer$' <("$bin/qxvdevmode" dump "$root/printer.dm")

# A ticket applied onto a base DEVMODE keeps what the ticket does not name.
cat > "$root/copies.xml" <<'EOF'
<psf:PrintTicket xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
  xmlns:psk="http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"
  xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" version="1">
  <psf:ParameterInit name="psk:JobCopiesAllDocuments"><psf:Value xsi:type="xsd:integer">3</psf:Value></psf:ParameterInit>
</psf:PrintTicket>
EOF
"$t" to-devmode --printer "Ticket Printer" --ticket "$root/copies.xml" --devmode "$root/on.dm" -o "$root/based.dm"
based=$("$bin/qxvdevmode" dump "$root/based.dm")
grep -q '^bCollate=1$' <<<"$based" && grep -q '^nCopies=3$' <<<"$based" && grep -q '^dmCopies=3$' <<<"$based" ||
  { echo "the base DEVMODE was not kept"; exit 1; }
"$t" to-devmode --printer "Ticket Printer" --ticket "$root/copies.xml" -o "$root/unbased.dm"
grep -q '^bCollate=0$' <("$bin/qxvdevmode" dump "$root/unbased.dm")

# A DEVMODE the driver cannot take is said on standard error and gives status 3, with a ticket or a
# DEVMODE made from the defaults: empty, cut short, a damaged block.
: > "$root/empty.dm"
head -c 100 "$root/default.dm" > "$root/cut.dm"
cp "$root/default.dm" "$root/damaged.dm"
printf '\x55' | dd of="$root/damaged.dm" bs=1 seek=1200 conv=notrunc status=none
set +e
for bad in empty cut damaged; do
  "$t" to-ticket --printer "Ticket Printer" --devmode "$root/$bad.dm" > "$root/refused.xml" 2> "$root/err.txt"; rc=$?
  [ $rc -eq 3 ] && grep -q "$bad.dm: the DEVMODE was refused" "$root/err.txt" || { echo "$bad: $rc"; exit 1; }
  xmllint --noout "$root/refused.xml" || { echo "$bad: no ticket"; exit 1; }
  "$t" to-devmode --printer "Ticket Printer" --ticket "$root/copies.xml" --devmode "$root/$bad.dm" \
    -o "$root/onto-refused.dm" 2> "$root/err.txt"; rc=$?
  [ $rc -eq 3 ] && grep -q 'checksum correct' <("$bin/qxvdevmode" dump "$root/onto-refused.dm") || { echo "$bad base: $rc"; exit 1; }
done
"$t" to-ticket --printer "Ticket Printer" --devmode "$root/default.dm" > /dev/null 2> "$root/err.txt"; rc=$?
[ $rc -eq 0 ] && [ ! -s "$root/err.txt" ] || { echo "a sound DEVMODE: $rc"; exit 1; }
set -e

"$t" validate --printer "Ticket Printer" --ticket "$root/pt.xml" > "$root/valid.xml"
xmllint --noout "$root/valid.xml"

# Wrong input: a ticket that is not XML, a missing file, an unknown printer, wrong usage.
psf=http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework
printf '<?xml version="1.0"?>\n<psf:PrintTicket xmlns:psf="%s" version="1">\n  <psf:Feature name="a">\n</psf:PrintTicket>\n' \
  "$psf" > "$root/bad.xml"
printf '<!DOCTYPE x SYSTEM "file:///etc/passwd"><psf:PrintTicket xmlns:psf="%s" version="1"/>\n' "$psf" > "$root/dtd.xml"
printf '<psf:PrintCapabilities xmlns:psf="%s" version="1"/>\n' "$psf" > "$root/caps-root.xml"
printf '<PrintTicket version="1"/>\n' > "$root/no-ns.xml"
set +e
# Each refusal names the file and the reason; for malformed XML the parser's, with line and column.
refused() {  # FILE EXPECTED-TEXT
  for cmd in validate to-devmode caps; do
    extra=()
    [ $cmd != to-devmode ] || extra=(-o "$root/refused.dm")
    "$t" $cmd --printer "Ticket Printer" --ticket "$1" "${extra[@]}" > "$root/out.txt" 2> "$root/err.txt"; rc=$?
    [ $rc -eq 2 ] && grep -q "$1 is refused: .*$2" "$root/err.txt" && [ ! -s "$root/out.txt" ] ||
      { echo "$cmd $1: status $rc, $(cat "$root/err.txt")"; exit 1; }
  done
  [ ! -e "$root/refused.dm" ] || { echo "$1: a DEVMODE was written"; exit 1; }
}
refused "$root/bad.xml" 'line 4, column'
refused "$root/dtd.xml" 'DOCTYPE'
refused "$root/caps-root.xml" 'PrintCapabilities, not a Print Schema PrintTicket'
refused "$root/no-ns.xml" '{}PrintTicket, not a Print Schema PrintTicket'
# Above the size bound: refused without being parsed (it is not even well-formed).
head -c $((16 * 1024 * 1024 + 1)) /dev/zero | tr '\0' ' ' > "$root/huge.xml"
refused "$root/huge.xml" 'above the bound of 16777216 bytes'
rm -f "$root/huge.xml"
"$t" to-devmode --printer "Ticket Printer" --ticket "$root/none.xml" -o "$root/x.dm" 2>/dev/null; rc=$?
[ $rc -eq 2 ] || { echo "missing ticket: $rc"; exit 1; }
"$t" caps --printer "No Printer" 2>/dev/null; rc=$?
[ $rc -eq 2 ] || { echo "unknown printer: $rc"; exit 1; }
"$t" to-devmode --printer "Ticket Printer" 2>/dev/null; rc=$?
[ $rc -eq 1 ] || { echo "usage: $rc"; exit 1; }
set -e
echo "qxvticket ok"
