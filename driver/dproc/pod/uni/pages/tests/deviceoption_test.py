#!/usr/bin/env python3
"""The printer sheet's Device Option page, its consumables dialog and the Initialize page with its
dialogs, worked through qxvui on printers of the shipped model. What the pages store is read back
from the printer data with struct; the option rows and values the scripts pick are worked out here
from the model's source of installable options, not from anything the driver wrote.

usage: deviceoption_test.py BIN_DIR WORK_DIR MODEL_DIR
"""
import os
import re
import shutil
import struct
import sys
from pagescript import check, run, verdict

OPTION_VALUES_AT = 5856  # DevOption: one int32 value position per option, by option index


def read_options(model_dir):
    """The model's installable options in table order, each with its value keys in order."""
    text = open(os.path.join(model_dir, 'QXVDDPRC', 'feature_deviceoptions.txt'), encoding='utf-8').read()
    sections, current = {}, None
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        if line.startswith('section '):
            current = line.split()[1]
            sections[current] = []
            continue
        if current and not line.startswith('default '):
            sections[current].append(line.split()[0])
    options = sections['DeviceOption']
    return [(key, sections.get(key, [])) for key in options]


class Model:
    def __init__(self, model_dir):
        self.options = read_options(model_dir)
        # The page lists each option with a choice but the relay unit.
        self.rows = [k for k, v in self.options if len(v) > 1 and k != 'OpRelayUnit']

    def index(self, key):
        return [k for k, _ in self.options].index(key)

    def row(self, key):
        return self.rows.index(key)

    def position(self, key, value):
        return dict(self.options)[key].index(value)


class Printer:
    def __init__(self, bin_dir, work, name, device_library=None):
        # Each printer has a system of its own: the installed drivers share no folder.
        self.bin_dir, self.name = bin_dir, name
        work = os.path.join(work, name.replace(' ', '-'))
        self.env = dict(os.environ, QXV_ROOT=work)
        drv = os.path.join(work, name + '-driver')
        os.makedirs(drv)
        for f in ('QXVPSUIP.so', 'QXVPSUIP.QDT', 'QXVUIPRC.so', 'QXVLIBWS.so', 'QXVUIRES.so', 'QXVDDPRC.QDT',
                  'QXVKEYS.INI'):
            shutil.copy(os.path.join(bin_dir, f), drv)
        if device_library:
            shutil.copy(os.path.join(bin_dir, device_library), os.path.join(drv, 'QXVDDPRC.so'))
        self.work = work
        run([self.tool('qxvadmin'), 'add-printer', name, '--driver-dir', drv, '--config-file', 'QXVPSUIP.so', '--file',
             os.path.join(work, name + '.prn')], self.env)

    def tool(self, name):
        return os.path.join(self.bin_dir, name)

    def sheet(self, label, text, extra=()):
        script = os.path.join(self.work, label + '.txt')
        with open(script, 'w') as f:
            f.write(text)
        return run([self.tool('qxvui'), 'sheet', '--printer', self.name] + list(extra) +
                   ['--script', script, '--png', os.path.join(self.work, label)], self.env)

    def printer_sheet(self, label, text):
        return self.sheet(label, text, ['--printer-sheet'])

    def devoption(self):
        out = run([self.tool('qxvadmin'), 'get-data', self.name, 'DevOption'], self.env)
        m = re.match(r'REG_BINARY ((?:[0-9a-fA-F]{2} ?)+)', out.strip())
        return bytes(int(h, 16) for h in m.group(1).split()) if m else b''

    def option_value(self, model, key):
        data = self.devoption()
        at = OPTION_VALUES_AT + 4 * model.index(key)
        return struct.unpack_from('<i', data, at)[0] if len(data) >= at + 4 else None


def choose(model, key, value):
    return '  listbox 1078 %d\n  choose 1081 %d\n' % (model.row(key), model.position(key, value))


