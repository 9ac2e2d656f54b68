"""The documents the print cases print: PostScript written here, made XPS by Ghostscript, as an
application's pages reach the driver (Ghostscript's pages carry no ticket of their own).

Every printed page has a black frame 36 pt inside its edges (6 pt wide, so its ink spans from 33 pt
to 33 pt short of the far edges), its number in black text and a filled square in its middle: red
on colour documents, grey on the others. A blank page has nothing on it."""
import os
import subprocess

# Page kinds: size in points (width, height as the page stands).
PAPERS = {
    "letter": (612, 792),
    "letter-l": (792, 612),
    "a4": (595, 842),
    "a4-l": (842, 595),
}
FRAME_INSET = 33  # pt from each edge to the outside of the frame's ink


def frame_size(kind):
    """The frame's outer size in points for a page kind."""
    w, h = PAPERS[kind]
    return w - 2 * FRAME_INSET, h - 2 * FRAME_INSET


def postscript(pages, colour=True):
    """A PostScript program of the pages (kinds of PAPERS, or "blank:KIND")."""
    lines = ["%!PS", "/Helvetica findfont 28 scalefont setfont",
             "/frame { /h exch def /w exch def 0 setgray 6 setlinewidth 36 36 moveto w 72 sub 0 rlineto",
             "  0 h 72 sub rlineto w 72 sub neg 0 rlineto closepath stroke } def"]
    for n, kind in enumerate(pages, 1):
        blank = kind.startswith("blank:")
        w, h = PAPERS[kind.split(":")[-1]]
        lines.append("<< /PageSize [%d %d] >> setpagedevice" % (w, h))
        if not blank:
            fill = "0.85 0.1 0.1 setrgbcolor" if colour else "0.4 setgray"
            lines.append("%d %d frame 0 setgray 60 %d moveto (Page %d) show" % (w, h, h - 100, n))
            lines.append("%s %d %d 90 90 rectfill" % (fill, w // 2 - 45, h // 2 - 45))
        lines.append("showpage")
    return "\n".join(lines) + "\n"


def make_xps(work, name, pages, colour=True):
    """Writes NAME.ps and NAME.xps in work; answers the XPS path."""
    ps = os.path.join(work, name + ".ps")
    xps = os.path.join(work, name + ".xps")
    with open(ps, "w") as f:
        f.write(postscript(pages, colour))
    subprocess.run(["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=xpswrite", "-o", xps, ps], check=True)
    return xps
