#!/usr/bin/env python3
"""Reads the per-page lists a printer of the shipped model keeps for its user with struct alone,
from the 1,232-byte element and 36-byte tab paper layouts, not with the driver's readers: a list
filled through the per-page settings dialog comes back from the per-user key "InterSheetList1"
field by field, and a list imported from a settings document with more elements than the model
edits is cut to the model's count when the dialog keeps it.

usage: perpage_records_test.py BIN_DIR WORK_DIR
"""
import os
import re
import shutil
import struct
import subprocess
import sys

FAILURES = []
PRINTER = 'Per-Page Records'

# One element: page text, print type, paper source, feed direction, staple, hole punch, finishing
# staple, tab paper, tab text (text, position, orientation, vertical and horizontal place, font,
# style, size, real position, colour), row, insert count, entry paper and its name, output paper,
# user size unit, millimetre and inch sizes, paper profile and its values, glossy mode, two marks.
ELEMENT = struct.Struct('<66s iii hh ii 602s iiii 64s iiii i hh 256s hB ii ii h 128s hh ii hhhhhB i hh')
ELEMENT_NAMES = ('page', 'print_type', 'source', 'feed', 'staple', 'punch', 'staple_end', 'tab_paper',
                 'tab_text', 'tab_pos', 'orient', 'pos_v', 'pos_h', 'font', 'style', 'size', 'real_pos', 'colour',
                 'index', 'insert', 'entry_paper', 'entry_name', 'out_paper', 'user_unit', 'user_mm_w', 'user_mm_l',
                 'user_in_w', 'user_in_l', 'profile', 'ppf_name', 'ppf_index', 'ppf_paper', 'ppf_w', 'ppf_l',
                 'ppf_feed', 'ppf_type', 'ppf_weight_unit', 'ppf_weight', 'ppf_colour', 'ppf_hole', 'glossy',
                 'conflict', 'declined')
TAB_PAPER = struct.Struct('<9i')
TAB_PAPER_NAMES = ('paper', 'width', 'length', 'tab_offset', 'tabs', 'above', 'below', 'gap', 'text_position')


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print('FAIL:', what)


def run(args, env):
    r = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        print(' '.join(args), '->', r.returncode, r.stdout)
        sys.exit(1)
    return r.stdout


def wide(raw):
    return raw.decode('utf-16-le').split('\0', 1)[0]


def element(data):
    check(len(data) == ELEMENT.size == 1232, 'an element is 1232 bytes, not %d' % len(data))
    e = dict(zip(ELEMENT_NAMES, ELEMENT.unpack(data[:ELEMENT.size])))
    for k in ('page', 'tab_text', 'font', 'entry_name', 'ppf_name'):
        e[k] = wide(e[k])
    return e


def tab_paper(data):
    check(len(data) == TAB_PAPER.size == 36, 'a tab paper is 36 bytes, not %d' % len(data))
    return dict(zip(TAB_PAPER_NAMES, TAB_PAPER.unpack(data[:TAB_PAPER.size])))


def registry_values(export, key_tail):
    """The values of the key of a REGEDIT4 export whose path ends with key_tail: bytes for hex
    values, int for dwords, str for strings."""
    values, inside = {}, False
    for line in export.replace('\\\n', '').splitlines():
        if line.startswith('['):
            inside = line.rstrip(']').endswith(key_tail)
            continue
        if not inside:
            continue
        line = line.strip()
        m = re.match(r'"([^"]+)"=hex(?:\(\d+\))?:(.*)', line)
        if m:
            values[m.group(1)] = bytes(int(h, 16) for h in m.group(2).replace(' ', '').split(',') if h)
            continue
        m = re.match(r'"([^"]+)"=dword:([0-9a-fA-F]{8})', line)
        if m:
            values[m.group(1)] = int(m.group(2), 16)
            continue
        m = re.match(r'"([^"]+)"="(.*)"$', line)
        if m:
            values[m.group(1)] = m.group(2)
    return values


