#!/usr/bin/env python3
"""Draws the printer view's pictures and writes its four layer tables.

The printer view is composed of full-frame pictures that are all blitted centred on the view: the
machine (101), one picture per module of a finishing line at its place on the line (102-155), the
input units below or beside the machine (200-203), the input trays' highlights (300-317) and the
output trays' highlights (400-547). A highlight is a pair: the odd id is the mask (white, the tray
black; drawn with SRCAND), the even id below it the image (black, the tray in colour; drawn with
SRCINVERT).

The finishing lines are the data below: each line is the modules to the right of the machine, in
order. Every module is drawn at the place the modules before it leave, so a module at another place
is another picture. The base table rows are the lines as option masks (for both machines), the
output table rows are the lines' output trays grouped by the picture that shows them.

usage: gen_printerview.py OUTDIR SCRIPT.rc TABLES.inc
  OUTDIR      receives the BMP files (4 bits per pixel)
  SCRIPT.rc   the resource script naming them (absolute paths)
  TABLES.inc  the C++ rows of the four layer tables
"""
import os
import struct
import sys

W, H = 400, 200  # every picture's size

# Option bits of the view's mask.
M1, M2 = 0x1, 0x2
PUNCH = {0: 0, 1: 0x40, 2: 0x80, 3: 0x100, 4: 0x200}
SADDLE = 0x400
STK1, STK3 = 0x800, 0x1000
ST1, ST2, ST3 = 0x2000, 0x4000, 0x8000
PB = 0x10000
SP = 0x20000
COVER = 0x40000
MF1, MF2 = 0x80000, 0x100000
R1, R2 = 0x200000, 0x400000

# Palette (index: RGB). Index 0 is white, 1 black.
PALETTE = [
    (255, 255, 255), (0, 0, 0), (224, 226, 230), (176, 180, 188), (112, 118, 128), (64, 68, 76),
    (200, 214, 232), (150, 172, 204), (236, 232, 216), (210, 200, 170), (255, 140, 0), (0, 160, 220),
    (90, 90, 90), (250, 250, 250), (60, 120, 60), (180, 60, 60),
]
WHITE, BLACK, LIGHT, MID, DARK, DEEP, BODY, BODYLINE, PAPER, PAPERLINE, ORANGE, BLUE = range(12)

# ---- the scene ----

MACHINE_LEFT, MACHINE_RIGHT, MACHINE_TOP, MACHINE_BOTTOM = 44, 156, 40, 160
LINE_START = MACHINE_RIGHT + 2
FLOOR = 160

# Each module kind: (width, top, body colour). The modules stand on the floor line.
KINDS = {
    'exit': (18, 96, LIGHT),     # the machine's own exit tray
    'relay': (20, 110, MID),     # the relay unit (both kinds)
    'relay2': (20, 96, DARK),    # the upper bridge of relay unit 2
    'sp': (28, 88, BODY),        # stream punch
    'mf1': (40, 70, BODY),       # multi-fold unit 1
    'mf2': (40, 64, BODY),       # multi-fold unit 2
    'pb': (48, 56, PAPER),       # perfect binder
    'stk1': (42, 62, BODY),      # stacker 1
    'stk3': (42, 54, BODY),      # stacker 3
    'st1': (52, 48, LIGHT),      # stapler unit 1 (large finisher)
    'st2': (44, 66, LIGHT),      # stapler unit 2
    'st3': (36, 80, LIGHT),      # stapler unit 3 (compact)
}

# The finishing lines (module kinds left to right; 'sk' is stapler 1's saddle kit and 'cov' the
# cover-sheet unit on a stapler 2 or 3, drawn on their finisher). Each line is (bits, modules,
# punch variants): a line with punch variants gives one row per punch kit (none, 1 to 4).
SMALL = []
for st, bit in (('st3', ST3), ('st2', ST2)):
    for cover in (False, True):
        SMALL.append((bit | (COVER if cover else 0), [st] + (['cov'] if cover else [])))
