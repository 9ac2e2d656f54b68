#!/usr/bin/env python3
"""The My Tab page through qxvui on a printer of the shipped model: the copies of the default
arrangement change the document as the pages they come from do, the Default button reaches every
hosted page, the context menu rearranges the groups (the stored "MyTabData" read with struct),
the setting dialog's lists work from inside their frames and its arrow buttons show their icons
(read off its PNG), the management switches hide the setting button and the menu, and a shared
arrangement naming a group the model does not offer shows only the offered ones.

usage: mytab_page_test.py BIN_DIR WORK_DIR
"""
import os
import re
import shutil
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', '..', '..', 'xps',
                                'filter', 'common', 'testsupport'))
import pipejob  # noqa: E402  (the PNG reader)
from pagescript import check, run, registry_values, verdict  # noqa: E402

PRINTER = 'MyTab Page Printer'


# Template 820's buttons in dialog units (x, y, cx, cy): the arrow buttons show an icon at
# their left, the remove button and the name combo's Add button their caption alone.
ARROW_BUTTONS = {827: (160, 40, 36, 14), 828: (160, 60, 36, 14), 830: (212, 168, 40, 14), 831: (256, 168, 40, 14),
                 838: (302, 168, 84, 14)}
PLAIN_BUTTONS = {829: (160, 80, 36, 14), 834: (160, 200, 36, 14)}
DIALOG_UNITS = (400, 242)


