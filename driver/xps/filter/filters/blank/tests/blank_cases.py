#!/usr/bin/env python3
"""The blank-page filter run by qxvpipe: hand-made multi-document packages (documents held until
their first printed page, blank documents left out, a job of blank pages cancelled), the ticket
settings, and the Ghostscript sample with inserted blank pages, whose printed pages must come out
in their order (the colour of each rendered page)."""
import glob
import os
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))
import filter_cases as fc  # noqa: E402  (its runner, checks and package verification)
import xpsfixture as fx  # noqa: E402

BIN = sys.argv[1]
CHAIN = os.path.join(BIN, "qxvpipe-blank.xml")
check = fc.check
BOX = 'Data="M 10,10 L 300,10 300,100 10,100 Z"'


def job_ticket(option="ON", owner="Driver"):
    body = fx.feature("zvdm:JobZVdmDeleteBlankPaper", "zvdm:" + option) if option else ""
    if owner:
        body += fx.prop("zvdm:ZVdmSaveBlankPaper", owner)
    return fx.ticket(body, {"zvdm": fx.ZVDM})


def printed(label):
    """A page that prints: its label in a Name attribute, so that the output shows which it is."""
    return fx.page_markup(f'<Path Name="{label}" Fill="#FF000080" {BOX}/>')


BLANK = fx.page_markup(f'<Path Fill="#FFFFFFFF" {BOX}/>')


def package(documents):
    """documents: a list of page lists, each page a label (printed) or None (blank)."""
    p = fx.Package()
    for pages in documents:
        p.add_document()
        for label in pages:
            p.add_page(printed(label) if label else BLANK)
    return p


def output_documents(path):
    """The labels of the printed pages, per document of the output, in order."""
    import re
    with zipfile.ZipFile(path) as z:
        seq = z.read("FixedDocumentSequence.fdseq").decode("utf-8")
        docs = []
        for doc in re.findall(r'DocumentReference Source="([^"]+)"', seq):
            doc = doc.lstrip("/")
            folder = doc.rsplit("/", 1)[0]
            markup = z.read(doc).decode("utf-8")
            labels = []
            for page in re.findall(r'PageContent Source="([^"]+)"', markup):
                name = page.lstrip("/") if page.startswith("/") else folder + "/" + page
                m = re.search(r'Name="([^"]+)"', z.read(name).decode("utf-8"))
                labels.append(m.group(1) if m else "?")
            docs.append(labels)
    return docs


def test_hold_and_release():
    cases = [
        ("middle-blank", [["a1", None, "a3"]], [["a1", "a3"]]),
        ("first-and-last-blank", [[None, "a2", None]], [["a2"]]),
        ("document-2-of-3-blank", [["a1"], [None, None], ["c1", None]], [["a1"], ["c1"]]),
        # The last document without a printed page is left out; the job is not cancelled, so the
        # pages printed before it are kept.
        ("last-document-blank", [["a1", "a2"], [None]], [["a1", "a2"]]),
        ("first-document-blank", [[None], ["b1"]], [["b1"]]),
    ]
    for name, docs, expected in cases:
        _, out, _ = fc.run(CHAIN, package(docs), "blank-" + name, job_ticket=job_ticket())
        if os.path.exists(out):
            got = output_documents(out)
            check(got == expected, f"blank-{name}: printed pages {got}, expected {expected}")


def test_every_page_blank():
    src, out = os.path.join(fc.WORK, "blank-all-in.xps"), os.path.join(fc.WORK, "blank-all-out.xps")
    jt = os.path.join(fc.WORK, "blank-all-job.xml")
    with open(jt, "w", encoding="utf-8") as f:
        f.write(job_ticket())
    package([[None, None], [None]]).write(src)
    r = subprocess.run([os.path.join(BIN, "qxvpipe"), "--config", CHAIN, "--printer", fc.PRINTER, "--job-ticket", jt, src, out],
                       capture_output=True, text=True)
    check("Sanitizer" not in r.stderr and "runtime error" not in r.stderr, f"blank-all: no sanitizer report ({r.stderr[-400:]})")
    check(r.returncode == 1 and "the job was cancelled" in r.stderr and "0x8007003F" in r.stderr and not os.path.exists(out),
          f"blank-all: the job ends cancelled with nothing written ({r.stderr.strip()})")