LINES = [(0, ['exit'], False)]
LINES += [(bits, mods, True) for bits, mods in SMALL]
LINES += [(R1 | bits, ['relay'] + mods, True) for bits, mods in SMALL]
LINES += [
    (R1 | MF1, ['relay', 'mf1'], False),
    (R1 | MF2, ['relay', 'mf2'], False),
    (R1 | STK1, ['relay', 'stk1'], False),
    (R1 | STK3, ['relay', 'stk3'], False),
    (R1 | ST1, ['relay', 'st1'], False),
    (R1 | ST1 | SADDLE, ['relay', 'st1', 'sk'], False),
    (R1 | MF1 | STK1, ['relay', 'mf1', 'stk1'], False),
    (R1 | MF1 | ST1, ['relay', 'mf1', 'st1'], False),
    (R1 | MF1 | ST1 | SADDLE, ['relay', 'mf1', 'st1', 'sk'], False),
    (R1 | PB | ST1, ['relay', 'pb', 'st1'], False),
    (R1 | PB | ST1 | SADDLE, ['relay', 'pb', 'st1', 'sk'], False),
    (R1 | MF1 | PB | ST1 | SADDLE, ['relay', 'mf1', 'pb', 'st1', 'sk'], False),
    (R1 | MF1 | PB | ST1, ['relay', 'mf1', 'pb', 'st1'], False),
    (R1 | STK1 | ST1, ['relay', 'stk1', 'st1'], False),
    (R1 | STK1 | ST1 | SADDLE, ['relay', 'stk1', 'st1', 'sk'], False),
    (R1 | MF2 | ST1, ['relay', 'mf2', 'st1'], False),
    (R1 | MF2 | ST1 | SADDLE, ['relay', 'mf2', 'st1', 'sk'], False),
    (R1 | PB, ['relay', 'pb'], False),
    (R2 | SP, ['relay', 'sp', 'relay2'], False),
    (R2 | SP | ST1, ['relay', 'sp', 'relay2', 'st1'], False),
    (R2 | SP | MF1 | ST1, ['relay', 'sp', 'relay2', 'mf1', 'st1'], False),
    (R2 | SP | ST1 | SADDLE, ['relay', 'sp', 'relay2', 'st1', 'sk'], False),
    (R2 | SP | PB | ST1, ['relay', 'sp', 'relay2', 'pb', 'st1'], False),
    (R2 | SP | MF1 | ST1 | SADDLE, ['relay', 'sp', 'relay2', 'mf1', 'st1', 'sk'], False),
    (R2 | SP | STK1, ['relay', 'sp', 'relay2', 'stk1'], False),
]
# Lines of the first machine only.
LINES_M1 = [(R2 | SP | PB | ST1 | SADDLE, ['relay', 'sp', 'relay2', 'pb', 'st1', 'sk'], False)]

# Picture ids the view's users rely on, by (kind, left edge, last-on-the-line).
def placements(mods):
    """(kind, left, last) of each module of a line; the relay's upper bridge and the saddle kit
    and cover unit stand on the module before them and take no room of their own."""
    out, x, prev = [], LINE_START, None
    real = [m for m in mods if m not in ('relay2', 'sk', 'cov')]
    for m in mods:
        if m in ('sk', 'cov'):
            out.append((m, prev[1], prev[0]))
            continue
        if m == 'relay2':
            out.append((m, out[0][1], False))
            continue
        last = m == real[-1]
        out.append((m, x, last))
        prev = (m, x)
        x += KINDS[m][0] + 2
    return out


PINNED = {
    ('exit', LINE_START, True): 102,
    ('st3', LINE_START, True): 103,
    ('cov', LINE_START, 'st3'): 104,
    ('st2', LINE_START, True): 105,
    ('cov', LINE_START, 'st2'): 106,
    ('relay', LINE_START, False): 107,
    ('st3', LINE_START + 22, True): 108,
    ('cov', LINE_START + 22, 'st3'): 109,
    ('st2', LINE_START + 22, True): 110,
    ('cov', LINE_START + 22, 'st2'): 111,
    ('mf1', LINE_START + 22, True): 112,
    ('mf2', LINE_START + 22, True): 113,
    ('mf1', LINE_START + 22, False): 116,
    ('stk1', LINE_START + 22 + 42, True): 117,
    ('pb', LINE_START + 22 + 42, False): 118,
    ('st1', LINE_START + 22 + 42 + 50, True): 139,
    ('sk', LINE_START + 22 + 42 + 50, 'st1'): 143,
    ('sp', LINE_START + 22, False): 144,
    ('relay2', LINE_START, False): 145,
    ('st1', LINE_START + 22 + 30, True): 146,
    ('mf1', LINE_START + 22 + 30, False): 147,
    ('st1', LINE_START + 22 + 30 + 42, True): 148,
}


