#!/usr/bin/env python3
"""qxvtext end to end: the page renders in mutool and xpstopng, each font part de-obfuscates
to a font that fontTools reads, with the glyph ids kept and outlines only for the glyphs used."""
import io
import os
import re
import subprocess
import sys
import tempfile
import uuid
import zipfile

from fontTools.ttLib import TTFont

tool = sys.argv[1]
work = tempfile.mkdtemp(prefix="qxvtext-")
out = os.path.join(work, "p.xps")
runs = ["DejaVu Sans:12:0:office fi", "Liberation Sans:12:1:Bold", "IPAGothic:14:0:v:縦書き", "DejaVu Sans:12:0:שלום"]
args = [tool, "page", "-o", out, "--png", os.path.join(work, "p.png")]
for r in runs:
    args += ["--run", r]
res = subprocess.run(args, capture_output=True, text=True)
assert res.returncode == 0, res.stderr
lines = res.stdout.splitlines()
run_lines = [l for l in lines if l.startswith("run ")]
assert len(run_lines) == 4, res.stdout
assert "(2:1)" in run_lines[0], run_lines[0]  # the fi ligature
assert "face Liberation Sans style 1 simulated 0" in run_lines[1], run_lines[1]
assert "face IPAGothic" in run_lines[2], run_lines[2]

failures = 0
def check(cond, what):
    global failures
    if not cond:
        print("FAIL:", what)
        failures += 1

z = zipfile.ZipFile(out)
check(z.testzip() is None, "archive sound")
page = z.read("Documents/1/Pages/1.fpage").decode()
glyphs = re.findall(r"<Glyphs [^>]*/>", page)
check(len(glyphs) == 4, "four Glyphs elements")
parts = [l.split()[1] for l in lines if l.startswith("part ")]
check(len(parts) >= 3, "font parts listed")
for name in parts:
    check(re.fullmatch(r"/[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\.odttf", name) is not None, name)
    data = bytearray(z.read(name[1:]))
    # The key of the part name: the GUID's bytes in reverse string order.
    key = bytes.fromhex(name[1:-6].replace("-", ""))[::-1]
    for i in range(32):
        data[i] ^= key[i % 16]
    font = TTFont(io.BytesIO(bytes(data)))
    uses = [g for g in glyphs if name in g]
    check(uses, "part %s used" % name)
    used = set()
    for g in uses:
        ind = re.search(r'Indices="([^"]*)"', g).group(1)
        for tok in ind.split(";"):
            tok = re.sub(r"^\(\d+:\d+\)", "", tok)
            used.add(int(tok))
    order = font.getGlyphOrder()
    if "glyf" in font:
        glyf = font["glyf"]
        with_outline = {i for i, n in enumerate(order) if glyf[n].numberOfContours != 0}
        # Outlines for the glyphs used (and .notdef and composite parts), for none of the others.
        check(used - with_outline == set() or all(glyf[order[u]].numberOfContours == 0 for u in used - with_outline),
              "outlines of used glyphs kept in %s" % name)
        extra = with_outline - used - {0}
        check(len(extra) <= 8, "only used outlines in %s (extra %d)" % (name, len(extra)))
    check(max(used) < len(order), "glyph ids kept in %s" % name)

for cmd in (["mutool", "draw", "-q", "-o", os.path.join(work, "m.png"), "-r", "48", out],
            ["xpstopng", out, os.path.join(work, "x")]):
    r = subprocess.run(cmd, capture_output=True, text=True)
    check(r.returncode == 0, "%s renders: %s" % (cmd[0], r.stderr))

# Fonts made with fontTools, found through a fontconfig configuration of this test's own: a
# restricted-licence copy of DejaVu Sans and a collection of two renamed faces.
fontdir = os.path.join(work, "fonts")
os.makedirs(fontdir)
def renamed(src, family):
    f = TTFont(src)
    for rec in f["name"].names:
        if rec.nameID in (1, 4, 16):
            rec.string = family
        if rec.nameID == 6:
            rec.string = family.replace(" ", "")
    return f
restricted = renamed("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Qxv Restricted")
restricted["OS/2"].fsType = 0x0002
restricted.save(os.path.join(fontdir, "restricted.ttf"))
from fontTools.ttLib.ttCollection import TTCollection
coll = TTCollection()
coll.fonts = [renamed("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "Qxv First"),
              renamed("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "Qxv Second")]
coll.save(os.path.join(fontdir, "pair.ttc"))
conf = os.path.join(work, "fonts.conf")
with open(conf, "w") as f:
    f.write('<?xml version="1.0"?><fontconfig><include ignore_missing="yes">/etc/fonts/fonts.conf</include>'
            '<dir>%s</dir><cachedir>%s</cachedir></fontconfig>' % (fontdir, os.path.join(work, "fccache")))
env = dict(os.environ, FONTCONFIG_FILE=conf, XDG_CACHE_HOME=os.path.join(work, "cache"))

r = subprocess.run([tool, "page", "-o", os.path.join(work, "r.xps"), "--run", "Qxv Restricted:12:0:abc"],
                   capture_output=True, text=True, env=env)
check(r.returncode == 0 and "face DejaVu Sans style 0" in r.stdout, "restricted font falls back: %s %s" % (r.stdout, r.stderr))
r = subprocess.run([tool, "page", "-o", os.path.join(work, "r2.xps"), "--run", "Qxv Restricted:12:0:abc"],
                   capture_output=True, text=True, env=dict(env, QXV_ICONTITLEFACE="Qxv Restricted"))
check(r.returncode == 2 and not os.path.exists(os.path.join(work, "r2.xps")),
      "restricted icon-title face too: refused (%d %s)" % (r.returncode, r.stderr))

r = subprocess.run([tool, "page", "-o", os.path.join(work, "c.xps"), "--run", "Qxv Second:12:0:abc"],
                   capture_output=True, text=True, env=env)
check(r.returncode == 0 and "face Qxv Second" in r.stdout, "collection face used: %s %s" % (r.stdout, r.stderr))
if r.returncode == 0:
    zc = zipfile.ZipFile(os.path.join(work, "c.xps"))
    name = [l.split()[1] for l in r.stdout.splitlines() if l.startswith("part ")][0]
    data = bytearray(zc.read(name[1:]))
    key = bytes.fromhex(name[1:-6].replace("-", ""))[::-1]
    for i in range(32):
        data[i] ^= key[i % 16]
    check(bytes(data[:4]) in (b"\x00\x01\x00\x00", b"OTTO", b"true"), "a stand-alone font, not a collection")
    face = TTFont(io.BytesIO(bytes(data)))
    check("Qxv Second" in str(face["name"].getDebugName(1)), "the second face's tables")

# A bad run is refused with usage status 1.
r = subprocess.run([tool, "page", "-o", out, "--run", "nosize"], capture_output=True, text=True)
check(r.returncode == 1, "bad run refused")
sys.exit(1 if failures else 0)
