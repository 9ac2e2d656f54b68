#!/usr/bin/env python3
"""The colour management filter run by qxvpipe over packages laid out by the tests' own writer
(xpsfixture.py) with images made by Ghostscript (JPEG, TIFF) and a small PNG writer of this file
(with and without alpha, with an embedded profile): every colour against transicc, every image
decoded by JxrDecApp and compared with transicc, each page's parts checked in the package
(zipfile, unzip -t, xmllint); the jobs that pass unchanged and the hostile profile names."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tests"))
import xpsfixture as fx  # noqa: E402

BIN = sys.argv[1]
ROOT = os.environ["QXV_ROOT"]
WORK = tempfile.mkdtemp(prefix="qxv-color-")
COLOR_DIR = os.path.join(ROOT, "C", "Windows", "System32", "spool", "drivers", "color")
CFG = os.path.join(BIN, "qxvpipe-color.xml")
GS_ICC = "/usr/share/color/icc/ghostscript"
PRINTER_ICC = os.path.join(GS_ICC, "default_cmyk.icc")   # the printer's profile: not one of ours
SOURCE_RGB = os.path.join(GS_ICC, "ps_rgb.icc")           # a context-colour and image profile
SRGB = os.path.join(BIN, "sRGB Color Space Profile.icm")
T_ICC = "application/vnd.ms-color.iccprofile"
T_PHOTO = "image/vnd.ms-photo"
FAILURES = []
X = "{%s}" % fx.XPS_NS
NUMBER = r"-?\d+\.\d{6}"
CONTEXT = re.compile(r"^ContextColor (\S+) (%s(?:,%s){4})$" % (NUMBER, NUMBER))


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


# --- images ------------------------------------------------------------------------------------

def png(width, height, pixels, alpha=False, icc=None):
    """A PNG of 8-bit RGB or RGBA pixels (rows of tuples), with an iCCP chunk when icc is given."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0))
    if icc:
        out += chunk(b"iCCP", b"source\0\0" + zlib.compress(icc))
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def gs_image(device, size, paint, suffix):
    path = os.path.join(WORK, f"gs-{device}-{len(os.listdir(WORK))}{suffix}")
    w, h = size
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=" + device, "-r72", f"-g{w}x{h}", "-sOutputFile=" + path,
                    "-c", f"<< /PageSize [{w} {h}] >> setpagedevice {paint} showpage"], check=True)
    return open(path, "rb").read()


def transicc(src, dst, values, intent=0):
    """The inks (0..1) transicc gives for values in the source space (0..255 for RGB, 0..100 for CMYK)."""
    r = subprocess.run(["transicc", "-n", f"-t{intent}", "-i" + src, "-o" + dst], input=" ".join(str(v) for v in values) + "\n",
                       capture_output=True, text=True)
    return [float(v) / 100 for v in r.stdout.split()]


def decode_wdp(data, name, code):
    """JxrDecApp's TIFF of an HD Photo: (width, height, samples per pixel, pixel bytes)."""
    src = os.path.join(WORK, name + ".wdp")
    out = os.path.join(WORK, name + ".tif")
    open(src, "wb").write(data)
    r = subprocess.run(["JxrDecApp", "-i", src, "-o", out, "-c", str(code)], capture_output=True, text=True)
    if r.returncode != 0 or not os.path.exists(out):
        return None
    d = open(out, "rb").read()
    e = "<" if d[:2] == b"II" else ">"
    off = struct.unpack(e + "I", d[4:8])[0]
    tags = {}
    for i in range(struct.unpack(e + "H", d[off:off + 2])[0]):
        tag, typ, count, value = struct.unpack(e + "HHII", d[off + 2 + 12 * i: off + 14 + 12 * i])
        if typ == 3 and count == 1:
            value = struct.unpack(e + "H", d[off + 10 + 12 * i: off + 12 + 12 * i])[0]
        tags[tag] = (count, value)
    count, strips = tags[273]
    first = strips if count == 1 else struct.unpack(e + "I", d[strips:strips + 4])[0]
    w, h, spp = tags[256][1], tags[257][1], tags[277][1]
    return w, h, spp, d[first:first + w * h * spp]


