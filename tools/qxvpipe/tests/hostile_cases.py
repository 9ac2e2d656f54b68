#!/usr/bin/env python3
"""Hostile inputs through qxvpipe, each bounded in memory and in time: every case writes its own
small input (ZIP archives laid out byte by byte, image headers, tickets, form files), runs the
driver's chain or one filter of it under a time limit and, in the normal build, an address-space
limit, and checks the peak resident size the run reports, the exit status, that no output is
left and that the message names the part and says in words what is wrong with it, once.

usage: hostile_cases.py BIN [--sanitize] [CASE...]"""
import os
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "driver", "xps", "filter", "filters", "tests"))
import xpsfixture as fx  # noqa: E402

BIN = os.path.abspath(sys.argv[1])
SANITIZE = "--sanitize" in sys.argv[2:]
ONLY = [a for a in sys.argv[2:] if not a.startswith("--")]
ROOT = os.environ.get("QXV_ROOT") or tempfile.mkdtemp(prefix="qxv-hostile-root-")
os.environ["QXV_ROOT"] = ROOT
# A fresh system root for every run: its store, printers and jobs are this run's.
shutil.rmtree(ROOT, ignore_errors=True)
WORK = os.path.join(ROOT, "hostile")
os.makedirs(WORK)
COLOR_DIR = os.path.join(ROOT, "C", "Windows", "System32", "spool", "drivers", "color")
PRINTER_ICC = "/usr/share/color/icc/ghostscript/default_cmyk.icc"
FAILURES = []
MiB = 1 << 20

# The sanitizers slow a run down many times and keep freed memory in quarantine: their build gets
# longer time limits and a looser bound on the resident size, and no address-space limit (their
# shadow memory reserves far more address space than any limit could allow).
TIME_SCALE = 12 if SANITIZE else 1


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)
    return cond


# --- writing ZIP archives byte by byte ----------------------------------------------------------

def deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


class Item:
    """One ZIP item: its bytes as stored, and what its headers declare."""

    def __init__(self, name, data, method=8, stored=None, size=None, crc=None):
        self.name = name.encode("cp437")
        self.method = method
        self.stored = stored if stored is not None else (deflate(data) if method == 8 else data)
        self.size = len(data) if size is None else size
        self.crc = zlib.crc32(data) if crc is None else crc


def streamed_item(name, chunks):
    """An item deflated from chunks as they come, so a large one is never held inflated."""
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    stored, crc, size = bytearray(), 0, 0
    for chunk in chunks:
        stored += c.compress(chunk)
        crc = zlib.crc32(chunk, crc)
        size += len(chunk)
    stored += c.flush()
    return Item(name, b"", stored=bytes(stored), size=size, crc=crc)


def write_zip(path, items, shared=()):
    """Writes the items in order; each (name, index) of shared is a further directory entry that
    points at the local header and data of items[index] (same name length, method and sizes)."""
    with open(path, "wb") as f:
        f.write(zip_data(items, shared))


def zip_data(items, shared=()):
    out = bytearray()
    offsets = []
    for it in items:
        offsets.append(len(out))
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, it.method, 0, 0x21, it.crc, len(it.stored), it.size,
                           len(it.name), 0)
        out += it.name + it.stored
    entries = [(it, offsets[i], it.name) for i, it in enumerate(items)]
    for name, index in shared:
        entries.append((items[index], offsets[index], name.encode("cp437")))
    cd = len(out)
    for it, at, name in entries:
        out += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, it.method, 0, 0x21, it.crc, len(it.stored),
                           it.size, len(name), 0, 0, 0, 0, 0, at)
        out += name
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(out) - cd, cd, 0)
    return bytes(out)


def content_types(extra=""):
    return ('<?xml version="1.0" encoding="utf-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            f'<Default Extension="rels" ContentType="{fx.T_RELS}"/><Default Extension="fdseq" ContentType="{fx.T_SEQ}"/>'
            f'<Default Extension="fdoc" ContentType="{fx.T_DOC}"/><Default Extension="fpage" ContentType="{fx.T_PAGE}"/>'
            f'{extra}</Types>').encode()


def frame_items(page_names, seq_ticket=None, documents=None):
    """The package's frame: content types, relationships, the sequence and one document of pages."""
    rels = fx._rels([(fx.R_FIXED, "/FixedDocumentSequence.fdseq")]).encode()
    refs = documents or ["/Documents/1/FixedDocument.fdoc"]
    seq = (f'<FixedDocumentSequence xmlns="{fx.XPS_NS}">' + "".join(f'<DocumentReference Source="{d}"/>' for d in refs) +
           "</FixedDocumentSequence>").encode()
    doc = (f'<FixedDocument xmlns="{fx.XPS_NS}">' + "".join(f'<PageContent Source="{p}"/>' for p in page_names) +
           "</FixedDocument>").encode()
    items = [Item("[Content_Types].xml", content_types(f'<Default Extension="xml" ContentType="{fx.T_TICKET}"/>')),
             Item("_rels/.rels", rels), Item("FixedDocumentSequence.fdseq", seq), Item("Documents/1/FixedDocument.fdoc", doc)]
    if seq_ticket is not None:
        items.append(Item("Metadata/Job_PT.xml", seq_ticket))
        items.append(Item("_rels/FixedDocumentSequence.fdseq.rels", fx._rels([(fx.R_TICKET, "/Metadata/Job_PT.xml")]).encode()))
    return items