def device_option_page(bin_dir, work, model):
    p = Printer(bin_dir, work, 'Device Option Printer', device_library='QXVDDPRC.so')

    # A value chosen in the option list reaches the stored DevOption, both ways.
    for value in ('DisOpHDD', 'EnaOpHDD'):
        out = p.printer_sheet('hdd-' + value, 'sheet\n  page 207\n' + choose(model, 'OpHDD', value) + '  press ok\n')
        check('result IDOK' in out, 'OpHDD %s: %s' % (value, out))
        check(p.option_value(model, 'OpHDD') == model.position('OpHDD', value),
              'OpHDD stored as %s: %r' % (value, p.option_value(model, 'OpHDD')))
    check('DevOption.OpHDD: DisOpHDD -> EnaOpHDD' in out, 'the sheet names the option change: ' + out)

    # The chain of input trays: removing tray 2 removes every higher tray; installing tray 4
    # installs trays 2 and 3 and leaves tray 5 as it was; the paper feed unit, whose key holds no
    # tray number, moves no tray.
    trays = ['OpInTray2', 'OpInTray3', 'OpInTray4', 'OpInTray5']
    cases = [
        ('OpInTray2', 'DisOpInTray2', ['DisOpInTray2', 'DisOpInTray3', 'DisOpInTray4', 'DisOpInTray5']),
        ('OpInTray4', 'EnaOpInTray4', ['EnaOpInTray2', 'EnaOpInTray3', 'EnaOpInTray4', 'DisOpInTray5']),
        ('OpInTrayUnit', 'OpInTrayUnit1', ['EnaOpInTray2', 'EnaOpInTray3', 'EnaOpInTray4', 'DisOpInTray5']),
        ('OpInTray3', 'DisOpInTray3', ['EnaOpInTray2', 'DisOpInTray3', 'DisOpInTray4', 'DisOpInTray5']),
    ]
    for key, value, expected in cases:
        out = p.printer_sheet('chain-' + value, 'sheet\n  page 207\n' + choose(model, key, value) + '  press ok\n')
        check('result IDOK' in out, 'tray chain %s: %s' % (value, out))
        got = [p.option_value(model, t) for t in trays]
        want = [model.position(t, v) for t, v in zip(trays, expected)]
        check(got == want, 'after %s the trays are %s: %r' % (value, expected, got))

    # The passphrase: ticked and typed, it is stored enciphered with its length, and neither the
    # stored bytes nor the tool's output hold the text.
    out = p.printer_sheet('passphrase', 'sheet\n  page 207\n  check 2187 1\n  type 2188 "Quiet7Phrase"\n  press ok\n')
    check('result IDOK' in out, 'passphrase: ' + out)
    data = p.devoption()
    flag, length = struct.unpack_from('<h', data, 5640)[0], struct.unpack_from('<h', data, 5716)[0]
    check(flag == 1, 'the passphrase is user-defined: %r' % flag)
    check(0 < length <= 73, 'the cipher length is stored: %r' % length)
    check(b'Quiet7Phrase' not in data and b'Quiet7Phrase'.lower() not in data.lower(),
          'the passphrase is not stored in the clear')
    check('Quiet7Phrase' not in out, 'the tool does not show the passphrase')
    # Shown again at the next visit, still masked; leaving it unchanged changes nothing.
    out = p.printer_sheet('passphrase-again', 'sheet\n  page 207\n  press ok\n')
    check('result IDOK' in out and 'nEncryptionKey' not in out, 'a second visit keeps the passphrase: ' + out)

    # The consumables dialog: the captions come from the model's display texts, those the
    # device library lists as sub-items indented; without an address nothing is asked.
    out = p.printer_sheet('consumables', 'sheet\n  page 207\n  click 1101\n  press cancel\n'
                                         'dialog 152\n  state\n  png consumables.png\n  cancel\n')
    lines = {int(m.group(1)): l for l in out.splitlines() for m in [re.match(r'control (\d+) ', l)] if m}
    check('"Black Toner"' in lines.get(1784, ''), 'supply 1 caption: %r' % lines.get(1784))
    check('"    Cyan Toner"' in lines.get(1788, ''), 'a sub-item is indented: %r' % lines.get(1788))
    check('Printer is not support' not in out, 'no address, no question to the device: ' + out)