# --- running -----------------------------------------------------------------------------------

def job_ticket(matching="ICM", method="Host", target="Pictures", profile="printer.icc", p="zvdm"):
    body = ""
    if target is not None:
        body += fx.feature(f"{p}:JobZVdmPrintQualityICMTarget", f"{p}:{target}")
    if profile is not None:
        body += (f'<psf:Feature name="{p}:JobZVdmPrintQualityICMProfileName"><psf:Option><psf:ScoredProperty name="{p}:Ref">'
                 f'<psf:ParameterRef name="{p}:JobZVdmPrintQualityICMProfileNameRef"/></psf:ScoredProperty></psf:Option></psf:Feature>'
                 f'<psf:ParameterInit name="{p}:JobZVdmPrintQualityICMProfileNameRef"><psf:Value xsi:type="xsd:string">{profile}'
                 f'</psf:Value></psf:ParameterInit>')
    if matching is not None:
        body += fx.feature(f"{p}:JobZVdmPrintQualityColormatchingType", f"{p}:{matching}")
    if method is not None:
        body += fx.feature(f"{p}:JobZVdmPrintQualityICMMethod", f"{p}:{method}")
    return fx.ticket(body, {p: fx.ZVDM})


def run(package, name, ticket, expect_ok=True):
    src = os.path.join(WORK, name + "-in.xps")
    out = os.path.join(WORK, name + "-out.xps")
    package.write(src)
    jt = os.path.join(WORK, name + "-job.xml")
    open(jt, "w", encoding="utf-8").write(ticket)
    r = subprocess.run([os.path.join(BIN, "qxvpipe"), "--config", CFG, "--printer", "QXV Colour", "--job-ticket", jt, src, out],
                       capture_output=True, text=True)
    check("Sanitizer" not in r.stderr and "runtime error" not in r.stderr, f"{name}: no sanitizer report ({r.stderr[-400:]})")
    if expect_ok:
        check(r.returncode == 0, f"{name}: qxvpipe succeeds ({r.stderr.strip()[-400:]})")
        if r.returncode == 0:
            check(subprocess.run(["unzip", "-tq", out], capture_output=True).returncode == 0, f"{name}: unzip -t")
            with zipfile.ZipFile(out) as z:
                for n in z.namelist():
                    if n.endswith((".fpage", ".dict", ".fdoc", ".fdseq", ".rels", ".xml")):
                        lint = subprocess.run(["xmllint", "--noout", "-"], input=z.read(n), capture_output=True)
                        check(lint.returncode == 0, f"{name}: {n} well-formed")
    else:
        check(r.returncode == 1 and not os.path.exists(out), f"{name}: the job fails and writes nothing ({r.stderr.strip()[-300:]})")
    return src, out, r


class ContentTypes(dict):
    """Part name (lower case) to content type: the Override, else the Default of its extension."""
    def __init__(self, overrides, defaults):
        super().__init__(overrides)
        self.defaults = defaults

    def get(self, name, default=None):
        if name in self:
            return self[name]
        return self.defaults.get(name.rsplit(".", 1)[-1], default)


def content_types(path):
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read("[Content_Types].xml"))
    return ContentTypes({o.get("PartName").lower(): o.get("ContentType") for o in root if o.get("PartName")},
                        {o.get("Extension").lower(): o.get("ContentType") for o in root if o.get("Extension")})


def references(markup):
    """Every part a markup names: image sources, dictionary sources, context-colour profiles."""
    out = []
    for el in ET.fromstring(markup).iter():
        for a, v in el.attrib.items():
            if a == "ImageSource" or (a == "Source" and el.tag == X + "ResourceDictionary"):
                out.append(v)
            elif a in ("Fill", "Stroke", "Color") and v.startswith("ContextColor"):
                out.append(v.split()[1])
    return out


def colour_values(markup):
    return [(el.tag.replace(X, ""), a, v) for el in ET.fromstring(markup).iter() for a, v in el.attrib.items()
            if a in ("Fill", "Stroke", "Color")]