def page(body=""):
    return fx.page_markup(body).encode()


def noise_markup(size, seed=7):
    """Page markup of about `size` bytes whose path data does not compress far (a ratio near 3)."""
    import random
    rng = random.Random(seed)
    parts = [b'<?xml version="1.0" encoding="utf-8"?>\n<FixedPage xmlns="' + fx.XPS_NS.encode() + b'" Width="816" Height="1056">']
    total = 0
    while total < size:
        p = b'<Path Fill="#FF000000" Data="M %d,%d L %d,%d %d,%d Z"/>\n' % tuple(rng.randrange(100000) for _ in range(6))
        parts.append(p)
        total += len(p)
    parts.append(b"</FixedPage>\n")
    return b"".join(parts)


# --- images ------------------------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_header_only(width, height, idat=b""):
    """A PNG signature and IHDR (8-bit RGB) with a little pixel data, claiming any size."""
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(idat or bytes(2048))) + png_chunk(b"IEND", b""))


RED_ROWS = 10  # at the foot of png_blank's image


def png_blank(width, height):
    """A valid 8-bit RGB PNG of white rows over RED_ROWS red ones, deflated row by row as it is
    made (a few hundred KiB)."""
    c = zlib.compressobj(1)
    white = b"\0" + b"\xff" * (width * 3)
    red = b"\0" + b"\xff\0\0" * width
    data = bytearray()
    for y in range(height):
        data += c.compress(white if y < height - RED_ROWS else red)
    data += c.flush()
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            png_chunk(b"IDAT", bytes(data)) + png_chunk(b"IEND", b""))


def png_interlaced_header(width, height):
    """An interlaced 8-bit RGB PNG header with a little pixel data, claiming any size."""
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 1)) +
            png_chunk(b"IDAT", zlib.compress(bytes(2048))) + png_chunk(b"IEND", b""))


def png_damaged():
    """A small PNG whose pixel data is not a deflate stream (the CRCs are right)."""
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0)) +
            png_chunk(b"IDAT", b"\x78\x9c" + bytes(range(200, 256)) * 4) + png_chunk(b"IEND", b""))


def tiff_tiled(width, height, tile_size=64):
    """A little-endian TIFF header of one tiled 8-bit RGB image of any size, with one tile's data
    (the first; the others are missing)."""
    tile = zlib.compress(bytes(64 * 64 * 3))
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, 8), (262, 3, 1, 2), (277, 3, 1, 3),
               (284, 3, 1, 1), (322, 4, 1, tile_size), (323, 4, 1, tile_size), (324, 4, 1, 0), (325, 4, 1, len(tile))]
    ifd_at = 8
    data_at = ifd_at + 2 + len(entries) * 12 + 4
    out = bytearray(b"II*\0" + struct.pack("<I", ifd_at))
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 324:
            value = data_at
        out += struct.pack("<HHII", tag, kind, count, value)
    out += struct.pack("<I", 0)
    out += tile
    return bytes(out)


def image_package(path, image_name, image_bytes, content_type):
    p = fx.Package()
    p.add_document()
    p.add_part(image_name, content_type, image_bytes)
    body = (f'<Path Data="M 0,0 L 100,0 L 100,100 L 0,100 Z"><Path.Fill><ImageBrush ImageSource="{image_name}" '
            f'Viewbox="0,0,1,1" Viewport="0,0,100,100" ViewboxUnits="Absolute" ViewportUnits="Absolute"/></Path.Fill></Path>')
    p.add_page(fx.page_markup(body), resources=[image_name])
    p.write(path)


# --- running a case ------------------------------------------------------------------------------

class Case:
    def __init__(self, name, make, expect_exit, parts=(), words=(), mem_mb=200, seconds=20, config=None,
                 job_ticket=None, check_output=None, absent=()):
        self.name, self.make, self.expect_exit = name, make, expect_exit
        self.parts, self.words = parts, words
        self.mem_mb, self.seconds = mem_mb, seconds
        self.config, self.job_ticket = config, job_ticket
        self.check_output, self.absent = check_output, absent


def limit_address_space(mb):
    def apply():
        limit = (mb + 1024) * MiB  # the run's own mappings (libraries, thread stacks) come on top
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def run_qxvpipe(args, mem_mb, seconds):
    env = dict(os.environ)
    start = time.monotonic()
    proc = subprocess.Popen([os.path.join(BIN, "qxvpipe")] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env, preexec_fn=None if SANITIZE else limit_address_space(mem_mb), start_new_session=True)
    limit = seconds * TIME_SCALE
    timed_out = False
    try:
        out, err = proc.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        timed_out = True
        os.killpg(proc.pid, signal.SIGKILL)
        out, err = proc.communicate()
    elapsed = time.monotonic() - start
    # The peak resident size of the finished child, as the kernel kept it.
    peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return proc.returncode, out.decode(errors="replace"), err.decode(errors="replace"), elapsed, timed_out, peak_kb


PEAKS = {}


