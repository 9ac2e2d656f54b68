"""Driving qxvpipe from the filters' test scripts: the job run, the output's pages in document
order, xmllint over markup, both renderers (mutool, xpstopng) and a small PNG reader of its own
for the pixels they draw."""
import os
import re
import struct
import subprocess
import zipfile
import zlib


def run_qxvpipe(bin_dir, config, source, out, printer="QXV Demo", job_ticket=None):
    """Runs the chain of the configuration over the package; the old output goes first. Answers
    the finished process (its output captured as text)."""
    if os.path.exists(out):
        os.remove(out)
    args = [os.path.join(bin_dir, "qxvpipe"), "--config", config, "--printer", printer]
    if job_ticket:
        args += ["--job-ticket", job_ticket]
    return subprocess.run(args + [source, out], capture_output=True, text=True)


def well_formed(data):
    """(ok, xmllint's complaint) for a piece of markup (bytes or text)."""
    if isinstance(data, str):
        data = data.encode()
    r = subprocess.run(["xmllint", "--noout", "-"], input=data, capture_output=True)
    return r.returncode == 0, r.stderr.decode(errors="replace")[:200]


def page_parts(xps):
    """The page parts of the package in document order, as (document number, part name)."""
    with zipfile.ZipFile(xps) as z:
        seq = next(n for n in z.namelist() if n.endswith(".fdseq"))
        pages = []
        for d, doc in enumerate(re.findall(r'Source="/?([^"]+)"', z.read(seq).decode()), 1):
            base = doc.rsplit("/", 1)[0]
            for src in re.findall(r'Source="([^"]+)"', z.read(doc).decode()):
                pages.append((d, src.lstrip("/") if src.startswith("/") else base + "/" + src))
        return pages


def render(xps, work, prefix, dpi):
    """Both renderers over the package at the resolution, their PNGs named <prefix>-mu-<n>.png and
    <prefix>-gx-<n>.png in work (older ones of the prefix removed first). Answers (ok, what the
    renderers said, {"mu": [paths], "gx": [paths]}), the paths in page order."""
    for f in os.listdir(work):
        if f.startswith(prefix + "-mu-") or f.startswith(prefix + "-gx-"):
            os.remove(os.path.join(work, f))
    mu = subprocess.run(["mutool", "draw", "-q", "-r", str(dpi), "-o", os.path.join(work, prefix + "-mu-%d.png"), xps],
                        capture_output=True, text=True)
    gx = subprocess.run(["xpstopng", "-r", str(dpi), xps, os.path.join(work, prefix + "-gx")], capture_output=True, text=True)
    pngs = {}
    for tag in ("mu", "gx"):
        files = [f for f in os.listdir(work) if f.startswith(prefix + "-" + tag + "-") and f.endswith(".png")]
        files.sort(key=lambda f: int(re.findall(r"(\d+)\.png$", f)[0]))
        pngs[tag] = [os.path.join(work, f) for f in files]
    return mu.returncode == 0 and gx.returncode == 0, mu.stderr + gx.stderr, pngs


def png_pixels(path):
    """Decodes a non-interlaced 8-bit grey, grey-alpha, RGB or RGBA PNG: (width, height, rows of
    (r, g, b)); grey pixels give three equal values."""
    data = open(path, "rb").read()
    pos, idat, width, height, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and body[12] == 0, path
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if channels >= 3:
            rows.append([(line[x * channels], line[x * channels + 1], line[x * channels + 2]) for x in range(width)])
        else:
            rows.append([(line[x * channels],) * 3 for x in range(width)])
    return width, height, rows


def luminance_rows(path):
    """The rows of a PNG as grey levels (the mean of red, green and blue)."""
    return [[(r + g + b) // 3 for r, g, b in row] for row in png_pixels(path)[2]]