def page_parts(out, page):
    """The page's required resources (absolute names) and its markup."""
    rels = [t for kind, t in fx.part_rels(out, page) if kind == fx.R_RESOURCE]
    with zipfile.ZipFile(out) as z:
        return rels, z.read(page.lstrip("/"))


def check_page_holds_references(out, name, page):
    """Every part the page's markup (and the dictionaries it names) references is in the package
    and among the page's own resources."""
    rels, markup = page_parts(out, page)
    have = {n.lower() for n in zipfile.ZipFile(out).namelist()}
    held = {r.lower() for r in rels}
    refs = references(markup)
    for ref in list(refs):
        if ref.endswith(".dict"):
            refs += references(zipfile.ZipFile(out).read(ref.lstrip("/")))
    for ref in refs:
        if ref.startswith("{"):
            continue
        check(ref.lstrip("/").lower() in have, f"{name}: {page} names {ref}, which the package holds")
        check(ref.lower() in held, f"{name}: {page} holds {ref} among its resources ({rels})")
    return rels, markup


def inks(value):
    m = CONTEXT.match(value)
    return (m.group(1), [float(v) for v in m.group(2).split(",")]) if m else (None, None)


def close(a, b, tol):
    return len(a) == len(b) and all(abs(x - y) <= tol for x, y in zip(a, b))


# --- the main job ------------------------------------------------------------------------------

RED_PIXELS = [[(255, 0, 0), (0, 0, 255), (255, 255, 255)], [(0, 255, 0), (128, 128, 128), (0, 0, 0)]]


def main_package():
    p = fx.Package()
    p.add_document()
    rgb_icc = open(SOURCE_RGB, "rb").read()
    p.add_part("/Resources/Profiles/rgb.icc", T_ICC, rgb_icc)
    p.add_part("/Resources/Images/photo.png", "image/png", png(3, 2, RED_PIXELS))
    p.add_part("/Resources/Images/photo.jpg", "image/jpeg",
               gs_image("jpeg", (6, 4), "1 0 0 setrgbcolor 0 0 6 4 rectfill", ".jpg"))
    p.add_part("/Resources/Images/green.tif", "image/tiff",
               gs_image("tiff24nc", (5, 3), "0 1 0 setrgbcolor 0 0 5 3 rectfill", ".tif"))
    p.add_part("/Resources/Images/alpha.png", "image/png",
               png(2, 2, [[(255, 0, 0, 255), (0, 0, 255, 128)], [(0, 255, 0, 0), (10, 20, 30, 64)]], alpha=True))
    p.add_part("/Resources/Images/tagged.png", "image/png", png(2, 1, [[(255, 0, 0), (0, 0, 255)]], icc=rgb_icc))
    # A part named as a converted photo would be: held by page 3, not referenced by it.
    p.add_part("/Resources/Images/photo_out.wdp", T_PHOTO, b"held but not drawn")
    p.add_part("/Resources/shared.dict", fx.T_DICT, fx.dictionary(
        '<SolidColorBrush x:Key="blue" Color="#0000FF"/>'
        '<ImageBrush x:Key="tile" ImageSource="Images/green.tif" Viewbox="0,0,5,3" ViewboxUnits="Absolute" '
        'Viewport="0,0,50,30" ViewportUnits="Absolute"/>'))

    def brush(src, extra=""):
        return (f'<Path Data="M 0,0 L 60,0 L 60,40 Z"{extra}><Path.Fill><ImageBrush ImageSource="{src}" Viewbox="0,0,3,2" '
                'ViewboxUnits="Absolute" Viewport="0,0,60,40" ViewportUnits="Absolute"/></Path.Fill></Path>')

    page1 = fx.page_markup(
        '<Path Fill="#FF0000" Data="M 0,0 L 10,10 Z"/>'
        '<Path Fill="  #80FF0000 " Data="M 0,0 L 10,10 Z"/>'
        '<Path Fill="sc#1,1,0,0" Data="M 0,0 L 10,10 Z"/>'
        '<Path Fill="sc#0.5, 1,,0, 0" Data="M 0,0 L 10,10 Z"/>'
        '<Path Fill="sc#1,0.5,0.25" Data="M 0,0 L 10,10 Z"/>'
        '<Path Stroke="ContextColor ../../../Resources/Profiles/rgb.icc 1,0.2,0.4,0.6" Data="M 0,0 L 10,10"/>'
        '<Path Fill="{StaticResource local}" Data="M 0,0 L 10,10 Z" x:Name="a&amp;b"/>'
        '<Canvas><Canvas/></Canvas>'
        + brush("../../../Resources/Images/photo.png")
        + brush("{ColorConvertedBitmap /Resources/Images/photo.jpg /Resources/Profiles/rgb.icc}")
        + brush("/Resources/Images/photo.jpg"),
        resources='<ResourceDictionary><SolidColorBrush x:Key="local" Color="#00FF00"/></ResourceDictionary>')
    p.add_page(page1, resources=["/Resources/Profiles/rgb.icc", "/Resources/Images/photo.png", "/Resources/Images/photo.jpg"])
    page2 = fx.page_markup('<Path Fill="{StaticResource blue}" Data="M 0,0 L 10,10 Z"/>',
                           resources='<ResourceDictionary Source="/Resources/shared.dict"/>')
    p.add_page(page2, resources=["/Resources/shared.dict", "/Resources/Images/green.tif"])
    page3 = fx.page_markup('<Path Fill="{StaticResource tile}" Data="M 0,0 L 10,10 Z"/>' + brush("/Resources/Images/photo.png"),
                           resources='<ResourceDictionary Source="../../../Resources/shared.dict"/>')
    p.add_page(page3, resources=["/Resources/shared.dict", "/Resources/Images/green.tif", "/Resources/Images/photo.png",
                                 "/Resources/Images/photo_out.wdp"])
    page4 = fx.page_markup(brush("{ColorConvertedBitmap /Resources/Images/tagged.png /Resources/Profiles/rgb.icc}")
                           + brush("/Resources/Images/alpha.png"))
    p.add_page(page4, resources=["/Resources/Images/tagged.png", "/Resources/Profiles/rgb.icc", "/Resources/Images/alpha.png"])
    return p