def consumables_with_device(bin_dir, work):
    p = Printer(bin_dir, work, 'Consumables Printer', device_library='paperlists_standin_ddproc.so')
    answers = os.path.join(work, 'answers.txt')
    p.env['QXV_DEVICE_ANSWERS'] = answers

    def answer(lines):
        with open(answers, 'w') as f:
            f.write('address 192.0.2.44\n' + lines)

    answer('supply Consumable1|1|37|0x000000FF\n'
           'supply Consumable2|2|9|0\n'
           'supply Consumable3|2|2|0\n'
           'supply Consumable4|3|0|0\n'
           'supply Consumable5|0|0|0\n')
    script = ('sheet\n  page 207\n  click 1101\n  press cancel\n'
              'dialog 152\n  state\n  png consumables-device.png\n  click 1783\n  cancel\nshell 42\n')
    out = p.printer_sheet('consumables-device', script)
    # The shop of the model's data file is a web address of the https scheme: it is opened.
    shells = [l for l in out.splitlines() if l.startswith('shell')]
    check(len(shells) == 1 and 'https://supplies.example.com/order?model=QX-C9500' in shells[0],
          'the supplies shop opens: %r' % shells)
    lines = {int(m.group(1)): l for l in out.splitlines() for m in [re.match(r'control (\d+) ', l)] if m}
    # Supply 1: a level of 37 shows the bar at 37 and "37%", no state text.
    check('position 37' in lines.get(1786, '') and 'hidden' not in lines.get(1786, ''),
          'level bar at 37: %r' % lines.get(1786))
    check('"37%"' in lines.get(1787, '') and 'hidden' not in lines.get(1787, ''), 'percent text: %r' % lines.get(1787))
    check('hidden' in lines.get(1785, ''), 'no state text beside a level: %r' % lines.get(1785))
    # Supply 2: state code 9 shows an empty state text; supply 3: code 2 is "Near Empty".
    check(lines.get(1789, '').startswith('control 1789 Static ""') and 'hidden' not in lines.get(1789, ''),
          'an unknown state shows nothing: %r' % lines.get(1789))
    check('hidden' in lines.get(1790, ''), 'no bar beside a state: %r' % lines.get(1790))
    check('"Near Empty"' in lines.get(1793, ''), 'state 2: %r' % lines.get(1793))
    # Supply 4 is not present: its label goes too; supply 5 shows only its label.
    check(all('hidden' in lines.get(1796 + k, '') for k in range(4)), 'an absent supply is hidden')
    check('hidden' not in lines.get(1800, '') and all('hidden' in lines.get(1801 + k, '') for k in range(3)),
          'a supply with nothing to show keeps its label: %r' % [lines.get(1800 + k) for k in range(4)])

    # A model the device does not support is reported with the printer's name as caption.
    answer('model-unsupported\n')
    out = p.printer_sheet('consumables-unsupported', script.replace('  state\n  png consumables-device.png\n', '').replace('  click 1783\n', '') +
                          'messagebox 1\n')
    check('messagebox "Consumables Printer" "Printer is not support."' in out, 'unsupported model: ' + out)

    # The device's answers at activation (the device link is on by default): the installed
    # options it reports reach the DevOption.
    answer('option OpHDD|DisOpHDD\n')
    before = p.devoption()
    out = p.printer_sheet('acquire', 'sheet\n  page 207\n  press ok\n')
    check('result IDOK' in out, 'acquisition: ' + out)
    check('DevOption.OpHDD: EnaOpHDD -> DisOpHDD' in out or struct.unpack_from('<i', before, OPTION_VALUES_AT)[0] == 0,
          'the device\'s answer for the hard disk is taken: ' + out)