def run_case(case):
    folder = os.path.join(WORK, case.name)
    os.makedirs(folder)
    os.chdir(WORK)
    src = os.path.join(folder, "in.xps")
    out = os.path.join(folder, "out.xps")
    extra = case.make(folder, src) or []
    args = []
    if case.config:
        args += ["--config", os.path.join(BIN, case.config)]
    if case.job_ticket:
        args += ["--job-ticket", case.job_ticket(folder)]
    args += extra + [src, out]
    # Each case in a child of its own, so that the peak the kernel reports is this case's.
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        result = run_qxvpipe(args, case.mem_mb, case.seconds)
        os.write(w, repr(result).encode())
        os._exit(0)
    os.close(w)
    data = b""
    while True:
        chunk = os.read(r, 65536)
        if not chunk:
            break
        data += chunk
    os.close(r)
    os.waitpid(pid, 0)
    rc, stdout, stderr, elapsed, timed_out, peak_kb = eval(data.decode())
    label = f"{case.name}: "
    PEAKS[case.name] = (elapsed, peak_kb // 1024)
    print(f"{case.name}: exit {rc}, {elapsed:.2f} s, peak {peak_kb // 1024} MiB; {stderr.strip() or stdout.strip()}")
    check(not timed_out, label + f"finished within {case.seconds * TIME_SCALE} s")
    check(rc == case.expect_exit, label + f"exit {rc}, expected {case.expect_exit}")
    bound = case.mem_mb * (3 if SANITIZE else 1) + (400 if SANITIZE else 0)
    check(peak_kb // 1024 <= bound, label + f"peak resident size {peak_kb // 1024} MiB above {bound} MiB")
    check("Sanitizer" not in stderr and "runtime error" not in stderr, label + "no sanitizer report")
    check("libpng" not in stderr and "libtiff" not in stderr, label + "no library prints on its own")
    message = stderr if case.expect_exit else stdout
    for part in case.parts:
        check(f"part {part}:" in message or part in message, label + f"the message names {part}")
        check(message.count(part) == 1, label + f"{part} is named once")
    for words in case.words:
        check(words in message, label + f"the message says \"{words}\"")
        check(message.count(words) == 1, label + f"\"{words}\" is said once")
    if case.expect_exit:
        check(not os.path.exists(out), label + "no output is left")
    check(not any(".partial-" in f for f in os.listdir(folder)), label + "no partial output is left")
    if case.check_output:
        case.check_output(folder, out)
    for text in case.absent:
        if os.path.exists(out):
            with open(out, "rb") as f:
                check(text.encode() not in f.read(), label + f"\"{text}\" does not reach the output")


# --- the cases -----------------------------------------------------------------------------------

# 1. Archives that inflate to far more than the file could hold.
def make_overlap(folder, src):
    # Two thousand directory entries point at the data of one page of 3 MiB that keeps to the
    # ratio on its own.
    markup = noise_markup(3 * MiB)
    names = [f"Documents/1/Pages/{i:04d}.fpage" for i in range(1, 2001)]
    items = frame_items([f"Pages/{i:04d}.fpage" for i in range(1, 2001)])
    items.append(Item(names[0], markup))
    write_zip(src, items, shared=[(n, len(items) - 1) for n in names[1:]])


def make_many_small_bombs(folder, src):
    # Three hundred items of 1 MiB of blanks, each below the size where an item's ratio counts.
    items = frame_items(["Pages/1.fpage"]) + [Item("Documents/1/Pages/1.fpage", page())]
    items += [Item(f"Resources/blank{i:03d}.bin", b" " * MiB) for i in range(300)]
    write_zip(src, items)


# 2. Images whose pixels would take more memory than any conversion may hold.
def color_setup():
    os.makedirs(COLOR_DIR, exist_ok=True)
    shutil.copy(PRINTER_ICC, os.path.join(COLOR_DIR, "printer.icc"))


def icm_ticket(folder):
    return os.path.join(BIN, "tickets", "icm-host.xml")


def ticket(name):
    return lambda folder: os.path.join(BIN, "tickets", name)


def make_png_header(folder, src):
    color_setup()
    image_package(src, "/Resources/Images/big.png", png_header_only(16384, 16383), "image/png")


def make_tiff_tiled(folder, src):
    color_setup()
    image_package(src, "/Resources/Images/big.tif", tiff_tiled(60000, 60000), "image/tiff")


def make_tiff_of_huge_tiles(folder, src):
    color_setup()
    image_package(src, "/Resources/Images/tiles.tif", tiff_tiled(60000, 60000, tile_size=32768), "image/tiff")


def make_png_interlaced_header(folder, src):
    color_setup()
    image_package(src, "/Resources/Images/interlaced.png", png_interlaced_header(20000, 20000), "image/png")


LARGE_PNG = 14000


def make_png_valid_large(folder, src):
    color_setup()
    image_package(src, "/Resources/Images/wide.png", png_blank(LARGE_PNG, LARGE_PNG), "image/png")


def jxr_header(data):
    """Width, height and pixel format (the GUID's last byte) an HD Photo file's directory holds."""
    if data[:3] != b"II\xbc":
        return None
    (ifd,) = struct.unpack_from("<I", data, 4)
    (count,) = struct.unpack_from("<H", data, ifd)
    tags = {}
    for i in range(count):
        tag, kind, n, value = struct.unpack_from("<HHII", data, ifd + 2 + 12 * i)
        tags[tag] = (kind, n, value, ifd + 2 + 12 * i + 8)
    fmt = tags.get(0xBC01)
    guid = data[fmt[2]:fmt[2] + 16] if fmt and fmt[1] == 16 else b""
    return tags.get(0xBC80, (0, 0, 0))[2], tags.get(0xBC81, (0, 0, 0))[2], guid[-1:] or None


def decoded_region(folder, wdp, top, left, height, width):
    """The 32bppCMYK samples JxrDecApp decodes from a rectangle of the image, as (c, m, y, k)."""
    src = os.path.join(folder, "region.wdp")
    out = os.path.join(folder, "region.tif")
    with open(src, "wb") as f:
        f.write(wdp)
    r = subprocess.run(["JxrDecApp", "-i", src, "-o", out, "-c", "17", "-r", str(top), str(left), str(height), str(width)],
                       capture_output=True, text=True)
    if r.returncode != 0 or not os.path.exists(out):
        return None
    with open(out, "rb") as f:
        tif = f.read()
    os.remove(out)
    # JxrDecApp writes a little-endian TIFF of one uncompressed strip.
    (ifd,) = struct.unpack_from("<I", tif, 4)
    (count,) = struct.unpack_from("<H", tif, ifd)
    at = None
    for i in range(count):
        tag, kind, n, value = struct.unpack_from("<HHII", tif, ifd + 2 + 12 * i)
        if tag == 273 and n == 1:
            at = value
    pixels = tif[at:at + width * height * 4] if at is not None else b""
    return [tuple(pixels[i:i + 4]) for i in range(0, len(pixels), 4)]


def converted_large_png(folder, out):
    """The large PNG is in the output as an HD Photo of its size in CMYK, white above and red in
    its last rows."""
    import zipfile
    label = f"{os.path.basename(folder)}: "
    if not check(os.path.exists(out), label + "the page is printed"):
        return
    with zipfile.ZipFile(out) as z:
        names = [n for n in z.namelist() if n.endswith("wide_out.wdp")]
        page = z.read("Documents/1/Pages/1.fpage").decode()
        if not check(len(names) == 1, label + f"the image is re-encoded ({z.namelist()})"):
            return
        wdp = z.read(names[0])
    check("wide_out.wdp" in page and "wide.png" not in page, label + "the page draws the converted image")
    header = jxr_header(wdp)
    check(header == (LARGE_PNG, LARGE_PNG, b"\x1c"), label + f"an HD Photo of {LARGE_PNG} x {LARGE_PNG} in 32bppCMYK ({header})")
    top = decoded_region(folder, wdp, 0, 0, 8, 8)
    foot = decoded_region(folder, wdp, LARGE_PNG - RED_ROWS, LARGE_PNG - 8, RED_ROWS, 8)
    check(top and all(max(p) < 16 for p in top), label + f"white rows are without ink ({top and top[:2]})")
    check(foot and all(p[1] > 160 and p[2] > 160 and p[0] < 64 for p in foot),
          label + f"the red rows at the foot are magenta and yellow ({foot and foot[:2]})")


def make_png_damaged(folder, src):
    color_setup()
    image_package(src, "/Resources/Images/bad.png", png_damaged(), "image/png")


# 15. A page above the bound of a part held in memory is refused before a filter rewrites it (its
# rewrite is held), not once the rewrite reaches the bound. 300 MiB of paths with a few random
# colours, about a hundred to one as stored.
def make_page_of_300_mib(folder, src):
    color_setup()
    write_zip(src, frame_items(["Pages/1.fpage"]) + [page_of_paths(300)])


# A page under the bound that its colour rewrite would grow past it is measured and refused
# before any of it is rewritten: 200 MiB of paths whose colours nearly double in length.
def make_page_growing_past_the_bound(folder, src):
    color_setup()
    write_zip(src, frame_items(["Pages/1.fpage"]) + [page_of_paths(200)])


def page_of_paths(mib, seed=3):
    """A page item of `mib` MiB of paths with a few random colours, about a hundred to one as
    stored (within the ratio a package item may have)."""
    import random
    rng = random.Random(seed)
    line = b'<Path Fill="#FF204080" Data="M 100,100 L 700,100 L 700,900 L 100,900 Z"/>\n'
    block = bytearray()
    while len(block) < MiB - 4096:
        block += line * 40
        block += b'<Path Fill="#FF%06X" Data="M %d,%d L %d,%d Z"/>\n' % (rng.randrange(1 << 24), *(rng.randrange(1000) for _ in range(4)))
    head = f'<FixedPage xmlns="{fx.XPS_NS}" Width="816" Height="1056">\n'.encode()
    return streamed_item("Documents/1/Pages/1.fpage", [head] + [bytes(block)] * mib + [b"</FixedPage>\n"])


# A page large enough to be measured whose rewrite fits is converted: 24 MiB of paths, each with
# a colour, whose data does not compress far.
FITTING_MIB = 24
FITTING_COLOURS = []  # how many the page holds, once written


def make_page_that_fits(folder, src):
    import random
    color_setup()
    rng = random.Random(11)
    head = f'<FixedPage xmlns="{fx.XPS_NS}" Width="816" Height="1056">\n'.encode()
    chunks, size, count = [head], 0, 0
    while size < FITTING_MIB * MiB:
        lines = b"".join(b'<Path Stroke="#FF00FF00" Data="M %d,%d L %d,%d %d,%d Z"/>\n' %
                         tuple(rng.randrange(100000) for _ in range(6)) for _ in range(1000))
        chunks.append(lines)
        size += len(lines)
        count += 1000
    FITTING_COLOURS[:] = [count]
    item = streamed_item("Documents/1/Pages/1.fpage", chunks + [b"</FixedPage>\n"])
    write_zip(src, frame_items(["Pages/1.fpage"]) + [item])


def page_converted(folder, out):
    import zipfile
    label = f"{os.path.basename(folder)}: "
    if check(os.path.exists(out), label + "the page is printed"):
        with zipfile.ZipFile(out) as z:
            page = z.read("Documents/1/Pages/1.fpage")
        converted = page.count(b'Stroke="ContextColor ')
        check(b"#FF00FF00" not in page and converted == FITTING_COLOURS[0],
              label + f"every colour is converted ({converted} of {FITTING_COLOURS[0]})")


# 14. Failures that name the part and say what is wrong with it.
def make_broken_page(folder, src):
    items = frame_items(["Pages/1.fpage"]) + [Item("Documents/1/Pages/1.fpage", page('<Path Data="M 0,0 L 1,1"></Canvas>'))]
    write_zip(src, items)


def make_canvas_root(folder, src):
    markup = f'<Canvas xmlns="{fx.XPS_NS}"><Path Data="M 0,0 L 1,1"/></Canvas>'.encode()
    items = frame_items(["Pages/1.fpage"]) + [Item("Documents/1/Pages/1.fpage", markup)]
    write_zip(src, items)


def make_broken_ticket(folder, src):
    ticket = f'<psf:PrintTicket xmlns:psf="{fx.PSF}" version="1"><psf:Feature name="psk:JobCopies">'.encode()
    items = frame_items(["Pages/1.fpage"], seq_ticket=ticket) + [Item("Documents/1/Pages/1.fpage", page())]
    write_zip(src, items)


def make_document_twice(folder, src):
    items = frame_items(["Pages/1.fpage"], documents=["/Documents/1/FixedDocument.fdoc"] * 2)
    items.append(Item("Documents/1/Pages/1.fpage", page()))
    write_zip(src, items)


def make_method_12(folder, src):
    markup = page()
    items = frame_items(["Pages/1.fpage"]) + [Item("Documents/1/Pages/1.fpage", markup, method=12, stored=bz2_of(markup))]
    write_zip(src, items)


def bz2_of(data):
    import bz2
    return bz2.compress(data)


def make_pdf(folder, src):
    with open(src, "wb") as f:
        f.write(b"%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n")


# 3, 4. Tickets: what a ticket costs is bounded by refusing tickets above 1 MiB before any filter
# parses one; a ticket at the bound, and an element of many attributes, go through the driver's
# chain in time and memory linear in their size.
PSK = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"


def ticket_bytes(features=0, attributes=0):
    extra = "".join(f' a{i}="v"' for i in range(attributes))
    body = "".join(f'<psf:Feature name="ns0000:JobHostile{i}"><psf:Option name="ns0000:Option{i}"/></psf:Feature>'
                   for i in range(features))
    return (f'<?xml version="1.0" encoding="UTF-8"?><psf:PrintTicket xmlns:psf="{fx.PSF}" xmlns:psk="{PSK}" '
            f'xmlns:ns0000="http://schemas.example.com/hostile" version="1"{extra}>{body}</psf:PrintTicket>').encode()


def package_with_ticket(ticket):
    def make(folder, src):
        items = frame_items(["Pages/1.fpage"], seq_ticket=ticket) + [Item("Documents/1/Pages/1.fpage", page())]
        write_zip(src, items)
    return make


def plain_package(folder, src):
    write_zip(src, frame_items(["Pages/1.fpage"]) + [Item("Documents/1/Pages/1.fpage", page())])


def job_ticket_file(ticket):
    def path(folder):
        name = os.path.join(folder, "job.xml")
        with open(name, "wb") as f:
            f.write(ticket)
        return name
    return path


# 5, 6, 7. Overlay forms: manifests, paths and entries that would cost far more than the form
# admits to, and dictionaries that reach outside the form. Each job prints its pages without the
# form, at once.
DICT_T = "application/vnd.ms-package.xps-resourcedictionary+xml"
RD = "ZVForm_RD_1765800000_100_1.xml"


def form_header():
    h = bytearray(224)
    h[0:4] = b"QFM3"
    struct.pack_into("<HH", h, 4, 2, 224)
    struct.pack_into("<ii", h, 80, 2159, 2794)
    struct.pack_into("<HH", h, 88, 2, 1)
    return bytes(h)


def form_dictionary(content):
    return (f'<?xml version="1.0" encoding="utf-8"?><ResourceDictionary xmlns = "{fx.XPS_NS}" xmlns:x="{fx.KEY_NS}"> '
            f'<VisualBrush x:Key="ZVFormKey" Viewbox="0,0,816.000000,1056.000000" Viewport="0,0,816.000000,1056.000000" '
            f'ViewportUnits="Absolute" ViewboxUnits="Absolute" TileMode="None"> <VisualBrush.Visual> <Canvas>{content}'
            f'</Canvas></VisualBrush.Visual></VisualBrush></ResourceDictionary>').encode()


BAND = '<Path Data="M 0,0 L 816,0 L 816,120 L 0,120 Z" Fill="#FFFF00FF"/>'


def form_file(folder, items, name="form.QFM"):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(form_header() + zip_data(items))
    return path


def print_ticket_for(path):
    with open(os.path.join(BIN, "tickets", "form-print.xml"), encoding="utf-8") as f:
        text = f.read()
    return text.replace("/home/user/forms/letterhead.QFM", path).replace("zvdm:OddPage", "zvdm:AllPage")


def form_job(make_form):
    """A job of two pages printed over the form make_form(folder) leaves (its path)."""
    def make(folder, src):
        p = fx.Package()
        p.add_document()
        for _ in range(2):
            p.add_page(fx.page_markup('<Path Data="M 264,400 L 534,400 L 534,666 L 264,666 Z" Fill="#FF000000"/>'))
        p.write(src)
        ticket = os.path.join(folder, "job.xml")
        with open(ticket, "w", encoding="utf-8") as f:
            f.write(print_ticket_for(make_form(folder)))
        return ["--job-ticket", ticket]
    return make


def printed_without_form(folder, out):
    import zipfile
    if check(os.path.exists(out), f"{os.path.basename(folder)}: the pages are printed"):
        with zipfile.ZipFile(out) as z:
            names = z.namelist()
        check(not any(n.startswith("Resource/Form/") for n in names), f"{os.path.basename(folder)}: without the form ({names})")


def sound_form(folder):
    return form_file(folder, [Item(RD, form_dictionary(BAND)), Item("parts.txt", f"Count=1\r\n0={RD},3,{DICT_T}\r\n".encode())])


def printed_with_form(folder, out):
    import zipfile
    if check(os.path.exists(out), f"{os.path.basename(folder)}: the pages are printed"):
        with zipfile.ZipFile(out) as z:
            names = z.namelist()
        check(f"Resource/Form/{RD}" in names, f"{os.path.basename(folder)}: with the form ({names})")


def form_of_many_dictionary_lines(folder):
    lines = f"0={RD},3,{DICT_T}\r\n" * 100000
    manifest = (f"Count=100001\r\n" + lines).encode()
    return form_file(folder, [Item(RD, form_dictionary(BAND)), Item("parts.txt", manifest)])


def form_of_huge_manifest(folder):
    # 200 MiB of one line over and over: a few hundred KiB stored.
    line = f"1={RD},3,{DICT_T}\r\n".encode()
    block = line * (MiB // len(line))
    head = b"Count=2\r\n0=" + RD.encode() + b",3," + DICT_T.encode() + b"\r\n"
    manifest = streamed_item("parts.txt", [head] + [block] * 200)
    return form_file(folder, [Item(RD, form_dictionary(BAND)), manifest])


def form_of_inflating_entry(folder):
    # A dictionary entry of 250 MiB of blanks between its tags, stored in a few hundred KiB.
    head, tail = form_dictionary(BAND).split(b"</Canvas>")
    body = streamed_item(RD, [head] + [b" " * MiB] * 250 + [b"</Canvas>" + tail])
    return form_file(folder, [body, Item("parts.txt", f"Count=1\r\n0={RD},3,{DICT_T}\r\n".encode())])


def fifo_form(folder):
    path = os.path.join(folder, "pipe.QFM")
    os.mkfifo(path)
    return path


def relative_form(folder):
    form_file(folder, [Item(RD, form_dictionary(BAND)), Item("parts.txt", f"Count=1\r\n0={RD},3,{DICT_T}\r\n".encode())],
              name="relative.QFM")
    os.chdir(folder)  # the run's working folder holds the form under that relative name
    return "relative.QFM"


def form_reaching_outside(folder):
    image = ('<Path Data="M 0,0 L 816,0 L 816,120 L 0,120 Z"><Path.Fill><ImageBrush ImageSource="file:///etc/passwd" '
             'Viewbox="0,0,1,1" Viewport="0,0,816,120" ViewboxUnits="Absolute" ViewportUnits="Absolute"/></Path.Fill></Path>')
    return form_file(folder, [Item(RD, form_dictionary(image)), Item("parts.txt", f"Count=1\r\n0={RD},3,{DICT_T}\r\n".encode())])


def form_of_three_visuals(folder):
    body = (f'<ResourceDictionary xmlns="{fx.XPS_NS}" xmlns:x="{fx.KEY_NS}"><VisualBrush x:Key="ZVFormKey" Viewbox="0,0,816,1056" '
            f'Viewport="0,0,816,1056" ViewportUnits="Absolute" ViewboxUnits="Absolute"><VisualBrush.Visual><Canvas>{BAND}</Canvas>'
            f'<Canvas>{BAND}</Canvas><Canvas>{BAND}</Canvas></VisualBrush.Visual></VisualBrush></ResourceDictionary>').encode()
    return form_file(folder, [Item(RD, body), Item("parts.txt", f"Count=1\r\n0={RD},3,{DICT_T}\r\n".encode())])


CASES = [
    Case("overlapping-items", make_overlap, 1, words=["overlaps the data of the item", "compression bomb"],
         parts=["/Documents/1/Pages/"], mem_mb=200, seconds=10),
    Case("items-together-past-the-ratio", make_many_small_bombs, 1, words=["together inflate to 31457"],
         mem_mb=200, seconds=10),
    # Images are converted as their rows are decoded: a header that claims more than its data
    # holds fails where the data ends, a valid large image is converted in a band's memory, and
    # what must be decoded whole (an interlaced PNG, a tile of 4 GiB) is weighed first.
    Case("png-header-of-16384x16383", make_png_header, 1, parts=["/Resources/Images/big.png"],
         words=["the PNG image is damaged ("], config="qxvpipe-color.xml", job_ticket=icm_ticket, mem_mb=200, seconds=20),
    Case("tiled-tiff-of-60000x60000", make_tiff_tiled, 1, parts=["/Resources/Images/big.tif"],
         words=["the TIFF image is damaged ("], config="qxvpipe-color.xml", job_ticket=icm_ticket, mem_mb=200, seconds=20),
    Case("tiff-of-tiles-of-32768x32768", make_tiff_of_huge_tiles, 1, parts=["/Resources/Images/tiles.tif"],
         words=["60000 x 60000 pixels needs", "to be decoded whole, above the budget of 1024 MiB"], config="qxvpipe-color.xml",
         job_ticket=icm_ticket, mem_mb=200, seconds=20),
    Case("interlaced-png-header-of-20000x20000", make_png_interlaced_header, 1, parts=["/Resources/Images/interlaced.png"],
         words=["20000 x 20000 pixels needs", "to be decoded whole, above the budget of 1024 MiB"], config="qxvpipe-color.xml",
         job_ticket=icm_ticket, mem_mb=200, seconds=20),
    Case("valid-png-of-14000x14000", make_png_valid_large, 0, config="qxvpipe-color.xml", job_ticket=icm_ticket,
         check_output=converted_large_png, mem_mb=200, seconds=60),
    Case("damaged-png", make_png_damaged, 1, parts=["/Resources/Images/bad.png"], words=["the PNG image is damaged ("],
         config="qxvpipe-color.xml", job_ticket=icm_ticket, mem_mb=200, seconds=20),
    Case("page-of-300-MiB-to-be-rewritten", make_page_of_300_mib, 1, parts=["/Documents/1/Pages/1.fpage"],
         words=["MiB is above the bound of 256 MiB for a page a filter rewrites"], config="qxvpipe-color.xml",
         job_ticket=icm_ticket, mem_mb=200, seconds=10),
    Case("page-growing-past-the-bound", make_page_growing_past_the_bound, 1, parts=["/Documents/1/Pages/1.fpage"],
         words=["MiB when its colours are converted, above the bound of 256 MiB for a page a filter rewrites"],
         config="qxvpipe-color.xml", job_ticket=icm_ticket, mem_mb=200, seconds=10),
    Case("page-measured-that-fits", make_page_that_fits, 0, config="qxvpipe-color.xml", job_ticket=icm_ticket,
         check_output=page_converted, mem_mb=300, seconds=30),
    Case("malformed-page", make_broken_page, 1, parts=["/Documents/1/Pages/1.fpage"],
         words=["the markup is not well-formed (line"], config="qxvpipe-pattern.xml", job_ticket=ticket("pattern-fine.xml"),
         mem_mb=200, seconds=20),
    Case("page-whose-root-is-canvas", make_canvas_root, 1, parts=["/Documents/1/Pages/1.fpage"],
         words=["the root element is not a FixedPage (it is <Canvas>)"], config="qxvpipe-blank.xml",
         job_ticket=ticket("delete-blank.xml"), mem_mb=200, seconds=20),
    Case("malformed-package-ticket", make_broken_ticket, 1, parts=["/Metadata/Job_PT.xml"],
         words=["the PrintTicket is not well-formed (line"], mem_mb=200, seconds=20),
    Case("document-named-twice", make_document_twice, 1, parts=["/FixedDocumentSequence.fdseq"],
         words=["names the document \"/Documents/1/FixedDocument.fdoc\" twice"], mem_mb=200, seconds=10),
    Case("compression-method-12", make_method_12, 1, parts=["/Documents/1/Pages/1.fpage"],
         words=["compression method 12, which is not supported"], mem_mb=200, seconds=10),
    Case("pdf-given-as-input", make_pdf, 1, words=["not an XPS package: the file is a PDF document"], mem_mb=200, seconds=10),
    Case("package-ticket-above-the-bound", package_with_ticket(ticket_bytes(features=14000)), 1, parts=["/Metadata/Job_PT.xml"],
         words=["above the bound of 1024 KiB for a PrintTicket"], mem_mb=200, seconds=10),
    Case("job-ticket-above-the-bound", plain_package, 1, job_ticket=job_ticket_file(ticket_bytes(features=14000)),
         words=["the job's PrintTicket of", "above the bound of 1024 KiB"], mem_mb=200, seconds=10),
    Case("package-ticket-just-below-the-bound", package_with_ticket(ticket_bytes(features=10500)), 0, mem_mb=300, seconds=15),
    Case("ticket-element-of-16000-attributes", package_with_ticket(ticket_bytes(attributes=16000)), 0, mem_mb=200, seconds=10),
    # The sound form the hostile ones are made like prints.
    Case("form-that-is-sound", form_job(sound_form), 0, config="qxvpipe-formprint.xml", check_output=printed_with_form,
         mem_mb=200, seconds=10),
    Case("form-manifest-of-100000-dictionary-lines", form_job(form_of_many_dictionary_lines), 0, config="qxvpipe-formprint.xml",
         check_output=printed_without_form, mem_mb=200, seconds=10),
    Case("form-manifest-of-200-MiB", form_job(form_of_huge_manifest), 0, config="qxvpipe-formprint.xml",
         check_output=printed_without_form, mem_mb=200, seconds=10),
    Case("form-entry-inflating-to-250-MiB", form_job(form_of_inflating_entry), 0, config="qxvpipe-formprint.xml",
         check_output=printed_without_form, mem_mb=200, seconds=10),
    Case("form-path-naming-a-fifo", form_job(fifo_form), 0, config="qxvpipe-formprint.xml", check_output=printed_without_form,
         mem_mb=200, seconds=10),
    Case("form-path-relative", form_job(relative_form), 0, config="qxvpipe-formprint.xml", check_output=printed_without_form,
         mem_mb=200, seconds=10),
    Case("form-referencing-etc-passwd", form_job(form_reaching_outside), 0, config="qxvpipe-formprint.xml",
         check_output=printed_without_form, absent=["passwd"], mem_mb=200, seconds=10),
    Case("form-of-three-visuals", form_job(form_of_three_visuals), 0, config="qxvpipe-formprint.xml",
         check_output=printed_without_form, mem_mb=200, seconds=10),
]


# 12. What a killed run leaves: its partial output is removed by the next run writing the same
# output, and its spooler job is marked failed by the next process that looks at the jobs.
SLOW_CHAIN = ('<Filters><Filter name="slow" dll="QXVTSTSL.DLL" clsid="{BCF65E04-A036-498C-B8B0-F5EC5E9A1D82}"/></Filters>')


def slow_job(folder, pages):
    cfg = os.path.join(folder, "slow.xml")
    with open(cfg, "w") as f:
        f.write(SLOW_CHAIN)
    shutil.copy(os.path.join(BIN, "QXVTSTSL.so"), os.path.join(folder, "QXVTSTSL.so"))
    src = os.path.join(folder, "in.xps")
    p = fx.Package()
    p.add_document()
    for _ in range(pages):
        p.add_page(fx.page_markup('<Path Data="M 0,0 L 10,10" Fill="#FF000000"/>'))
    p.write(src)
    return cfg, src


def start_and_kill(args, folder, ready):
    proc = subprocess.Popen([os.path.join(BIN, "qxvpipe")] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30 * TIME_SCALE
    while not ready() and time.monotonic() < deadline and proc.poll() is None:
        time.sleep(0.05)
    time.sleep(0.3)
    killed = proc.poll() is None
    if killed:
        proc.send_signal(signal.SIGKILL)
    proc.wait()
    return killed


def test_killed_run_leaves_nothing_behind():
    folder = os.path.join(WORK, "killed-run")
    os.makedirs(folder)
    cfg, src = slow_job(folder, 400)
    out = os.path.join(folder, "out.xps")
    partials = lambda: [f for f in os.listdir(folder) if f.startswith("out.xps.partial-")]
    killed = start_and_kill(["--config", cfg, src, out], folder, lambda: bool(partials()))
    check(killed, "killed run: the run was killed while it wrote")
    check(len(partials()) == 1 and not os.path.exists(out), f"killed run: it left its partial output ({partials()})")
    # A partial file another live run holds is left alone.
    other = os.path.join(folder, "out.xps.partial-Keep01")
    with open(other, "wb") as f:
        f.write(b"PK")
    holder = subprocess.Popen(["flock", other, "sleep", "30"])
    time.sleep(0.3)
    small_cfg, small = slow_job(os.path.join(folder), 2)
    r = subprocess.run([os.path.join(BIN, "qxvpipe"), "--config", small_cfg, small, out], capture_output=True, text=True)
    holder.kill()
    holder.wait()
    check(r.returncode == 0 and os.path.exists(out), f"killed run: the next run writes the output ({r.stderr.strip()})")
    check(partials() == ["out.xps.partial-Keep01"], f"killed run: the next run removed the abandoned partial file only ({partials()})")


def test_killed_print_marks_its_job_failed():
    folder = os.path.join(WORK, "killed-print")
    os.makedirs(folder)
    drv = os.path.join(folder, "driver")
    os.makedirs(drv)
    open(os.path.join(drv, "QXVPSUIP.so"), "w").close()
    printer = "QXV Hostile"
    subprocess.run([os.path.join(BIN, "qxvadmin"), "add-printer", printer, "--driver-dir", drv, "--config-file", "QXVPSUIP.so",
                    "--file", os.path.join(folder, "port.prn")], check=True, capture_output=True)
    cfg, src = slow_job(folder, 400)

    def jobs():
        r = subprocess.run([os.path.join(BIN, "qxvadmin"), "jobs", printer], capture_output=True, text=True)
        return r.stdout
    # The listing itself runs in a process of its own, which looks at the jobs for the first time.
    spooling = lambda: "spooling" in jobs()
    killed = start_and_kill(["--config", cfg, "--printer", printer, src, os.path.join(folder, "out.xps")], folder, spooling)
    check(killed, "killed print: the run was killed while its job was spooling")
    listed = jobs()
    check("in.xps" in listed and "error" in listed and "spooling" not in listed,
          f"killed print: its job is marked failed ({listed.strip()})")


def main():
    for case in CASES:
        if ONLY and case.name not in ONLY:
            continue
        run_case(case)
    for test in (test_killed_run_leaves_nothing_behind, test_killed_print_marks_its_job_failed):
        if not ONLY or test.__name__ in ONLY:
            test()
    print(f"hostile inputs: {len(FAILURES)} failed")
    sys.exit(1 if FAILURES else 0)


if __name__ == "__main__":
    main()
