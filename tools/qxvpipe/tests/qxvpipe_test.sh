#!/usr/bin/env bash
# qxvpipe end to end: a real package through the pass-through chain renders as before, and runs
# through the driver's whole chain by default; a damaged one gives an error naming the file and
# part, exit 1 and no output; bad arguments give usage.
set -u
qxvpipe=$1
bin=$2
dir=${QXV_ROOT:-/tmp/qxvpipe-test}/cli
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=$((failed + 1)); fi; }

printf '%%!PS\n/Helvetica findfont 20 scalefont setfont\n72 700 moveto (One) show 0 0 1 setrgbcolor 100 100 200 200 rectfill showpage\n72 700 moveto (Two) show showpage\n' > in.ps
gs -q -dSAFER -sDEVICE=xpswrite -o in.xps in.ps
"$qxvpipe" --config "$bin/qxvpipe-passthrough.xml" --printer "Office Printer" --job-id 7 in.xps out.xps > run.txt 2> err.txt
check "runs a real package" '[ $? -eq 0 ] && grep -q "2 pages through 3 filters" run.txt'
"$qxvpipe" --printer "Office Printer" in.xps driver.xps > driver.txt 2>&1
check "the default chain is the driver's eleven filters" '[ $? -eq 0 ] && grep -q "2 pages through 11 filters" driver.txt'
check "the output is a sound archive" 'unzip -tq out.xps >/dev/null'
mutool draw -q -r 36 -o in-%d.png in.xps && mutool draw -q -r 36 -o out-%d.png out.xps
check "pages render the same" 'cmp -s in-1.png out-1.png && cmp -s in-2.png out-2.png'

cp in.xps broken.xps && zip -q -d broken.xps Documents/1/Pages/2.fpage
"$qxvpipe" broken.xps broken-out.xps 2> broken.txt
check "a damaged package fails" '[ $? -eq 1 ] && [ ! -e broken-out.xps ]'
check "the error names file and part" 'grep -q "broken.xps: part /Documents/1/Pages/2.fpage: part is missing" broken.txt'

"$qxvpipe" --job-id x in.xps x.xps 2>/dev/null
check "a bad job id is refused" '[ $? -eq 2 ] && [ ! -e x.xps ]'
"$qxvpipe" only-one.xps 2>/dev/null
check "usage on a missing argument" '[ $? -eq 2 ]'
echo "<Filters><Filter dll=\"../evil.so\" clsid=\"{6943F470-15D2-42FA-9787-FDB408394731}\"/></Filters>" > evil.xml
"$qxvpipe" --config evil.xml in.xps e.xps 2> evil.txt
check "a configuration naming a path is refused" '[ $? -eq 1 ] && grep -q "not a plain file name" evil.txt'

# The job's own ticket goes on the document sequence, as the spooler puts the application's.
printf '<?xml version="1.0"?><psf:PrintTicket xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework" version="1"><psf:Feature name="psf:JobMark"/></psf:PrintTicket>' > job.xml
"$qxvpipe" --config "$bin/qxvpipe-passthrough.xml" --job-ticket job.xml in.xps jt.xps > /dev/null
check "a job ticket is accepted" '[ $? -eq 0 ]'
seqticket=$(unzip -p jt.xps _rels/FixedDocumentSequence.fdseq.rels 2>/dev/null | grep -o 'Target="[^"]*"' | head -1 | sed 's/Target="\/\{0,1\}//; s/"$//')
check "the sequence carries the job ticket" '[ -n "$seqticket" ] && unzip -p jt.xps "$seqticket" | cmp -s - job.xml'
"$qxvpipe" --job-ticket missing.xml in.xps jm.xps 2>/dev/null
check "a missing job ticket fails" '[ $? -eq 1 ] && [ ! -e jm.xps ]'

echo "qxvpipe: $failed failed"
exit $((failed > 0))