def test_main_job():
    _, out, r = run(main_package(), "main", job_ticket())
    if r.returncode != 0:
        return
    printer = os.path.join(COLOR_DIR, "printer.icc")
    types = content_types(out)
    check(types.get("/printer_out.icc") == T_ICC or "printer_out.icc" in zipfile.ZipFile(out).namelist(), "main: the printer profile part")
    check(zipfile.ZipFile(out).read("printer_out.icc") == open(PRINTER_ICC, "rb").read(), "main: the printer profile copied whole")
    pages = [f"/Documents/1/Pages/{n}.fpage" for n in range(1, 5)]
    marks = {}
    for page in pages:
        rels, markup = check_page_holds_references(out, "main", page)
        marks[page] = (rels, markup)
        text = markup.decode("utf-8")
        check("ColorConvertedBitmap" not in text and 'Fill="#' not in text and "sc#" not in text, f"main: {page} has no source colours")
        for el, attr, value in colour_values(markup):
            if value.startswith("{StaticResource"):
                continue
            part, v = inks(value)
            check(part == "/printer_out.icc", f"main: {page} {el} {attr}={value!r} is a context colour of the printer profile")

    # Page 1: colours against transicc (perceptual for Pictures).
    rels1, m1 = marks[pages[0]]
    values = [v for el, a, v in colour_values(m1) if el == "Path"]
    red = transicc(SRGB, printer, [255, 0, 0], 0)
    got = [inks(v)[1] for v in values]
    check(got[0] and got[0][0] == 1.0 and close(got[0][1:], red, 1 / 255 + 1e-6), f"main: #FF0000 -> {got[0]} want 1.0 {red}")
    check(got[1] and abs(got[1][0] - 0.501961) < 1e-6 and close(got[1][1:], red, 1 / 255 + 1e-6), f"main: #80FF0000 -> {got[1]}")
    check(got[2] and got[2][0] == 1.0 and close(got[2][1:], red, 2 / 255), f"main: sc#1,1,0,0 like #FF0000 {got[2]}")
    check(got[3] and got[3][0] == 0.5 and close(got[3][1:], red, 2 / 255), f"main: sc#0.5, 1,,0, 0 -> {got[3]}")
    check(got[4] is not None and got[4][0] == 1.0, f"main: sc#1,0.5,0.25 converts {got[4]}")
    ctx = transicc(SOURCE_RGB, printer, [0.2 * 255, 0.4 * 255, 0.6 * 255], 0)
    check(got[5] and got[5][0] == 1.0 and close(got[5][1:], ctx, 1.5 / 255), f"main: context colour -> {got[5]} want {ctx}")
    check(values[6] == "{StaticResource local}", "main: a static resource reference stays")
    green = transicc(SRGB, printer, [0, 255, 0], 0)
    local = [v for el, a, v in colour_values(m1) if el == "SolidColorBrush"]
    check(local and close(inks(local[0])[1][1:], green, 1 / 255 + 1e-6), f"main: the brush the reference names converts ({local})")
    text1 = m1.decode()
    check('x:Name="a&amp;b"' in text1 and "<Canvas><Canvas/></Canvas>" in text1, "main: escaping and empty elements kept")
    # The two JPEG conversions (plain and with the package profile) are two parts of two names.
    images = [v for el in ET.fromstring(m1).iter() for a, v in el.attrib.items() if a == "ImageSource"]
    check(images == ["/Resources/Images/photo_out.wdp", "/Resources/Images/photo_out_2.wdp", "/Resources/Images/photo_out_3.wdp"]
          or len(set(images)) == 3, f"main: page 1 images {images}")
    check(len(set(images)) == 3, f"main: three image conversions, three names {images}")
    for img in images:
        check(types.get(img.lower()) == T_PHOTO, f"main: {img} typed {T_PHOTO} ({types.get(img.lower())})")
    held1 = {r.lower() for r in rels1}
    for gone in ("/Resources/Profiles/rgb.icc", "/Resources/Images/photo.png", "/Resources/Images/photo.jpg"):
        check(gone.lower() not in held1, f"main: page 1 no longer holds {gone}")

    # The PNG, decoded again: red, blue, white ... against transicc.
    decoded = decode_wdp(zipfile.ZipFile(out).read(images[0].lstrip("/")), "photo", 17)
    check(decoded is not None and decoded[:3] == (3, 2, 4), f"main: photo decodes as 3x2 CMYK {decoded and decoded[:3]}")
    if decoded:
        px = decoded[3]
        for i, rgb in enumerate([(255, 0, 0), (0, 0, 255), (255, 255, 255), (0, 255, 0), (128, 128, 128), (0, 0, 0)]):
            want = [round(v * 255) for v in transicc(SRGB, printer, list(rgb), 0)]
            check(close(list(px[4 * i:4 * i + 4]), want, 2), f"main: photo pixel {i} {list(px[4 * i:4 * i + 4])} want {want}")
    # The JPEG converted with the package's profile: its red follows that profile.
    jpg = decode_wdp(zipfile.ZipFile(out).read(images[1].lstrip("/")), "photo-rgbicc", 17)
    if jpg:
        want = [v * 255 for v in transicc(SOURCE_RGB, printer, [255, 0, 0], 0)]
        check(close(list(jpg[3][:4]), want, 6), f"main: JPEG with its profile {list(jpg[3][:4])} want {want}")
    else:
        check(False, "main: the JPEG with its profile decodes")

    # Pages 2 and 3 share the dictionary: rewritten once, attached with its image and the printer
    # profile to both pages; the old dictionary leaves both.
    rels2, m2 = marks[pages[1]]
    rels3, m3 = marks[pages[2]]
    for n, rels in ((2, rels2), (3, rels3)):
        low = {x.lower() for x in rels}
        check("/resources/shared.dict_01.dict" in low and "/resources/shared.dict" not in low, f"main: page {n} dictionaries {rels}")
        check("/resources/images/green_out.wdp" in low and "/printer_out.icc" in low and "/resources/images/green.tif" not in low,
              f"main: page {n} holds the dictionary's image and the profile {rels}")
    dictionary = zipfile.ZipFile(out).read("Resources/shared.dict_01.dict")
    dvals = colour_values(dictionary)
    blue = transicc(SRGB, printer, [0, 0, 255], 0)
    check(len(dvals) == 1 and close(inks(dvals[0][2])[1][1:], blue, 1 / 255 + 1e-6), f"main: dictionary colour {dvals}")
    check(b'ImageSource="/Resources/Images/green_out.wdp"' in dictionary, "main: dictionary image renamed")
    tif = decode_wdp(zipfile.ZipFile(out).read("Resources/Images/green_out.wdp"), "green", 17)
    check(tif is not None and tif[:3] == (5, 3, 4) and close(list(tif[3][:4]), [round(v * 255) for v in green], 2),
          f"main: the TIFF converted {tif and (tif[:3], list(tif[3][:4]))}")
    # Page 3 already holds a part named photo_out.wdp, the name the photo got on page 1: it keeps
    # its own part and gets the photo converted under a free name.
    low3 = {x.lower() for x in rels3}
    img3 = [v for el in ET.fromstring(m3).iter() for a, v in el.attrib.items() if a == "ImageSource"]
    check(len(img3) == 1 and img3[0] not in images and img3[0].lower() in low3, f"main: page 3's photo {img3} (page 1: {images})")
    check("/resources/images/photo_out.wdp" in low3, f"main: page 3 keeps the part it held ({rels3})")
    check(sum(1 for n in zipfile.ZipFile(out).namelist() if n.lower() == "resources/images/photo_out.wdp") == 1, "main: one part per name")

    # Page 4: the embedded profile wins over the named one; alpha survives as 40bppCMYKAlpha.
    rels4, m4 = marks[pages[3]]
    img4 = [v for el in ET.fromstring(m4).iter() for a, v in el.attrib.items() if a == "ImageSource"]
    check(img4 == ["/Resources/Images/tagged_out.wdp", "/Resources/Images/alpha_out.wdp"], f"main: page 4 images {img4}")
    check("/resources/profiles/rgb.icc" not in {x.lower() for x in rels4}, "main: page 4 drops the named profile")
    tagged = decode_wdp(zipfile.ZipFile(out).read("Resources/Images/tagged_out.wdp"), "tagged", 17)
    if tagged:
        want = [v * 255 for v in transicc(SOURCE_RGB, printer, [255, 0, 0], 0)]
        check(close(list(tagged[3][:4]), want, 2), f"main: embedded profile used {list(tagged[3][:4])} want {want}")
    else:
        check(False, "main: the tagged PNG decodes")
    alpha = decode_wdp(zipfile.ZipFile(out).read("Resources/Images/alpha_out.wdp"), "alpha", 32)
    check(alpha is not None and alpha[:3] == (2, 2, 5) and [alpha[3][5 * i + 4] for i in range(4)] == [255, 128, 0, 64],
          f"main: 40bppCMYKAlpha with the source alpha {alpha and (alpha[:3], list(alpha[3]))}")


