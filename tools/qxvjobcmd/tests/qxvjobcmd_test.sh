#!/usr/bin/env bash
# qxvjobcmd check and ticket: the shipped templates against the group rules, a template file that
# lacks rows, and the job commands of a printer installed with qxvadmin, traced and under xmllint;
# what the generator leaves out (a ticket too large, a secret without its key file) and says so.
set -euo pipefail
bin=$1
root=${QXV_ROOT:?}
rm -rf "$root" && mkdir -p "$root/driver"
j="$bin/qxvjobcmd"

out=$("$j" check)
grep -qx '0 keys missing, 0 groups unknown' <<<"$out"

# A file without the OFF row of "Collate" and with a group no rule knows.
cat > "$root/bad.txt" <<'SRC'
format compact
section PJL_StartCommand commands
group Collate
  CollateON "r1"
  r1 "\"<x/>\""
group Mystery
  Key "r1"
SRC
"$bin/qdtc" compile "$root/bad.txt" -o "$root/bad.QDT"
set +e
out=$("$j" check "$root/bad.QDT")
rc=$?
set -e
[ "$rc" -eq 2 ]
grep -qx 'missing Collate CollateOFF' <<<"$out"
grep -qx 'unknown Mystery' <<<"$out"
grep -qx '1 keys missing, 1 groups unknown' <<<"$out"

cp "$bin/QXVPSUIP.so" "$bin/QXVDDPRC.QDT" "$bin/QXVPSUIP.QDT" "$root/driver/"
"$bin/qxvadmin" add-printer "Job Printer" --driver-dir "$root/driver" --config-file QXVPSUIP.so \
  --file "$root/port.prn" > /dev/null

# The default settings: one trace line per group of the file, a well-formed ticket.
"$j" ticket --printer "Job Printer" --trace -o "$root/default.xml" 2> "$root/trace.txt"
xmllint --noout "$root/default.xml"
groups=$("$j" templates | awk '/^section /{on=($2=="PJL_StartCommand")} on && /^group /' | wc -l)
[ "$groups" -gt 100 ]
[ "$(grep -c '^[A-Za-z0-9_]*: ' "$root/trace.txt")" -eq "$groups" ]
grep -qx 'Orientation: Portrait' "$root/trace.txt"
grep -qx 'Collate: CollateOFF' "$root/trace.txt"
grep -qx 'Embeded_2: -' "$root/trace.txt"
grep -q 'name="zv:CollateOFF"' "$root/default.xml"

# Collation switched on through a ticket and back into a DEVMODE reaches the job commands.
"$bin/qxvticket" to-ticket --printer "Job Printer" > "$root/pt.xml"
sed 's#name="ns0000:JobZVdmCollate"><psf:Option name="ns0000:[A-Za-z]*"#name="ns0000:JobZVdmCollate"><psf:Option name="ns0000:ON"#' \
  "$root/pt.xml" > "$root/on.xml"
"$bin/qxvticket" to-devmode --printer "Job Printer" --ticket "$root/on.xml" -o "$root/on.dm"
"$j" ticket --printer "Job Printer" --devmode "$root/on.dm" --trace -o "$root/on-out.xml" 2> "$root/on-trace.txt"
grep -qx 'Collate: CollateON' "$root/on-trace.txt"
xmllint --noout "$root/on-out.xml"

# One placeholder through the dispatch: the UI form of the copy count, the API form (which the
# copy count does not serve), and a value under the device's cipher.
prefix=$(grep -o 'xmlns:[a-z0-9]*="urn:qxv:printschema:device[^"]*"' "$root/pt.xml" | head -1 | sed 's/xmlns:\([a-z0-9]*\)=.*/\1/')
sed "s#<psf:ParameterInit name=\"$prefix:PageZVdmCopiesRef\"><psf:Value xsi:type=\"xsd:integer\">1<#<psf:ParameterInit name=\"$prefix:PageZVdmCopiesRef\"><psf:Value xsi:type=\"xsd:integer\">2<#" \
  "$root/pt.xml" > "$root/two.xml"
