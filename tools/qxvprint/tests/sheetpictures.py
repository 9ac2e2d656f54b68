"""Where the ink lies on a printed sheet: mutool's rendering of each sheet of a package (as PNM
pixels), the bounding box of the non-white pixels of each cell of a grid, and the pixels with
colour."""
import glob
import os
import re
import subprocess

DPI = 20
INK = 200        # a pixel is ink when one of its channels is darker than this
COLOUR = 60      # a pixel has colour when its channels differ by more than this


class Picture:
    def __init__(self, path):
        data = open(path, "rb").read()
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not m:
            raise ValueError(path + ": not a colour PNM")
        self.width, self.height = int(m.group(1)), int(m.group(2))
        self.pixels = data[m.end():m.end() + 3 * self.width * self.height]

    def ink_box(self, x0, y0, x1, y1):
        """The bounding box (left, top, right, bottom; right and bottom exclusive) of the ink
        inside the rectangle, in picture pixels; None when it holds none."""
        px, w = self.pixels, self.width
        left = top = None
        right = bottom = -1
        for y in range(max(0, y0), min(self.height, y1)):
            row = px[3 * (y * w + max(0, x0)):3 * (y * w + min(w, x1))]
            first = None
            for i in range(0, len(row), 3):
                if row[i] < INK or row[i + 1] < INK or row[i + 2] < INK:
                    first = i // 3
                    break
            if first is None:
                continue
            last = first
            for i in range(len(row) - 3, 3 * first - 1, -3):
                if row[i] < INK or row[i + 1] < INK or row[i + 2] < INK:
                    last = i // 3
                    break
            gx0, gx1 = max(0, x0) + first, max(0, x0) + last + 1
            left = gx0 if left is None else min(left, gx0)
            right = max(right, gx1)
            top = y if top is None else top
            bottom = y + 1
        return None if left is None else (left, top, right, bottom)

    def coloured_pixels(self):
        px = self.pixels
        return sum(1 for i in range(0, len(px), 3)
                   if max(px[i], px[i + 1], px[i + 2]) - min(px[i], px[i + 1], px[i + 2]) > COLOUR)


def render(package, work, prefix):
    """The package's sheets drawn by mutool at DPI, in order; (pictures, mutool's complaint)."""
    for old in glob.glob(os.path.join(work, prefix + "-*.pnm")):
        os.remove(old)
    r = subprocess.run(["mutool", "draw", "-q", "-r", str(DPI), "-c", "rgb", "-o",
                        os.path.join(work, prefix + "-%d.pnm"), package], capture_output=True, text=True)
    files = glob.glob(os.path.join(work, prefix + "-*.pnm"))
    files.sort(key=lambda f: int(re.findall(r"-(\d+)\.pnm$", f)[0]))
    complaint = "" if r.returncode == 0 else (r.stderr.strip() or "mutool failed")
    return [Picture(f) for f in files], complaint
