#!/usr/bin/env python3
"""The printer sheet's Settings page worked through qxvui on a printer of the shipped model: each
switch reaches the DevOption the sheet stores, the shared form folder stays off when its folder
dialog is cancelled, and the custom paper and My Tab management buttons open their dialogs,
whose OK the sheet then stores (the shared arrangement included).

usage: settingspage_test.py BIN_DIR WORK_DIR
"""
import os
import re
import shutil
import struct
import sys
from pagescript import check, run, verdict

PRINTER = 'Settings Page Printer'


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
        return run([tool('qxvui'), 'sheet', '--printer', PRINTER, '--printer-sheet', '--script', script, '--png',
                    os.path.join(work, name)], env)

    def devoption(offset, fmt):
        out = run([tool('qxvadmin'), 'get-data', PRINTER, 'DevOption'], env)
        m = re.match(r'REG_BINARY ((?:[0-9a-fA-F]{2} ?)+)', out.strip())
        data = bytes(int(h, 16) for h in m.group(1).split()) if m else b''
        return struct.unpack_from(fmt, data, offset)[0] if len(data) >= offset + struct.calcsize(fmt) else None

    # Each check box of the page reaches its switch (16 bits at its offset) when the sheet applies.
    for control, offset in ((1106, 6114), (1238, 6116), (1864, 6118), (2189, 6122), (2190, 6124), (2585, 6130)):
        before = devoption(offset, '<h')
        out = sheet('check-%d' % control, 'sheet\n  page 208\n  click %d\n  press ok\n' % control)
        check('result IDOK' in out, 'check %d: %s' % (control, out))
        after = devoption(offset, '<h')
        check(before is not None and after == (0 if before else 1),
              'check %d turns the switch at %d over: %r -> %r' % (control, offset, before, after))

    # The shared form folder: its folder dialog cancelled leaves the switch off.
    # (Until the folder dialog is part of the library its launcher says so in a message box.)
    out = sheet('shared', 'sheet\n  page 208\n  state 3288\n  click 3287\n  state 3287\n  press ok\ndialog 221\n  cancel\n'
                          'messagebox 1\n')
    check('result IDOK' in out, 'shared folder: ' + out)
    line = [l for l in out.splitlines() if l.startswith('control 3287')]
    check(line and 'unchecked' in line[0], 'the shared form folder stays off: %r' % line)
    check(devoption(6158, '<h') == 0, 'nOverlayShared stays 0')
    line = [l for l in out.splitlines() if l.startswith('control 3288')]
    check(line and 'disabled' in line[0], 'the folder button waits for the shared form folder: %r' % line)

    # The custom paper button opens its dialog; OK stores the list.
    out = sheet('paper', 'sheet\n  page 208\n  click 1232\n  press ok\ndialog 210\n  click 1549\n'
                         '  type 1553 Settings Paper\n  ok\n')
    check('result IDOK' in out, 'custom paper: ' + out)
    data = run([tool('qxvadmin'), 'get-data', PRINTER, 'CustomPaperData'], env)
    m = re.match(r'REG_BINARY ((?:[0-9a-fA-F]{2} ?)+)', data.strip())
    raw = bytes(int(h, 16) for h in m.group(1).split()) if m else b''
    check(len(raw) == 83480, 'CustomPaperData of 83,480 bytes, not %d' % len(raw))
    if len(raw) == 83480:
        users, = struct.unpack_from('<h', raw, 0)
        name = raw[4:4 + 136].decode('utf-16-le').split('\0', 1)[0]
        ident, = struct.unpack_from('<H', raw, 4 + 160)
        check((users, name, ident) == (1, 'Settings Paper', 512), 'the stored paper: %r' % ((users, name, ident),))

    # The My Tab management button: sharing turned on is stored, and the apply shares the
    # arrangement (the model's default, nobody having arranged one) as printer data.
    out = sheet('manage', 'sheet\n  page 208\n  state 860\n  click 860\n  press ok\ndialog 861\n  click 863\n  ok\n')
    line = [l for l in out.splitlines() if l.startswith('control 860')]
    check(line and 'hidden' not in line[0], 'the administrator is offered the My Tab management: %r' % line)
    check(devoption(6133, '<B') == 1, 'MT_MngShare stored')
    data = run([tool('qxvadmin'), 'get-data', PRINTER, 'MyTabData'], env)
    m = re.match(r'REG_BINARY ((?:[0-9a-fA-F]{2} ?)+)', data.strip())
    raw = bytes(int(h, 16) for h in m.group(1).split()) if m else b''
    values = list(struct.unpack('<%di' % (len(raw) // 4), raw[:len(raw) // 4 * 4]))
    check(values == [1063, 1064, -1, 1026, 0], 'the shared arrangement: %r' % values)

    # A rule that locks the print-start prompt's check box keeps it disabled: the page's state
    # update does not enable it again. The model's rules with one forcing rule added, on a printer
    # of a system of its own (the drivers of one system share their folder).
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), *(['..'] * 6), 'data', 'model', 'QXVPSUIP')
    locked = os.path.join(work, 'locked')
    os.makedirs(os.path.join(locked, 'driver'))
    rules = open(os.path.join(source, 'rules.txt'), encoding='utf-8').read()
    rule = ('rule forcing PopupUserSettingDlg - PopupUserSettingDlg -\n'
            '  if OpPunchUnit DisOpPunchUnit eq\n  expr 0\n  action lock 0\n')
    check('# ---- forcing rules\n' in rules, 'the model has its forcing rules')
    with open(os.path.join(locked, 'rules.txt'), 'w', encoding='utf-8') as f:
        f.write(rules.replace('# ---- forcing rules\n', '# ---- forcing rules\n\n' + rule, 1))
    lenv = dict(os.environ, QXV_ROOT=locked)
    ldrv = os.path.join(locked, 'driver')
    for f in ('QXVPSUIP.so', 'QXVUIPRC.so', 'QXVLIBWS.so', 'QXVUIRES.so', 'QXVDDPRC.QDT'):
        shutil.copy(os.path.join(bin_dir, f), ldrv)
    run([tool('qdtc'), 'compile', os.path.join(locked, 'rules.txt'), '-o', os.path.join(ldrv, 'QXVPSUIP.QDT')], lenv)
    run([tool('qxvadmin'), 'add-printer', 'Locked Prompt Printer', '--driver-dir', ldrv, '--config-file',
         'QXVPSUIP.so', '--file', os.path.join(locked, 'port.prn')], lenv)
    script = os.path.join(locked, 'lock.txt')
    with open(script, 'w') as f:
        f.write('sheet\n  page 208\n  state 2585\n  state 1106\n  click 1106\n  state 2585\n  cancel\n')
    out = run([tool('qxvui'), 'sheet', '--printer', 'Locked Prompt Printer', '--printer-sheet', '--script', script],
              lenv)
    lines = [l for l in out.splitlines() if l.startswith('control 2585 ')]
    check(len(lines) == 2 and all(l.endswith(' disabled') for l in lines), 'the locked check box stays disabled: %r' % lines)
    other = [l for l in out.splitlines() if l.startswith('control 1106 ')]
    check(other and other[0].endswith(' enabled'), 'the page is open for changes: %r' % other)

    return verdict()


if __name__ == '__main__':
    sys.exit(main())