"$bin/qxvticket" to-devmode --printer "Job Printer" --ticket "$root/two.xml" -o "$root/two-copies.dm"
out=$("$j" placeholder --printer "Job Printer" --devmode "$root/two-copies.dm" '%s{UI(Copies),3,,}')
grep -qx 'value "2"' <<<"$out"
grep -qx 'result 1' <<<"$out"
out=$("$j" placeholder --printer "Job Printer" --devmode "$root/two-copies.dm" '%s{api(Copies),3,,}')
grep -qx 'value ""' <<<"$out"
grep -qx 'result 0' <<<"$out"
out=$("$j" placeholder --printer "Job Printer" '%s{UI(PublicUser),100,,AES}')
grep -qx 'value "[0-9A-F]\{32\}"' <<<"$out"
grep -qx 'cipher AES key id 1 model id 0' <<<"$out"
"$j" placeholder --printer "Job Printer" '%s{UI(PublicUser),31,,AES}' | grep -qx 'value "(dropped)"'
set +e
"$j" placeholder --printer "Job Printer" > /dev/null 2>&1
[ $? -eq 1 ] || exit 1
set -e

# The values of each expanded key, and every text value escaped in a well-formed ticket.
"$j" ticket --printer "Job Printer" --devmode "$root/two-copies.dm" --values -o "$root/values.xml" 2> "$root/values.txt"
grep -q '^XPS_Copies: Copies\[Copies="2"\]' "$root/values.txt"
xmllint --noout "$root/values.xml"