def initialize_page(bin_dir, work):
    p = Printer(bin_dir, work, 'Initialize Printer')
    add = ['--add-page', 'Prc_DocInitializeProc:161']
    # Department passwords: four characters from 2 to 9999 pass, 1 and short ones are refused.
    for text, accepted in (('0001', False), ('12', False), ('0002', True), ('9999', True)):
        script = 'sheet\n  page 161\n  check 1229 1\n  type 1875 "%s"\n  press ok\n' % text
        if not accepted:
            script += '  press cancel\nmessagebox 1\n'
        out = p.sheet('init-' + text, script, add)
        check(('result IDOK' in out) == accepted, 'department password %s accepted=%s: %s' % (text, accepted, out))
        check(('messagebox' in out) != accepted, 'department password %s warns=%s: %s' % (text, not accepted, out))
        check(text not in out.replace('init-' + text, ''), 'the password %s is not shown: %s' % (text, out))
        if accepted:
            check('szDeptPassword: (changed)' in out, 'the password change is named, not shown: ' + out)
            if text == '0002':
                check('bAccountTrackReady: 0 -> 1' in out, 'the account track switch is stored: ' + out)
    # An emptied field lets the page be left.
    out = p.sheet('init-empty', 'sheet\n  page 161\n  type 1875 ""\n  press ok\n', add)
    check('result IDOK' in out and 'messagebox' not in out, 'an empty password passes: ' + out)

    # Cancel in each of the three dialogs leaves the document as it was: none of the dialog's
    # fields is among what the sheet's OK stored.
    fields = {158: ('bRecipientUser', 'szRecipientUserName', 'byRecipientPassword', 'nRecipientPasswordLen'),
              160: ('szDepartmentName', 'byDepartmentPassword', 'nDepartmentPasswordLen'),
              159: ('szEmailAddress',)}
    for button, dialog, steps in ((1867, 158, '  click 1872\n  type 1874 "Robin"\n  type 2028 "pw"\n'),
                                  (1233, 159, '  type 1880 "someone@example.com"\n')):
        switch = {1867: 1866, 1220: 1229, 1233: 1218}[button]
        # The other two switches off: the model's rules may grey one dialog's button while
        # another switch is on.
        others = ''.join('  check %d 0\n' % o for o in (1866, 1229, 1218) if o != switch)
        script = ('sheet\n  page 161\n%s  check %d 1\n  click %d\n  press ok\ndialog %d\n%s  cancel\n' %
                  (others, switch, button, dialog, steps))
        out = p.sheet('cancel-%d' % dialog, script, add)
        check('dialog %d' % dialog in out and 'result IDOK' in out, 'dialog %d opened and the sheet closed: %s' % (dialog, out))
        changed = [l.split(':')[0] for l in out.splitlines() if ' -> ' in l or l.endswith('(changed)')]
        check(not [f for f in changed if f in fields[dialog]],
              'cancel in %d leaves its fields: %r' % (dialog, changed))
    # The shipped model's My Tab rules hide the account track button: the dialog is opened as
    # the pop-up of its template.
    def dialog(label, text):
        script = os.path.join(p.work, label + '.txt')
        with open(script, 'w') as f:
            f.write(text)
        return run([p.tool('qxvui'), 'dialog', '--printer', p.name, '--id', '160', '--script', script], p.env)
    out = dialog('cancel-160', 'dialog 160\n  type 1870 "Sales"\n  type 2029 "77"\n  cancel\n')
    changed = [l.split(':')[0] for l in out.splitlines() if ' -> ' in l or l.endswith('(changed)')]
    check('result IDCANCEL' in out and not [f for f in changed if f in fields[160]],
          'cancel in 160 leaves its fields: %r' % changed)
    out = dialog('ok-160', 'dialog 160\n  type 1870 "Sales"\n  type 2029 "77"\n  ok\n')
    check('szDepartmentName:  -> Sales' in out and 'nDepartmentPasswordLen: (changed)' in out, 'dialog 160 OK: ' + out)
    check(' 77' not in out and '>77' not in out, 'the department password is not shown: ' + out)

    # OK in the user authentication dialog keeps the recipient, its name and the enciphered password.
    out = p.sheet('ok-158', 'sheet\n  page 161\n  check 1866 1\n  click 1867\n  press ok\n'
                            'dialog 158\n  click 1872\n  type 1874 "Robin"\n  type 2028 "Pw1"\n  ok\n', add)
    check('bRecipientUser: 0 -> 1' in out and 'szRecipientUserName:  -> Robin' in out, 'dialog 158 OK: ' + out)
    check('Pw1' not in out, 'the recipient password is not shown: ' + out)
    # The public user disables the name and the password.
    out = p.sheet('public-158', 'sheet\n  page 161\n  check 1866 1\n  click 1867\n  press cancel\n'
                                'dialog 158\n  click 1871\n  state 1874\n  state 2028\n  cancel\n', add)
    names = [l for l in out.splitlines() if l.startswith('control 1874') or l.startswith('control 2028')]
    check(len(names) == 2 and all('disabled' in l for l in names), 'the public user disables its edits: %r' % names)
    # Dialog 159 takes an address with double-byte characters and one at-sign.
    out = p.sheet('ok-159', 'sheet\n  page 161\n  check 1218 1\n  click 1233\n  press ok\n'
                            'dialog 159\n  type 1880 "\u5c71\u7530@example.jp"\n  ok\n', add)
    check('result IDOK' in out and 'messagebox' not in out, 'a double-byte address is taken: ' + out)


def main():
    bin_dir, work, model_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    model = Model(model_dir)
    device_option_page(bin_dir, work, model)
    consumables_with_device(bin_dir, work)
    initialize_page(bin_dir, work)
    sys.exit(verdict())


if __name__ == '__main__':
    main()