def picture_key(kind, left, last):
    return (kind, left, last)


def assign_pictures():
    """Every placement of every line gets a picture id: the pinned ones theirs, the others the
    free ids from 102 on, in the order the lines first use them."""
    ids = dict(PINNED)
    free = [i for i in range(102, 156) if i not in ids.values()]
    for _, mods, _ in LINES + LINES_M1:
        for kind, left, last in placements(mods):
            key = picture_key(kind, left, last)
            if key not in ids:
                if not free:
                    sys.exit('gen_printerview: more module pictures than ids 102 to 155')
                ids[key] = free.pop(0)
    return ids, free


# ---- drawing ----

class Canvas:
    def __init__(self, fill=WHITE):
        self.px = [[fill] * W for _ in range(H)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(H, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(W, x1)):
                row[x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0 + 1, colour)
        self.rect(x0, y1 - 1, x1, y1, colour)
        self.rect(x0, y0, x0 + 1, y1, colour)
        self.rect(x1 - 1, y0, x1, y1, colour)

    def box(self, x0, y0, x1, y1, colour, line=DEEP):
        self.rect(x0, y0, x1, y1, colour)
        self.frame(x0, y0, x1, y1, line)

    def bmp(self):
        stride = ((W * 4 + 31) // 32) * 4
        rows = []
        for y in range(H - 1, -1, -1):  # bottom-up
            r = self.px[y]
            b = bytearray(stride)
            for x in range(0, W, 2):
                b[x // 2] = (r[x] << 4) | (r[x + 1] if x + 1 < W else 0)
            rows.append(bytes(b))
        bits = b''.join(rows)
        palette = b''.join(struct.pack('<BBBB', bl, g, rd, 0) for rd, g, bl in PALETTE)
        header = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 4, 0, len(bits), 2835, 2835, 16, 16)
        offset = 14 + len(header) + len(palette)
        return struct.pack('<2sIHHI', b'BM', offset + len(bits), 0, 0, offset) + header + palette + bits


def module_box(kind, left):
    width, top, _ = KINDS[kind]
    return left, top, left + width, FLOOR


def draw_module(c, kind, left, last):
    if kind == 'sk':  # a booklet tray low on the stapler
        x0, _, x1, _ = module_box(last, left)
        c.box(x1 - 2, 136, x1 + 10, 142, PAPER, PAPERLINE)
        c.rect(x0 + 6, 130, x1 - 6, 132, DARK)
        return
    if kind == 'cov':  # the cover-sheet unit on top of a stapler 2 or 3
        x0, y0, x1, _ = module_box(last, left)
        c.box(x0 + 2, y0 - 14, x1 - 2, y0, BODY, BODYLINE)
        c.rect(x0 + 6, y0 - 8, x1 - 6, y0 - 6, PAPERLINE)
        return
    x0, y0, x1, y1 = module_box(kind, left)
    _, _, colour = KINDS[kind]
    if kind == 'relay2':
        c.box(x0, y0, x1 + 30, y0 + 10, colour)
        return
    c.box(x0, y0, x1, y1, colour)
    c.rect(x0 + 3, y0 + 6, x1 - 3, y0 + 8, DARK)  # a panel seam
    if kind in ('st1', 'st2', 'st3'):
        c.box(x0 + 6, y0 + 14, x1 - 6, y0 + 24, MID)  # the stapler head
    if kind.startswith('mf'):
        for k in range(3):
            c.rect(x0 + 8, y0 + 20 + 10 * k, x1 - 8, y0 + 22 + 10 * k, MID)
    if kind == 'pb':
        c.box(x0 + 8, y0 + 16, x1 - 8, y0 + 40, PAPER, PAPERLINE)
    if kind == 'sp':
        for k in range(4):
            c.rect(x0 + 6 + 5 * k, y0 + 14, x0 + 8 + 5 * k, y0 + 30, DARK)
    # the module's own tray: on the right of the last module, on top of the others
    tray = output_tray_rect(kind, left, last)
    if tray:
        c.box(*tray, PAPER, PAPERLINE)


def output_tray_rect(kind, left, last):
    x0, y0, x1, _ = module_box(kind, left)
    if last:
        return (x1, 104, x1 + 14, 110) if kind != 'exit' else (x0, y0 + 4, x1, y0 + 10)
    if kind in ('mf1', 'mf2', 'pb', 'stk1', 'stk3', 'sp'):
        return (x0 + 6, y0 - 5, x1 - 6, y0)
    return None


def draw_machine(c):
    # the scanner and the body
    c.box(MACHINE_LEFT + 6, MACHINE_TOP - 14, MACHINE_RIGHT - 6, MACHINE_TOP, LIGHT)
    c.box(MACHINE_LEFT, MACHINE_TOP, MACHINE_RIGHT, MACHINE_BOTTOM, BODY, BODYLINE)
    c.box(MACHINE_LEFT + 8, MACHINE_TOP + 8, MACHINE_LEFT + 40, MACHINE_TOP + 24, DEEP, BLACK)  # panel
    for rect in IN_TRAYS.values():
        c.box(*rect, LIGHT)
        c.rect(rect[0] + 40, rect[1] + 5, rect[2] - 40, rect[1] + 7, DARK)  # handle
    c.rect(MACHINE_LEFT, FLOOR, MACHINE_RIGHT, FLOOR + 2, DEEP)


IN_TRAYS = {
    'InTray1': (MACHINE_LEFT + 6, 98, MACHINE_RIGHT - 6, 114),
    'InTray2': (MACHINE_LEFT + 6, 118, MACHINE_RIGHT - 6, 134),
    'InTray3': (MACHINE_LEFT + 6, 138, MACHINE_RIGHT - 6, 154),
}
# The input units and the trays they bring, by tray-unit picture.
UNIT_TRAYS = {
    200: {'InTray4': (MACHINE_LEFT + 6, 166, MACHINE_RIGHT - 6, 192)},                       # LCT below
    201: {'InTray4': (MACHINE_LEFT + 6, 165, MACHINE_RIGHT - 6, 177),
          'InTray5': (MACHINE_LEFT + 6, 181, MACHINE_RIGHT - 6, 193)},                       # two trays below
    202: {'InTrayManual': (MACHINE_LEFT - 26, 92, MACHINE_LEFT, 98)},                         # bypass tray
    203: {'InTray4': (2, 110, MACHINE_LEFT - 4, 156),
          'InTrayManual': (6, 96, MACHINE_LEFT - 8, 102)},                                   # LCT + bypass
}


def draw_unit(c, pic):
    if pic in (200, 201):
        c.box(MACHINE_LEFT, FLOOR + 2, MACHINE_RIGHT, 198, BODY, BODYLINE)
    if pic == 203:
        c.box(0, 104, MACHINE_LEFT - 2, FLOOR, BODY, BODYLINE)
    for rect in UNIT_TRAYS[pic].values():
        c.box(*rect, LIGHT)


def highlight_pair(rect):
    mask, image = Canvas(WHITE), Canvas(BLACK)
    x0, y0, x1, y1 = rect
    mask.rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, BLACK)
    image.rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, ORANGE)
    image.frame(x0 - 1, y0 - 1, x1 + 1, y1 + 1, BLUE)
    return mask, image