# A per-page list stored for the user: the entries in page order under the model's second tab rule
# (a tab at 4 moves the pages after it, page 1 of mode 4 goes first as "F") in a well-formed
# ticket. The shipped model names entry papers by paper profile, so the media name stays out.
cat > "$root/perpage.txt" <<'LIST'
# PAGES|MODE|TAB|TABTEXT|TRAY|INSERT|MEDIA
6-7|1
4|0|1|Chapter <one>
1|4||||Blue & "gold" <paper>
LIST
"$j" ticket --printer "Job Printer" --per-page "$root/perpage.txt" --values -o "$root/pp.xml" 2> "$root/pp.txt"
xmllint --noout "$root/pp.xml"
grep -q '^Embeded_1: PerPageZVIndexInfo\[PPSTABIndex="1"\]\[PerPageZVIndexInfo="AUTO,AUTO,NONE"\] PerPageSet\[PPSIndex="1"\]\[PPSParam="BLANK,[^"]*,F"\] PerPageListOutPaperSize' "$root/pp.txt"
grep -q 'PPSParam="PRINT,[^"]*,7-8"' "$root/pp.txt"
grep -q 'PPSParam="PRINT,[^"]*,5"' "$root/pp.txt"
! grep -q 'PerPageUserMediaName' "$root/pp.xml"
[ "$(grep -o 'PerPageSet[0-9]*"' "$root/pp.xml" | sort -u | wc -l)" -eq 3 ]

# The document-event rewrite: the old job-id and job-name entries go as whole elements, the entry
# after them stays, the output method is untouched without its flag.
cat > "$root/de.xml" <<'XML'
<psf:PrintTicket xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework" xmlns:zv="urn:qxv:printschema:keywords:1" version="1"><psf:ParameterInit name="zv:NonUI1DriverJobId"><psf:Value>99</psf:Value></psf:ParameterInit><psf:ParameterInit name="zv:JobName"><psf:Value>old</psf:Value></psf:ParameterInit><psf:Feature name="zv:OutputMethod"><psf:Option name="zv:NormalPrint"/></psf:Feature><psf:Feature name="zv:After"><psf:Option name="zv:Kept"/></psf:Feature></psf:PrintTicket>
XML
"$j" docevent --printer "Job Printer" --ticket "$root/de.xml" --flags 0x30 --job-id 5 -o "$root/de-out.xml"
xmllint --noout "$root/de-out.xml"
! grep -q '>99<\|>old<' "$root/de-out.xml"
grep -q '<psf:Feature name="zv:OutputMethod"><psf:Option name="zv:NormalPrint"/></psf:Feature><psf:Feature name="zv:After"><psf:Option name="zv:Kept"/></psf:Feature>' "$root/de-out.xml"
set +e
"$j" docevent --printer "Job Printer" --ticket "$root/de.xml" > /dev/null 2>&1
[ $? -eq 1 ] || exit 1
set -e

# A ticket with prefixes of its own keeps them.
cat > "$root/k.xml" <<'XML'
<k:PrintTicket xmlns:k="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework" xmlns:mine="urn:qxv:printschema:keywords:1" version="1"><k:Feature name="mine:Collate"><k:Option name="mine:Old"/></k:Feature></k:PrintTicket>
XML
"$j" ticket --printer "Job Printer" --ticket "$root/k.xml" -o "$root/k-out.xml"
xmllint --noout "$root/k-out.xml"
grep -q '<k:Feature name="mine:Collate"><k:Option name="mine:CollateOFF"/>' "$root/k-out.xml"
! grep -q 'mine:Old' "$root/k-out.xml"

# A printer whose driver folder holds the generator: the plug-in's own conversion writes the job
# commands, in the file's group order.
mkdir -p "$root/driver2"
cp "$bin/QXVPSUIP.so" "$bin/QXVPSRND.so" "$bin"/*.QDT "$root/driver2/"
"$bin/qxvadmin" add-printer "Generator Printer" --driver-dir "$root/driver2" --config-file QXVPSUIP.so \
  --file "$root/port2.prn" > /dev/null
"$bin/qxvticket" to-ticket --printer "Generator Printer" > "$root/provider.xml"
xmllint --noout "$root/provider.xml"
grep -q 'name="[a-z0-9]*:NonUI1"' "$root/provider.xml"
first=$(grep -o 'name="[a-z0-9]*:\(NonUI1\|RectOutMode\)"' "$root/provider.xml" | head -1)
grep -q 'NonUI1' <<<"$first"

# The private capability entries: through the provider of a printer whose driver folder holds the
# generator, and through the tool with its trace of entries and copies.
"$bin/qxvticket" caps --printer "Generator Printer" > "$root/caps.xml"
xmllint --noout "$root/caps.xml"
[ "$(grep -o 'xmlns:[a-z0-9]*="urn:qxv:printschema:keywords:1"' "$root/caps.xml" | wc -l)" -eq 1 ]
grep -q 'name="[a-z0-9]*:Collate"' "$root/caps.xml"
"$j" caps --printer "Job Printer" --trace -o "$root/caps2.xml" 2> "$root/caps-trace.txt"
xmllint --noout "$root/caps2.xml"
grep -qx 'Collate PC_01: 1' "$root/caps-trace.txt"
grep -q '^Embeded_2 PC_01: [1-9][0-9]*$' "$root/caps-trace.txt"
grep -q 'name="zv:PerPageSet3"' "$root/caps2.xml"

# The drawing hooks over a recording core: suppression, the private escapes, the counts and the
# document name cut at its line feed. The settings-export escape (10000) is supported through the
# shipped user-interface library's export, without asking the core.
cat > "$root/hooks.txt" <<'SCRIPT'
startdoc "Quarterly\nreport"
page
textout
escape 0x40002
textout
page
escape 0x40003
escape 8 10270000
escape 8 13000000
escape 0x10003 - 703
escape 0x10003 - 704
enddoc
SCRIPT
"$j" hooks --printer "Job Printer" --script "$root/hooks.txt" > "$root/hooks-out.txt"
diff - "$root/hooks-out.txt" <<'EXPECTED'
core DrvStartDoc
core DrvStartPage
core DrvSendPage
core DrvTextOut
escape 262146: 1
core DrvStartPage
core DrvSendPage
escape 262147: 1
escape 8: 1
escape 8: 1
core DrvEscape
escape 65539: 0
escape 65539: 1
core DrvEndDoc
last pages 2 sheets 2 faces 2 name "Quarterly"
EXPECTED

# Values reach the ticket as written: a namespace placeholder inside a value stays literal, and a
# printer-data text outside the code page arrives in UTF-8.
out=$("$j" expand --printer "Job Printer" --row '"<v>%s{UI(JobName),100,,}</v>"' --set 'JobName=%s{NS(mspsf)}x')
[ "$out" = '<v>%s{NS(mspsf)}x</v>' ]
"$bin/qxvadmin" set-data "Job Printer" Host --text $'H\xc3\xa9\xe4\xb8\xad' > /dev/null
out=$("$j" placeholder --printer "Job Printer" '%s{UI(HostName),100,,}')
[ "$(head -1 <<<"$out")" = $'value "H\xc3\xa9\xe4\xb8\xad"' ]
"$bin/qxvadmin" delete-data "Job Printer" Host > /dev/null

# A ticket beyond the markup bound (1 MiB) keeps every entry, the old private ones too; the tool
# still writes it, says why nothing was done and exits 2, for the conversion and the document event.
pad=$(head -c 1100000 /dev/zero | tr '\0' a)
printf '<psf:PrintTicket xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework" xmlns:zv="urn:qxv:printschema:keywords:1" version="1"><psf:ParameterInit name="zv:NonUI1DriverJobId"><psf:Value>99</psf:Value></psf:ParameterInit><psf:Feature name="zv:Collate"><psf:Option name="zv:Old"/></psf:Feature><psf:Property name="zv:Padding"><psf:Value>%s</psf:Value></psf:Property></psf:PrintTicket>\n' "$pad" > "$root/big.xml"
names() { grep -o 'name="zv:[A-Za-z0-9]*"' "$1" | sort; }
for command in ticket docevent; do
  extra=()
  [ "$command" = docevent ] && extra=(--flags 0x30 --job-id 5)
  set +e
  "$j" "$command" --printer "Job Printer" --ticket "$root/big.xml" "${extra[@]}" -o "$root/big-out.xml" 2> "$root/big-err.txt"
  rc=$?
  set -e
  [ "$rc" -eq 2 ]
  grep -qx 'qxvjobcmd: ticket: its markup is larger than 1 MiB: its job commands are left as they were' "$root/big-err.txt"
  diff <(names "$root/big.xml") <(names "$root/big-out.xml")
done

# Without the key file beside the generator the department password, which is always sent
# enciphered (even empty), is left out and named as empty; every other entry is written as with
# the file.
mkdir -p "$root/nokeys"
cp "$j" "$bin"/*.QDT "$root/nokeys/"
set +e
"$root/nokeys/qxvjobcmd" ticket --printer "Job Printer" -o "$root/nokeys.xml" 2> "$root/nokeys-err.txt"
rc=$?
set -e
[ "$rc" -eq 2 ]
grep -q '^qxvjobcmd: DepartmentPassword: its empty value is not sent: .*QXVKEYS.INI' "$root/nokeys-err.txt"
"$j" ticket --printer "Job Printer" -o "$root/keys.xml"
grep -q 'name="zv:AccountTrackDepartmentPassword"><psf:Value xsi:type="xsd:string">[0-9A-F]\{32\}<' "$root/keys.xml"
diff <(names "$root/keys.xml" | grep -vx 'name="zv:AccountTrackDepartmentPassword"') <(names "$root/nokeys.xml")

set +e
"$j" ticket > /dev/null 2>&1
[ $? -eq 1 ] || exit 1
"$j" ticket --printer "No Such Printer" > /dev/null 2>&1
[ $? -eq 2 ] || exit 1
set -e
echo "qxvjobcmd: ok"