def test_kept_image():
    """An RGB image named with a CMYK profile cannot be translated: it stays with its profile."""
    p = fx.Package()
    p.add_document()
    p.add_part("/Resources/Profiles/cmyk.icc", T_ICC, open(PRINTER_ICC, "rb").read())
    p.add_part("/Resources/Images/k.png", "image/png", png(2, 1, [[(255, 0, 0), (0, 0, 255)]]))
    body = ('<Path Data="M 0,0 L 10,10 Z"><Path.Fill><ImageBrush ImageSource="{ColorConvertedBitmap /Resources/Images/k.png '
            '/Resources/Profiles/cmyk.icc}" Viewbox="0,0,2,1" ViewboxUnits="Absolute" Viewport="0,0,20,10" ViewportUnits="Absolute"/>'
            '</Path.Fill></Path><Path Fill="ContextColor /Resources/Profiles/cmyk.icc 1,0,0,0,1" Data="M 0,0 L 10,10 Z"/>')
    p.add_page(fx.page_markup(body), resources=["/Resources/Profiles/cmyk.icc", "/Resources/Images/k.png"])
    _, out, r = run(p, "kept", job_ticket())
    if r.returncode != 0:
        return
    rels, markup = check_page_holds_references(out, "kept", "/Documents/1/Pages/1.fpage")
    check(b"{ColorConvertedBitmap /Resources/Images/k.png /Resources/Profiles/cmyk.icc}" in markup, "kept: the value stays")
    low = {x.lower() for x in rels}
    check("/resources/images/k.png" in low and "/resources/profiles/cmyk.icc" in low,
          f"kept: the image and the profile it names stay although the context colour used the profile too ({rels})")
    black = transicc(PRINTER_ICC, os.path.join(COLOR_DIR, "printer.icc"), [0, 0, 0, 100], 0)
    v = [x for _, a, x in colour_values(markup)]
    check(v and close(inks(v[0])[1][1:], black, 1.5 / 255), f"kept: the context colour converts {v} {black}")