# ---- the tables ----

# Tray-unit rows: (mask AND 0x3F) -> unit picture.
UNIT_ROWS = [(0x9, 200), (0xA, 200), (0x5, 201), (0x6, 201), (0x11, 202), (0x12, 202), (0x21, 203), (0x22, 203)]
# Tray highlights: (values, tray, mask id, image id, rectangle).
HIGHLIGHTS = []
ALL_UNITS = [0x1, 0x2, 0x9, 0xA, 0x5, 0x6, 0x11, 0x12, 0x21, 0x22]
for tray, (mask_id, image_id) in (('InTray1', (301, 300)), ('InTray2', (303, 302)), ('InTray3', (305, 304))):
    HIGHLIGHTS.append((ALL_UNITS, tray, mask_id, image_id, IN_TRAYS[tray]))
HIGHLIGHTS += [
    ([0x9, 0xA], 'InTray4', 315, 314, UNIT_TRAYS[200]['InTray4']),
    ([0x5, 0x6], 'InTray4', 307, 306, UNIT_TRAYS[201]['InTray4']),
    ([0x21, 0x22], 'InTray4', 317, 316, UNIT_TRAYS[203]['InTray4']),
    ([0x5, 0x6], 'InTray5', 309, 308, UNIT_TRAYS[201]['InTray5']),
    ([0x11, 0x12], 'InTrayManual', 311, 310, UNIT_TRAYS[202]['InTrayManual']),
    ([0x21, 0x22], 'InTrayManual', 313, 312, UNIT_TRAYS[203]['InTrayManual']),
]