def replace_section(doc, name, lines):
    """The settings document with section [name] replaced by (or given) those lines."""
    out, skipping, done = [], False, False
    for line in doc.splitlines():
        if line.startswith('['):
            skipping = line.strip() == '[%s]' % name
            if skipping:
                out += ['[%s]' % name] + lines
                done = True
                continue
        if not skipping:
            out.append(line)
    if not done:
        out += ['[%s]' % name] + lines
    return '\r\n'.join(out) + '\r\n'


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, QXV_ROOT=work)
    drv = os.path.join(work, 'driver')
    os.makedirs(drv)
    for f in ('QXVPSUIP.so', 'QXVPSUIP.QDT', 'QXVUIPRC.so', 'QXVLIBWS.so', 'QXVUIRES.so', 'QXVDDPRC.QDT'):
        shutil.copy(os.path.join(bin_dir, f), drv)
    tool = lambda name: os.path.join(bin_dir, name)
    run([tool('qxvadmin'), 'add-printer', PRINTER, '--driver-dir', drv, '--config-file', 'QXVPSUIP.so', '--file',
         os.path.join(work, 'port.prn')], env)

    def sheet(name, text):
        script = os.path.join(work, name + '.txt')
        with open(script, 'w') as f:
            f.write(text)
        return run([tool('qxvui'), 'sheet', '--printer', PRINTER, '--script', script], env)

    def stored(list_number):
        export_file = os.path.join(work, 'registry.txt')
        run([tool('qxvadmin'), 'export', export_file], env)
        with open(export_file, encoding='utf-8-sig') as f:
            return registry_values(f.read(), '\\' + PRINTER + '\\InterSheetList%d' % list_number)

    # List 1 through the dialog: a one-sided element typed out of order, a tab element with its
    # text on the first tab paper, whose count of tabs becomes 7; the tab paper's OK offers to give
    # the tab element the letter tab's output paper, and Yes does.
    out = sheet('fill', 'sheet\n  page 203\n  click 1159\n  click 1215\n  press ok\n'
                        'dialog 2297\n'
                        '  click 1102\n  type 1614 5,1-3\n  listbox 1609 0\n  choose 1610 1\n'
                        '  click 1102\n  type 1614 7\n  listbox 1609 1\n  choose 1610 1\n  type 1146 Chapter one\n'
                        '  click 1109\n'
                        '  ok\n'
                        'dialog 209\n  choose 1002 6\n  ok\n'
                        'messagebox 6\n')
    check('result IDOK' in out and 'qxvui: ' not in out, 'the dialog and the sheet end with OK: ' + out)
    check('Tab Paper 1: the output paper of its pages is set to Letter Tab (9 x 11 inch).' in out,
          'the question names the tab paper and its paper: ' + out)
    values = stored(1)
    check(values.get('InterSheetListName') == 'List 1', 'the list keeps its name: %r' % values.get('InterSheetListName'))
    check(values.get('ISPageListNum') == 2, 'two elements are stored: %r' % values.get('ISPageListNum'))
    if values.get('ISPageListNum') == 2:
        first, second = element(values['ISPageListData1']), element(values['ISPageListData2'])
        expected_first = {'page': '1-3,5', 'print_type': 1, 'tab_paper': 0, 'index': 1, 'tab_text': '',
                          'source': 32767, 'punch': 255, 'staple_end': 0, 'insert': 1, 'glossy': 0,
                          'user_mm_w': 2100, 'user_mm_l': 2970, 'user_in_w': 827, 'user_in_l': 1169,
                          'pos_v': 1, 'pos_h': 1, 'size': 12, 'real_pos': 1, 'conflict': 0, 'declined': 0}
        for k, v in expected_first.items():
            check(first[k] == v, 'first element %s: %r, not %r' % (k, first[k], v))
        # The tab paper's output paper (the letter tab, 2499) goes with the tab element.
        expected_second = {'page': '7', 'tab_paper': 1, 'tab_text': 'Chapter one', 'tab_pos': 0, 'index': 2,
                           'out_paper': 2499, 'profile': 0, 'entry_paper': 0, 'entry_name': ''}
        for k, v in expected_second.items():
            check(second[k] == v, 'second element %s: %r, not %r' % (k, second[k], v))
        check(first['font'] == second['font'] != '', 'both elements carry the default tab font: %r %r'
              % (first['font'], second['font']))
    # Both tab papers are the model's default letter tab (code 1, 228.6 x 279.4 mm, tabs 12.7 mm
    # out) with its narrow spaces; only the first has 7 tabs.
    tabs = [tab_paper(values.get(n, b'')) for n in ('TabSettingData1', 'TabSettingData2')]
    for t, count in zip(tabs, (7, 5)):
        check(t == {'paper': 1, 'width': 2286, 'length': 2794, 'tab_offset': 127, 'tabs': count, 'above': 15,
                    'below': 15, 'gap': 5, 'text_position': 0}, 'a tab paper with %d tabs: %r' % (count, t))

    # List 2 from a settings document with 70 elements: the dialog shows the 64 the model edits
    # (with the two fixed rows), Add is closed, and OK keeps those 64 in order.
    settings = tool('qxvsettings')
    exported = os.path.join(work, 'exported.ini')
    run([settings, 'export', '--printer', PRINTER, exported], env)
    with open(exported, encoding='utf-8-sig') as f:
        doc = f.read().replace('\r\n', '\n')
    lines = ['InterSheetListName="Long"', 'ISPerPageNum=70']
    for n in range(1, 71):
        lines += ['ISPerPage%d.szPageNumber="%d"' % (n, n), 'ISPerPage%d.nPrintType=1' % n,
                  'ISPerPage%d.nIndex=%d' % (n, n)]
    imported = os.path.join(work, 'imported.ini')
    with open(imported, 'w', encoding='utf-8', newline='') as f:
        f.write(replace_section(doc, 'InterSheet2', lines))
    out = run([settings, 'import', '--printer', PRINTER, imported], env)
    check(out.startswith('0 '), 'import: ' + out)
    check(stored(2).get('ISPageListNum') == 70, 'the import stores the 70 elements')
    # The first document sheet after an import applies the imported settings and closes itself.
    out = sheet('applied', 'sheet\n  page 203\n  press cancel\n')
    check('result IDOK' in out, 'the imported settings are applied: ' + out)
    out = sheet('long', 'sheet\n  page 203\n  click 1159\n  click 1215\n  press ok\n'
                        'dialog 2297\n  choose 1092 1\n  state 1539\n  state 1102\n  ok\n')
    check('result IDOK' in out and 'qxvui: ' not in out, 'the long list opens and closes: ' + out)
    check('control 1539 SysListView32 "" items 66 ' in out, 'the list view shows 64 elements: ' + out)
    check('control 1102 Button "Add" disabled' in out, 'a full list takes no more elements: ' + out)
    values = stored(2)
    check(values.get('ISPageListNum') == 64, 'OK keeps 64 elements: %r' % values.get('ISPageListNum'))
    pages = [element(values['ISPageListData%d' % n])['page'] for n in range(1, 65) if 'ISPageListData%d' % n in values]
    check(pages == [str(n) for n in range(1, 65)], 'the first 64 elements in order: %r' % pages)

    if FAILURES:
        print('%d failure(s)' % len(FAILURES))
        return 1
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