def test_ghostscript_document():
    """A document Ghostscript writes, with an image: every colour converted, every image re-encoded."""
    ps = os.path.join(WORK, "doc.ps")
    open(ps, "w").write("%!PS\n/Helvetica findfont 20 scalefont setfont\n"
                        "0.2 0.4 0.8 setrgbcolor 72 600 moveto (Colour) show\n"
                        "1 0.5 0 setrgbcolor 72 300 200 100 rectfill\n"
                        "gsave 72 400 translate 64 64 scale 4 4 8 [4 0 0 -4 0 4] "
                        "<ff000000ff000000ffffffff00ff000000ff0000ff0000ff00ffffff00ff0000000000ffffffff> false 3 colorimage grestore\n"
                        "showpage\n")
    src = os.path.join(WORK, "gs-in.xps")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=xpswrite", "-sOutputFile=" + src, ps], check=True)
    out = os.path.join(WORK, "gs-out.xps")
    jt = os.path.join(WORK, "gs-job.xml")
    open(jt, "w").write(job_ticket(p="ns0000"))
    r = subprocess.run([os.path.join(BIN, "qxvpipe"), "--config", CFG, "--printer", "QXV Colour", "--job-ticket", jt, src, out],
                       capture_output=True, text=True)
    check(r.returncode == 0, f"gs: qxvpipe succeeds ({r.stderr.strip()[-300:]})")
    if r.returncode != 0:
        return
    check(subprocess.run(["unzip", "-tq", out], capture_output=True).returncode == 0, "gs: unzip -t")
    with zipfile.ZipFile(out) as z:
        pages = [n for n in z.namelist() if n.endswith(".fpage")]
        check(len(pages) == 1, f"gs: one page {pages}")
        markup = z.read(pages[0])
        vals = colour_values(markup)
        check(vals and all(inks(v)[0] == "/printer_out.icc" for _, _, v in vals), f"gs: all colours converted {vals[:3]}")
        imgs = [v for el in ET.fromstring(markup).iter() for a, v in el.attrib.items() if a == "ImageSource"]
        check(imgs and all(i.endswith("_out.wdp") for i in imgs), f"gs: images re-encoded {imgs}")
        types = content_types(out)
        check(all(types.get(i.lower()) == T_PHOTO for i in imgs), "gs: images typed HD Photo")
        rels = [t.lower() for k, t in fx.part_rels(out, "/" + pages[0]) if k == fx.R_RESOURCE]
        check(all(i.lower() in rels for i in imgs) and "/printer_out.icc" in rels, f"gs: page resources {rels}")
    png_out = os.path.join(WORK, "gs-%d.png")
    r = subprocess.run(["mutool", "draw", "-q", "-r", "20", "-o", png_out, out], capture_output=True, text=True)
    check(r.returncode == 0, f"gs: mutool draws the vector colours ({r.stderr.strip()[:200]})")