# Output-tray codes and the trays they name on a line: the last module's main tray (1), the top
# tray of a stapler, of a stacker at the end, of relay unit 2 or of the machine alone (2), the stacker's tray
# (8), the saddle kit's booklet tray (16), the multi-fold unit's tray (32), the perfect binder's
# tray (64), a stacker's second tray or the last binder's cover tray (128), the machine's inner
# tray (1024), a multi-fold unit's second tray (2048) and the stream punch's purge tray (4096).
def line_trays(mods):
    """(code, rectangle) of every output tray a line offers."""
    # the machine's inner tray, which runs into the relay unit where there is one
    inner_right = LINE_START + KINDS['relay'][0] if 'relay' in mods else MACHINE_RIGHT - 4
    out = [(1024, (MACHINE_RIGHT - 30, MACHINE_TOP + 30, inner_right, MACHINE_TOP + 36))]
    places = placements(mods)
    for kind, left, last in places:
        if kind in ('sk', 'cov'):
            if kind == 'sk':
                x0, _, x1, _ = module_box(last, left)
                out.append((16, (x1 - 2, 136, x1 + 10, 142)))
            continue
        if kind == 'relay2':  # relay unit 2's top tray
            out.append((2, (left + 24, KINDS['relay2'][1] - 5, left + 46, KINDS['relay2'][1])))
            continue
        tray = output_tray_rect(kind, left, last)
        x0, y0, x1, _ = module_box(kind, left)
        if kind == 'exit':
            out.append((2, (MACHINE_LEFT + 50, MACHINE_TOP - 20, MACHINE_RIGHT - 10, MACHINE_TOP - 14)))
        if last and tray:
            out.append((1, tray))
        if kind in ('st1', 'st2', 'st3'):
            out.append((2, (x0 + 8, y0 - 5, x1 - 8, y0)))
        if kind in ('stk1', 'stk3') and last:  # the top tray of a stacker at the end of the line
            out.append((2, (x0 + 8, y0 - 5, x1 - 8, y0)))
        if kind in ('stk1', 'stk3'):
            out.append((8, tray if tray and not last else (x0 + 6, y0 - 5, x1 - 6, y0)))
        if kind in ('stk1', 'stk3'):
            out.append((128, (x0 + 6, y0 + 30, x1 - 6, y0 + 34)))
        if kind in ('mf1', 'mf2'):
            out.append((32, (x0 + 6, y0 - 5, x1 - 6, y0) if last else tray))
        if kind in ('mf1', 'mf2'):
            out.append((2048, (x0 + 6, y0 + 50, x1 - 6, y0 + 54)))
        if kind == 'pb':
            out.append((64, (x0 + 8, y0 - 5, x1 - 8, y0) if last else tray))
            if last:  # the binder's cover tray
                out.append((128, (x0 + 8, y0 + 44, x1 - 8, y0 + 48)))
        if kind == 'sp':
            out.append((4096, tray))
    return out


# Output rows the view's users rely on: (code, a mask value of the row) -> mask bitmap id.
PINNED_OUTPUT = {(1, M1 | R1 | MF1): 417, (4096, M1 | R2 | SP | PB | ST1): 541}


def base_rows():
    rows = []
    for machine in (M1, M2):
        for bits, mods, punched in LINES + (LINES_M1 if machine == M1 else []):
            for p in (range(5) if punched else [0]):
                rows.append((machine | bits | PUNCH[p], mods))
    return rows