def test_unjudged_page_kept():
    """A page the detector cannot read (its reader refuses a DOCTYPE) is printed, not dropped."""
    p = package([["a1"]])
    p.add_page(fx.page_markup(f'<Path Name="a2" Fill="#FFFFFFFF" {BOX}/>').replace(
        "<FixedPage", '<!DOCTYPE FixedPage [<!ELEMENT FixedPage ANY>]>\n<FixedPage', 1))
    _, out, _ = fc.run(CHAIN, p, "blank-unjudged", job_ticket=job_ticket())
    if os.path.exists(out):
        got = output_documents(out)
        check(got == [["a1", "a2"]], f"blank-unjudged: the page that cannot be judged is kept ({got})")


def test_settings():
    docs = [["a1", None], [None]]
    every = [["a1", "?"], ["?"]]
    cases = [
        ("owner-printer", job_ticket("ON", "Printer"), None, every),
        ("off", job_ticket("OFF"), None, every),
        ("owner-absent", job_ticket("ON", None), None, [["a1"]]),
        # Only the job's own ticket turns the filter on; the user's default ticket does not.
        ("not-in-job-ticket", fx.ticket(""), job_ticket("ON"), every),
    ]
    for name, jt, user, expected in cases:
        _, out, _ = fc.run(CHAIN, package(docs), "blank-" + name, job_ticket=jt, user_ticket=user)
        if os.path.exists(out):
            got = output_documents(out)
            check(got == expected, f"blank-{name}: printed pages {got}, expected {expected}")


class Existing:
    def __init__(self, path):
        self.path = path

    def write(self, target):
        shutil.copyfile(self.path, target)


def dominant_colours(path, stem):
    """The most frequent colour of each rendered page that is neither white nor black-ish."""
    for f in glob.glob(stem + "-*.ppm"):
        os.remove(f)
    subprocess.run(["mutool", "draw", "-q", "-r", "8", "-o", stem + "-%d.ppm", path], capture_output=True)
    out = []
    for n in range(1, 100):
        f = f"{stem}-{n}.ppm"
        if not os.path.exists(f):
            break
        with open(f, "rb") as fh:
            data = fh.read()
        parts = data.split(b"\n", 3)  # P6, size, max, pixels
        pixels = parts[3]
        counts = {}
        for i in range(0, len(pixels) - 2, 3):
            r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
            if max(r, g, b) - min(r, g, b) < 60:
                continue  # white, grey or black
            key = "rgb"[[r, g, b].index(max(r, g, b))]
            counts[key] = counts.get(key, 0) + 1
        out.append(max(counts, key=counts.get) if counts else "none")
    return out


def test_ghostscript_sample():
    sample = os.path.join(BIN, "samples", "blank-pages.xps")
    check(os.path.exists(sample), "gs-sample: built with the filters")
    if not os.path.exists(sample):
        return
    with open(os.path.join(BIN, "tickets", "delete-blank.xml"), encoding="utf-8") as f:
        jt = f.read()
    src, out, r = fc.run(CHAIN, Existing(sample), "blank-gs", job_ticket=jt)
    if not os.path.exists(out):
        return
    before = dominant_colours(src, os.path.join(fc.WORK, "gs-before"))
    after = dominant_colours(out, os.path.join(fc.WORK, "gs-after"))
    check(before == ["r", "none", "g", "none", "none", "b"], f"gs-sample: the input's pages {before}")
    check(after == ["r", "g", "b"], f"gs-sample: exactly the blank pages are gone, in order ({after})")
    check("6 pages" not in r.stdout and "3 pages" in r.stdout, f"gs-sample: qxvpipe reports three pages ({r.stdout.strip()})")
    # Without the setting the same package keeps all six pages.
    _, out, r = fc.run(CHAIN, Existing(sample), "blank-gs-off", job_ticket=job_ticket("OFF"))
    check("6 pages" in r.stdout, f"gs-sample: all six pages without the setting ({r.stdout.strip()})")


def main():
    return fc.run_cases((test_hold_and_release, test_every_page_blank, test_unjudged_page_kept, test_settings, test_ghostscript_sample), "blank-page")


if __name__ == "__main__":
    sys.exit(main())