def test_unchanged_and_intents():
    """Tickets that do not ask for host ICM pass every page unchanged; Proof converts relative."""
    p = fx.Package()
    p.add_document()
    p.add_page(fx.page_markup('<Path Fill="#FF0000" Data="M 0,0 L 10,10 Z"/>'))
    cases = [
        ("auto", job_ticket(matching="Auto")),
        ("no matching type", job_ticket(matching=None)),
        ("printer method", job_ticket(method="Printer")),
        ("empty profile name", job_ticket(profile="")),
        ("unknown target", job_ticket(target="Vivid")),       # the read stops before the profile name
        ("lower-case option", job_ticket(matching="icm")),
        ("device makes it, bad name", job_ticket(method="Printer", profile="../../../../etc/shadow")),
    ]
    for name, ticket in cases:
        src, out, r = run(p, name.replace(" ", "-"), ticket)
        if r.returncode == 0:
            check(zipfile.ZipFile(src).read("Documents/1/Pages/1.fpage") == zipfile.ZipFile(out).read("Documents/1/Pages/1.fpage"),
                  f"{name}: the page passes unchanged")
            check("printer_out.icc" not in zipfile.ZipFile(out).namelist(), f"{name}: no profile part")
    printer = os.path.join(COLOR_DIR, "printer.icc")
    for target, intent in (("Proof", 1), ("Graphics", 2), ("Match", 3), ("Pictures", 0)):
        _, out, r = run(p, "intent-" + target, job_ticket(target=target, p="other"))
        if r.returncode == 0:
            v = inks(colour_values(zipfile.ZipFile(out).read("Documents/1/Pages/1.fpage"))[0][2])[1]
            want = transicc(SRGB, printer, [255, 0, 0], intent)
            check(v and close(v[1:], want, 1 / 255 + 1e-6), f"intent {target}: {v} want {want} (transicc -t{intent})")