def output_rows(rows):
    """Rows of (code, mask values, rectangle): the lines' trays grouped by code and picture, at
    most 20 mask values a row, in code order."""
    groups = {}
    order = []
    for value, mods in rows:
        for code, rect in line_trays(mods):
            key = (code, rect)
            if key not in groups:
                groups[key] = []
                order.append(key)
            groups[key].append(value)
    out = []
    for code, rect in sorted(order, key=lambda k: (k[0], order.index(k))):
        values = groups[(code, rect)]
        for i in range(0, len(values), 20):
            out.append((code, values[i:i + 20], rect))
    # Pinned pairs first, the others take the free pairs in row order.
    pairs = {}
    for i, (code, values, _) in enumerate(out):
        for (pc, pv), mask_id in PINNED_OUTPUT.items():
            if pc == code and pv in values:
                pairs[i] = mask_id
    free = [m for m in range(401, 548, 2) if m not in pairs.values()]
    for i in range(len(out)):
        if i not in pairs:
            if not free:
                sys.exit('gen_printerview: more output rows than pairs 401 to 547')
            pairs[i] = free.pop(0)
    return [(code, values, rect, pairs[i]) for i, (code, values, rect) in enumerate(out)], free


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    outdir, script, tables = sys.argv[1:]
    os.makedirs(outdir, exist_ok=True)
    ids, free_ids = assign_pictures()
    rows = base_rows()
    outputs, free_pairs = output_rows(rows)
    if len(rows) != 133 or len(outputs) != 74 or free_pairs:
        sys.exit('gen_printerview: %d base rows (133 wanted), %d output rows (74 wanted)' % (len(rows), len(outputs)))

    pictures = {}
    machine = Canvas()
    draw_machine(machine)
    pictures[101] = machine
    for (kind, left, last), pid in ids.items():
        c = Canvas()
        draw_module(c, kind, left, last)
        pictures[pid] = c
    for pid in free_ids:  # ids no line uses stay blank pictures
        pictures[pid] = Canvas()
    for pid in UNIT_TRAYS:
        c = Canvas()
        draw_unit(c, pid)
        pictures[pid] = c
    for _, _, mask_id, image_id, rect in HIGHLIGHTS:
        pictures[mask_id], pictures[image_id] = highlight_pair(rect)
    for _, _, rect, mask_id in outputs:
        pictures[mask_id], pictures[mask_id - 1] = highlight_pair(rect)

    lines = ['// The printer view\'s pictures, drawn by gen_printerview.py; do not edit.']
    for pid in sorted(pictures):
        path = os.path.join(os.path.abspath(outdir), 'view%d.bmp' % pid)
        with open(path, 'wb') as f:
            f.write(pictures[pid].bmp())
        lines.append('%d BITMAP "%s"' % (pid, path))
    with open(script, 'w') as f:
        f.write('\n'.join(lines) + '\n')

    t = ['// The printer view\'s layer tables, written by gen_printerview.py; do not edit.']
    t.append('#define PRINTER_VIEW_BASE_LAYERS \\')
    for value, mods in rows:
        pics = [ids[picture_key(k, l, s)] for k, l, s in placements(mods)]
        if len(pics) > 7:
            sys.exit('gen_printerview: a line of more than seven pictures')
        t.append('  {0x%06X, {%s}}, \\' % (value, ', '.join(str(p) for p in pics)))
    t.append('')
    t.append('#define PRINTER_VIEW_TRAY_UNIT_LAYERS \\')
    for value, pid in UNIT_ROWS:
        t.append('  {0x%02X, {%d}}, \\' % (value, pid))
    t.append('')
    t.append('#define PRINTER_VIEW_TRAY_HIGHLIGHTS \\')
    for values, tray, mask_id, image_id, _ in HIGHLIGHTS:
        for v in values:
            t.append('  {0x%02X, "%s", {{%d, SRCAND}, {%d, SRCINVERT}}}, \\' % (v, tray, mask_id, image_id))
    t.append('')
    t.append('#define PRINTER_VIEW_OUTPUT_LAYERS \\')
    for code, values, _, mask_id in outputs:
        t.append('  {%d, {%s}, {{%d, SRCAND}, {%d, SRCINVERT}}}, \\' %
                 (code, ', '.join('0x%06X' % v for v in values), mask_id, mask_id - 1))
    t.append('')
    with open(tables, 'w') as f:
        f.write('\n'.join(t) + '\n')


if __name__ == '__main__':
    main()