def check_arrow_icons(path, when):
    """The icons' blue shows in the left part of each arrow button and nowhere on the plain
    buttons. The picture is the window: its border and caption lie around the client, whose
    size is the template's in pixels of the dialog font (6 by 13 pixels per 4 by 8 units)."""
    if not os.path.exists(path):
        check(False, 'a PNG of the setting dialog %s: %s' % (when, path))
        return
    width, height, rows = pipejob.png_pixels(path)
    border = (width - DIALOG_UNITS[0] * 6 // 4) // 2
    top = height - border - DIALOG_UNITS[1] * 13 // 8

    def blue(x, y, cx, cy):
        left, right = border + x * 6 // 4 + 2, border + (x + cx) * 6 // 4 - 2
        upper, lower = top + y * 13 // 8 + 2, top + (y + cy) * 13 // 8 - 2
        right = min(right, left + 24)  # the icon's part: 5 pixels in, 16 wide
        return sum(1 for row in rows[upper:lower] for r, g, b in row[left:right] if b > 150 and r < 120 and g < 180)

    for control, rect in ARROW_BUTTONS.items():
        check(blue(*rect) >= 10, 'button %d shows its icon %s (%d blue pixels)' % (control, when, blue(*rect)))
    for control, rect in PLAIN_BUTTONS.items():
        check(blue(*rect) == 0, 'button %d shows no icon %s (%d blue pixels)' % (control, when, blue(*rect)))


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, QXV_ROOT=work)
    tool = lambda name: os.path.join(bin_dir, name)
    drv = os.path.join(work, 'driver')
    os.makedirs(drv)
    for f in ('QXVPSUIP.so', 'QXVPSUIP.QDT', 'QXVUIPRC.so', 'QXVLIBWS.so', 'QXVUIRES.so', 'QXVDDPRC.QDT'):
        shutil.copy(os.path.join(bin_dir, f), drv)
    run([tool('qxvadmin'), 'add-printer', PRINTER, '--driver-dir', drv, '--config-file', 'QXVPSUIP.so',
         '--file', os.path.join(work, 'port.prn')], env)
    run([tool('qxvsettings'), 'init', '--printer', PRINTER], env)

    def script(name, text):
        path = os.path.join(work, name)
        with open(path, 'w') as f:
            f.write(text)
        return path

    def sheet(name, text, png=None):
        args = [tool('qxvui'), 'sheet', '--printer', PRINTER, '--script', script(name, text)]
        if png:
            args += ['--png', png]
        return run(args, env)

    def management(name, clicks):
        text = 'dialog 861\n' + ''.join('  click %d\n' % c for c in clicks) + '  ok\n'
        return run([tool('qxvui'), 'dialog', '--printer', PRINTER, '--id', '861', '--script',
                    script(name, text)], env)

    def user_value(name):
        registry = os.path.join(work, 'registry.txt')
        run([tool('qxvadmin'), 'export', registry], env)
        with open(registry, encoding='utf-8-sig') as f:
            return registry_values(f.read(), '\\Software\\TERVANE\\driver\\' + PRINTER).get(name)

    def user_arrangement():
        data = user_value('MyTabData')
        if data is None:
            return None
        check(len(data) % 4 == 0, 'MyTabData of whole int32 values')
        return list(struct.unpack('<%di' % (len(data) // 4), data))

    # The Basic page's landscape radio, copied on My Tab from the shipped default arrangement.
    png = os.path.join(work, 'png')
    out = sheet('landscape.txt', 'sheet\n  page 800\n  state 1063\n  state 1064\n  state 1026\n'
                '  click 1023\n  press ok\n', png)
    check('nOrientation: 1 -> 2\n' in out, 'the copied radio sets the orientation: ' + out)
    for present in ('control 1063 ', 'control 1064 ', 'control 1026 '):
        check(present + '(not found)' not in out and present in out, 'default group %s copied: %s' % (present, out))
    page = os.path.join(png, 'page-800.png')
    check(os.path.exists(page) and os.path.getsize(page) > 1000, 'a PNG of the My Tab page')
    check(user_arrangement() is None, 'showing My Tab stores no arrangement')

    # The guide's check box reaches the user's "MyTabInfo" only with OK; then the guide stays hidden.
    before = user_value('MyTabInfo')
    sheet('guide-cancel.txt', 'sheet\n  page 800\n  click 814\n  press cancel\n')
    check(user_value('MyTabInfo') == before, 'Cancel stores no guide flag: %r -> %r' % (before, user_value('MyTabInfo')))
    sheet('guide.txt', 'sheet\n  page 800\n  click 814\n  press ok\n')
    info = user_value('MyTabInfo')
    check(info is not None and struct.unpack('<i', info) == (1,), 'guide flag stored: %r' % info)
    out = sheet('guide-hidden.txt', 'sheet\n  page 800\n  state 816\n  press cancel\n')
    check(re.search(r'control 816 .*hidden', out) is not None, 'the guide is hidden: ' + out)

    # The Default button reaches the Finishing page after the Basic page handled it.
    out = sheet('staple.txt', 'sheet\n  page 800\n  click 1026\n  press ok\n')
    check('bStaple: 0 -> 1\n' in out, 'the copied staple check box: ' + out)
    out = sheet('default.txt', 'sheet\n  page 800\n  click 1023\n  click 1026\n  click 1032\n  press ok\n')
    check('nOrientation' not in out and 'bStaple' not in out, 'Default restores both hosted pages: ' + out)

    # The context menu moves the orientation group to the end of the right column; the content is
    # rebuilt at once behind the waiting dialog.
    out = sheet('menu.txt', 'menu 903\nsheet\n  page 800\n  context 1023\n  state 1023\n  press ok\n')
    check('menu 903' in out and 'dialog 840' in out, 'the menu was shown and the content rebuilt: ' + out)
    check('control 1023 (not found)' not in out, 'the group is copied again after the rebuild: ' + out)
    check(user_arrangement() == [1064, -1, 1026, 1063, 0], 'stored arrangement: %s' % user_arrangement())
    # The same on the Basic page itself: moving and removing are not offered there, adding is.
    sheet('menu-page.txt', 'menu 902\nsheet\n  page 200\n  context 1023\n  press ok\n')
    check(user_arrangement() == [1064, 1063, -1, 1026, 0], 'added from the Basic page: %s' % user_arrangement())

    # The setting dialog: a group already placed is not added again; a new one goes to the end of
    # the right column; OK stores the columns and the page shows the new group at once.
    out = sheet('setting.txt', 'sheet\n  page 800\n  click 811\n  state 1036\n  press ok\n'
                'dialog 820\n  listbox 822 0\n  click 827\n  state 824\n  listbox 822 2\n  click 828\n'
                '  state 826\n  png setting\n  ok\n', png)
    check('control 824 ListBox "" items 2 ' in out, 'a placed group is not added twice: ' + out)
    check('control 826 ListBox "" items 2 ' in out, 'the new group is in the right column: ' + out)
    check('control 1036 (not found)' not in out and 'control 1036 ' in out, 'the page rebuilt its content: ' + out)
    check(user_arrangement() == [1064, 1063, -1, 1026, 1036, 0], 'setting dialog stored: %s' % user_arrangement())
    out = sheet('setting-cancel.txt', 'sheet\n  page 800\n  click 811\n  press ok\n'
                'dialog 820\n  listbox 824 0\n  click 829\n  cancel\n')
    check(user_arrangement() == [1064, 1063, -1, 1026, 1036, 0], 'Cancel keeps the arrangement: %s' % user_arrangement())
    # Moving the first entry of a column up changes nothing; the other-column button moves it.
    sheet('setting-move.txt', 'sheet\n  page 800\n  click 811\n  press ok\n'
          'dialog 820\n  listbox 824 0\n  click 830\n  click 838\n  ok\n')
    check(user_arrangement() == [1063, -1, 1026, 1036, 1064, 0], 'moved to the other column: %s' % user_arrangement())

    # The lists sit in the dialog's frames: choosing in one column clears the other (the frame
    # hands the selection change on), so Down and Remove act on the right column alone. Entries
    # 3 and 5 of the Basic page's groups are Feed Direction (3352) and Post Card (3299).
    out = sheet('setting-frames.txt', 'sheet\n  page 800\n  click 811\n  press ok\n'
                'dialog 820\n  listbox 822 3\n  click 827\n  listbox 822 5\n  click 828\n'
                '  listbox 824 0\n  listbox 826 0\n  state 824\n  click 831\n  click 829\n'
                '  listbox 824 1\n  click 838\n  state 824\n  state 826\n  png frames.png\n  ok\n', png)
    check('control 824 ListBox "" items 2 selected -1 ' in out, 'the right column took the choice: ' + out)
    check('control 824 ListBox "" items 1 ' in out and 'control 826 ListBox "" items 4 selected 3 ' in out,
          'moved to the end of the other column: ' + out)
    check(user_arrangement() == [1063, -1, 1036, 1064, 3299, 3352, 0], 'frames stored: %s' % user_arrangement())
    check_arrow_icons(os.path.join(png, 'frames.png'), 'from Windows XP on')
    # Before Windows XP the same buttons are owner-drawn, with the same icons.
    old = os.path.join(work, 'png-2000')
    run([tool('qxvui'), 'sheet', '--printer', PRINTER, '--script', script('setting-2000.txt',
         'sheet\n  page 800\n  click 811\n  press ok\ndialog 820\n  png frames.png\n  cancel\n'), '--png', old],
        dict(env, QXV_OSVERSION='5.0.2195'))
    check_arrow_icons(os.path.join(old, 'frames.png'), 'before Windows XP')
    check(user_arrangement() == [1063, -1, 1036, 1064, 3299, 3352, 0], 'Cancel kept: %s' % user_arrangement())

    # Open 1 with edit 0: no setting button, no menu, the arrangement stays.
    out = management('edit-off.txt', [864])
    check('MT_MngEdit: 1 -> 0' in out, 'editing switched off: ' + out)
    out = sheet('locked.txt', 'menu 906\nsheet\n  page 800\n  state 811\n  context 1023\n  page 200\n'
                '  context 1023\n  press ok\n')
    check(re.search(r'control 811 .*hidden', out) is not None, 'the setting button is hidden: ' + out)
    check('menu 906' not in out, 'no context menu: ' + out)
    check(user_arrangement() == [1063, -1, 1036, 1064, 3299, 3352, 0], 'arrangement unchanged: %s' % user_arrangement())

    # A shared arrangement with a leader the model never offers (1299) and without 1064.
    management('share-on.txt', [864, 863])
    shared = struct.pack('<5i', 1299, 1063, -1, 1026, 0).hex()
    run([tool('qxvadmin'), 'set-data', PRINTER, 'MyTabData', '--hex', shared], env)
    out = sheet('shared.txt', 'sheet\n  page 800\n  state 1299\n  state 1063\n  state 1026\n  state 1064\n'
                '  press ok\n')
    check('control 1299 (not found)' in out, 'a leader the model does not offer is not copied: ' + out)
    check('control 1064 (not found)' in out, 'the shared arrangement is used: ' + out)
    check('control 1063 (not found)' not in out and 'control 1026 (not found)' not in out,
          'the offered groups are copied: ' + out)

    sys.exit(verdict())


if __name__ == '__main__':
    main()