def test_failures():
    """A colour that cannot be converted, a missing image or profile part and every hostile
    profile name end the job; no part of another file reaches the package."""
    def pkg(body, parts=()):
        p = fx.Package()
        p.add_document()
        for n, t, d in parts:
            p.add_part(n, t, d)
        p.add_page(fx.page_markup(body), resources=[n for n, _, _ in parts])
        return p
    red = '<Path Fill="#FF0000" Data="M 0,0 L 10,10 Z"/>'
    for name, body in (("named colour", '<Path Fill="Red" Data="M 0,0 L 1,1 Z"/>'),
                       ("short hex", '<Path Fill="#F00" Data="M 0,0 L 1,1 Z"/>'),
                       ("missing profile part", '<Path Fill="ContextColor /none.icc 1,0,0,0" Data="M 0,0 L 1,1 Z"/>'),
                       ("missing image", '<Path Data="M 0,0 L 1,1 Z"><Path.Fill><ImageBrush ImageSource="/none.png" '
                                         'Viewbox="0,0,1,1" Viewport="0,0,1,1"/></Path.Fill></Path>')):
        run(pkg(body), "bad-" + name.replace(" ", "-"), job_ticket(), expect_ok=False)
    outside = os.path.join(os.path.dirname(COLOR_DIR), "outside.icc")
    shutil.copy(PRINTER_ICC, outside)
    open(os.path.join(COLOR_DIR, "fake.icc"), "wb").write(b"\0" * 200)
    good = open(PRINTER_ICC, "rb").read()
    open(os.path.join(COLOR_DIR, "cut.icc"), "wb").write(good[:-1])
    hostile = ["../../../../etc/shadow", "../outside.icc", "..\\outside.icc", outside, "C:\\Windows\\System32\\spool\\drivers\\color\\printer.icc",
               "C:printer.icc", "missing.icc", "fake.icc", "cut.icc", ".."]
    for n, name in enumerate(hostile):
        _, _, r = run(pkg(red), f"hostile-{n}", job_ticket(profile=name.replace("&", "&amp;")), expect_ok=False)
        check("0X800707E0" in r.stderr.upper(),
              f"hostile {name!r}: the reason names the missing profile ({r.stderr.strip()[-200:]})")


def main():
    os.makedirs(COLOR_DIR, exist_ok=True)
    shutil.copy(PRINTER_ICC, os.path.join(COLOR_DIR, "printer.icc"))
    for test in (test_main_job, test_kept_image, test_ghostscript_document, test_unchanged_and_intents, test_failures):
        try:
            test()
        except Exception as e:  # a broken case is reported, the others still run
            import traceback
            traceback.print_exc()
            check(False, f"{test.__name__}: {e!r}")
    if FAILURES:
        print(f"{len(FAILURES)} failed")
        return 1
    shutil.rmtree(WORK, ignore_errors=True)
    print("colour filter cases: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
