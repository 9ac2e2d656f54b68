#!/usr/bin/env bash
# qxvticket's filter-framework commands end to end: the ticket chain over an XPS made by
# Ghostscript with a job ticket and a page ticket added, the page paper as read, and the page
# writers; every ticket written passes xmllint.
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=${QXV_ROOT:?}/ticket_cli
rm -rf "$work" && mkdir -p "$work"
t="$bin/qxvticket"
PSF=http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework
PSK=http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords

# Three pages from PostScript, then tickets on the sequence and on page 2 (keywords under "k").
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n1 1 3 { 72 700 moveto (Page ) show 3 string cvs show showpage } for\n' \
  > "$work/three.ps"
gs -q -dSAFER -sDEVICE=xpswrite -o "$work/plain.xps" "$work/three.ps"
python3 "$here/add_tickets.py" "$work/plain.xps" "$work/in.xps"

"$t" chain "$work/in.xps" --dump "$work/dump" > "$work/chain.txt"
cat > "$work/expected.txt" <<'TXT'
page 1: job psk:ISOA4, document psk:ISOA4, page psk:ISOA4
page 2: job psk:ISOA4, document psk:ISOA4, page psk:ISOA3
page 3: job psk:ISOA4, document psk:ISOA4, page psk:ISOA4
TXT
diff -u "$work/expected.txt" "$work/chain.txt"
for f in "$work"/dump/*.xml; do xmllint --noout "$f"; done
test "$(ls "$work/dump" | wc -l)" = 9
# The job's own collation stays at the job level and never reaches a page.
grep -q 'JobCollateAllDocuments' "$work/dump/page2-job.xml"
! grep -q 'JobCollateAllDocuments' "$work/dump/page2-page.xml"
# A package that is not one: a message and status 2.
echo "not a zip" > "$work/bad.xps"
if "$t" chain "$work/bad.xps" > /dev/null 2> "$work/err.txt"; then exit 1; fi
grep -q 'bad.xps' "$work/err.txt"

# The page paper of a ticket as the provider writes it (Devmode namespace under ns0000).
cat > "$work/pt.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<psf:PrintTicket xmlns:psf="$PSF" xmlns:psk="$PSK" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
  xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:ns0000="urn:qxv:printschema:device:1" version="1">
  <psf:Feature name="ns0000:PageZVdmPaperSize"><psf:Option name="ns0000:A3">
    <psf:ScoredProperty name="ns0000:PageZVdmPaperSizeWidth"><psf:Value xsi:type="xsd:integer">29700</psf:Value></psf:ScoredProperty>
    <psf:ScoredProperty name="ns0000:PageZVdmPaperSizeHeight"><psf:Value xsi:type="xsd:integer">42000</psf:Value></psf:ScoredProperty>
    <psf:ScoredProperty name="ns0000:PageZVdmPaperSizeWidthDot"><psf:Value xsi:type="xsd:integer">7015</psf:Value></psf:ScoredProperty>
    <psf:ScoredProperty name="ns0000:PageZVdmPaperSizeHeightDot"><psf:Value xsi:type="xsd:integer">9920</psf:Value></psf:ScoredProperty>
    <psf:ScoredProperty name="ns0000:PageZVdmPaperSizePrintableWidthDot"><psf:Value xsi:type="xsd:integer">6815</psf:Value></psf:ScoredProperty>
    <psf:ScoredProperty name="ns0000:PageZVdmPaperSizePrintableHeightDot"><psf:Value xsi:type="xsd:integer">9720</psf:Value></psf:ScoredProperty>
    <psf:ScoredProperty name="ns0000:PageZVdmPaperSizeMarginDotX"><psf:Value xsi:type="xsd:integer">100</psf:Value></psf:ScoredProperty>
    <psf:ScoredProperty name="ns0000:PageZVdmPaperSizeMarginDotY"><psf:Value xsi:type="xsd:integer">100</psf:Value></psf:ScoredProperty>
    <psf:ScoredProperty name="ns0000:ZVDevicePrintTicketName"><psf:Value xsi:type="xsd:QName">psk:ISOA3</psf:Value></psf:ScoredProperty>
  </psf:Option></psf:Feature>
  <psf:Feature name="ns0000:PageZVdmOutputPaperSize"><psf:Option name="ns0000:PaperSizeTwice"/></psf:Feature>
  <psf:Feature name="ns0000:PageZVdmDuplexType"><psf:Option name="ns0000:Booklet"/>
    <psf:Feature name="ns0000:PageZVdmBookletBindingType"><psf:Option name="ns0000:Top"/></psf:Feature>
  </psf:Feature>
</psf:PrintTicket>
XML
"$t" page-paper --ticket "$work/pt.xml" > "$work/paper.txt"
for line in paper-sizes=0x00000000 page.option=A3 page.device-name=ISOA3 page.size=29700x42000 \
    page.margins-dots=100,100,100,100 output.option=A3 output-is-twice-page-size=1 duplex-type=2 booklet-binding=2 \
    booklet-border=0 duplex-settings=0x00000001; do
  grep -qx "$line" "$work/paper.txt" || { echo "missing $line"; cat "$work/paper.txt"; exit 1; }
done

# The writers of an inserted page's ticket.
printf 'option=UserPaper1\nwidth=15000\nheight=20000\n' > "$work/size.txt"
"$t" page-write --ticket "$work/pt.xml" --paper-size "$work/size.txt" --media-size --input-bin 2 --copies 3 \
  --insert-type BlankPage --duplex 1 > "$work/written.xml"
xmllint --noout "$work/written.xml"
python3 - "$work/written.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
PSF = "{http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework}"
root = ET.parse(sys.argv[1]).getroot()
features = {f.get("name"): [o.get("name") for o in f.findall(PSF + "Option")] for f in root.findall(PSF + "Feature")}
assert features["ns0000:PageZVdmPaperSize"] == ["ns0000:UserPaper1"], features
assert features["psk:PageMediaSize"] == ["psk:CustomMediaSize"], features
assert features["psk:PageInputBin"] == ["zv:TRAY1"], features
assert features["zv:PageFilterInsertPageType"] == ["zv:BlankPage"], features
assert features["zv:PageDuplex"] == ["zv:TwoSidedShortEdge"], features
inits = {p.get("name"): p.find(PSF + "Value").text for p in root.findall(PSF + "ParameterInit")}
assert inits == {"psk:PageMediaSizeMediaSizeWidth": "150000", "psk:PageMediaSizeMediaSizeHeight": "200000",
                 "psk:PageCopies": "3"}, inits
PY
# A tray outside the list: status 2 and nothing written.
if "$t" page-write --ticket "$work/pt.xml" --input-bin 14 > "$work/none.xml" 2> "$work/err.txt"; then exit 1; fi
test ! -s "$work/none.xml"
grep -q '0x80070057' "$work/err.txt"
echo "ticket_cli: all passed"
