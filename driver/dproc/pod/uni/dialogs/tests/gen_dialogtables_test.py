#!/usr/bin/env python3
"""Runs gen_dialogtables.py on a small page and pop-up and reads its output back: the rows of
every table come out in row order whichever source holds them, each id once under its source,
the bindings split by block; and every fault of a source stops the build with the line it is on.

usage: gen_dialogtables_test.py gen_dialogtables.py
"""
import os
import re
import subprocess
import sys
import tempfile

PAGE = """\
# A test page.

texts Page_Test
control 3 none COMBO Tray1 on IDP_TEST note "no control of its own"

IDD_PAGE_TEST 300 "the page template"
  hint 1
IDP_TEST 10 "the page id"
  hint 0

IDC_Copies 1011 "edit Copies"
  control 0 EDIT Copies on IDP_TEST IDD_PAGE_TEST icon IDC_INFO_Copies partners IDC_Copies_PARTNER field nCopies U16 key Copies note "page Test"
IDC_Copies_PARTNER 1012 "partner of Copies"
IDC_Portrait 1020 "radio Orientation = Portrait"
  control 2 RADIO Orientation=Portrait on IDP_TEST partners IDC_Copies_PARTNER field nOrientation U8 key Portrait note "given"
IDC_Open 1030 "button Open"
  control 1 BUTTON Open on IDP_TEST opens RunTestDialog devfield - note "page Test"
IDC_INFO_Copies 1120 "info icon of Copies"
  icon 1 bitmap 202
IDC_Settings 1140 "button Settings"
  opens RunOtherDialog

table Page_Test
  row "Prop_Test" IDD_PAGE_TEST
  row "Copies" IDC_Copies_PARTNER
  row "Portrait" IDC_Portrait -1 2
"""

POPUP = """\
# A test pop-up.

texts Dlg_Test
launcher RunTestDialog template IDD_TEST key "Dlg_Test" proc TestDlgProc
launcher RunOtherDialog chooser ChooseOther key "" proc OtherDlgProc proc2 Other2DlgProc
devfield Lumidex bLumidex U8

IDD_TEST 150 "the test dialog"

IDC_TestName 1502 "edit \\"TestName\\""
  control 4 EDIT TestName on IDD_TEST key TestName field szName 32 note "dialog Test"
IDC_INFO_TestName 1503 "info icon of TestName"
  icon 0
  shows NameTooLong heading 1 line 42 line 43
  shows always run NameText

table Dlg_Test
  row "Dlg_Test" IDD_TEST
  row "TestName" 1502
"""

errors = []


def check(what, got, want):
    if got != want:
        errors.append('%s: got %r, want %r' % (what, got, want))


def run(generator, page, popup, tmp):
    root = os.path.join(tmp, 'src')
    os.makedirs(os.path.join(root, 'pages'), exist_ok=True)
    os.makedirs(os.path.join(root, 'popups', 'test'), exist_ok=True)
    with open(os.path.join(root, 'pages', 'test.rows'), 'w') as f:
        f.write(page)
    with open(os.path.join(root, 'popups', 'test', 'test.rows'), 'w') as f:
        f.write(popup)
    out = os.path.join(tmp, 'out')
    result = subprocess.run(
        [sys.executable, generator, out, root, os.path.join(root, 'popups', 'test', 'test.rows'),
         os.path.join(root, 'pages', 'test.rows')], capture_output=True, text=True)
    return result, out


def rows(path, macro):
    return [m.group(1) for m in re.finditer(r'^%s\((.*)\)$' % macro, open(path).read(), re.M)]


def good_sources(generator):
    with tempfile.TemporaryDirectory() as tmp:
        result, out = run(generator, PAGE, POPUP, tmp)
        check('exit status', (result.returncode, result.stderr), (0, ''))
        if result.returncode:
            return
        check('control rows', rows(os.path.join(out, 'featurecontrols.def'), 'CONTROL_ROW'), [
            '"page Test", PAGES(IDP_TEST, IDD_PAGE_TEST), IDC_Copies, EDIT, "Copies", "", IDC_INFO_Copies, '
            'PARTNERS(IDC_Copies_PARTNER)',
            '"page Test", PAGES(IDP_TEST), IDC_Open, BUTTON, "Open", "", 0, PARTNERS()',
            '"given", PAGES(IDP_TEST), IDC_Portrait, RADIO, "Orientation", "Portrait", 0, PARTNERS(IDC_Copies_PARTNER)',
            '"no control of its own", PAGES(IDP_TEST), 0, COMBO, "Tray1", "", 0, PARTNERS()',
            '"dialog Test", PAGES(IDD_TEST), IDC_TestName, EDIT, "TestName", "", 0, PARTNERS()'])
        icons = os.path.join(out, 'infoicons.def')
        check('icon rows', rows(icons, 'INFO_ICON'), ['IDC_INFO_TestName, 198', 'IDC_INFO_Copies, 202'])
        check('hint rows', rows(icons, 'HINT_ROW'), ['IDP_TEST', 'IDD_PAGE_TEST'])
        bindings = os.path.join(out, 'featurebindings.def')
        check('document bindings', rows(bindings, 'DOC_BINDING'), [
            '"Copies", nCopies, FIELD_WIDTH_U16', '"Orientation", nOrientation, FIELD_WIDTH_U8',
            '"TestName", szName, FIELD_WIDTH_32'])
        check('device-option bindings', rows(bindings, 'DEV_BINDING'), ['"Lumidex", bLumidex, FIELD_WIDTH_U8'])
        check('unbound printer-side items', rows(bindings, 'DEV_UNBOUND'), ['"Open"'])
        check('launchers', rows(os.path.join(out, 'launchers.def'), 'LAUNCHER'), [
            'RunTestDialog, TEMPLATE(IDD_TEST), "Dlg_Test", "TestDlgProc", nullptr',
            'RunOtherDialog, ChooseOther, "", "OtherDlgProc", "Other2DlgProc"'])
        check('info-icon texts', rows(os.path.join(out, 'infoiconshows.def'), 'ICON_SHOWS'), [
            'IDC_INFO_TestName, NameTooLong, ICON_LINES, 1, 42, 43, nullptr',
            'IDC_INFO_TestName, Always, ICON_RUN, -1, 0, 0, Run_NameText'])
        display = open(os.path.join(out, 'dispstringtables.def')).read()
        check('display-string tables, by source', re.findall(r'^(DISP_\w+)\((.*)\)$', display, re.M), [
            ('DISP_TABLE', 'Page_Test'), ('DISP_ROW', '"Prop_Test", IDD_PAGE_TEST'), ('DISP_ROW', '"Copies", IDC_Copies_PARTNER'),
            ('DISP_ROW', '"Portrait", IDC_Portrait, -1, 2'), ('DISP_END', ''), ('DISP_TABLE', 'Dlg_Test'),
            ('DISP_ROW', '"Dlg_Test", IDD_TEST'), ('DISP_ROW', '"TestName", 1502'), ('DISP_END', '')])
        header = open(os.path.join(out, 'qxvlibws_ids.h')).read()
        defines = re.findall(r'^#define (\w+) +(-?\d+)(?: /\* (.*) \*/)?$', header, re.M)
        check('id names', defines, [
            ('IDD_PAGE_TEST', '300', 'the page template'), ('IDP_TEST', '10', 'the page id'),
            ('IDC_Copies', '1011', 'edit Copies'), ('IDC_Copies_PARTNER', '1012', 'partner of Copies'),
            ('IDC_Portrait', '1020', 'radio Orientation = Portrait'), ('IDC_Open', '1030', 'button Open'),
            ('IDC_INFO_Copies', '1120', 'info icon of Copies'), ('IDC_Settings', '1140', 'button Settings'),
            ('IDD_TEST', '150', 'the test dialog'),
            ('IDC_TestName', '1502', 'edit "TestName"'), ('IDC_INFO_TestName', '1503', 'info icon of TestName')])
        check('sources named in the header', re.findall(r'^/\* (\S+\.rows): (.*) \*/$', header, re.M),
              [('pages/test.rows', 'A test page'), ('popups/test/test.rows', 'A test pop-up')])
        for part in ('pages', 'popups', 'dialogs', 'templates'):
            check('qxvlibws_ids_%s.h' % part, '#include "qxvlibws_ids.h"' in open(os.path.join(out, 'qxvlibws_ids_%s.h' % part)).read(), True)
        # A second run over the same sources leaves the outputs as they are (nothing rebuilds).
        stamp = os.stat(os.path.join(out, 'qxvlibws_ids.h')).st_mtime_ns
        os.utime(os.path.join(out, 'qxvlibws_ids.h'), ns=(stamp - 10**9, stamp - 10**9))
        run(generator, PAGE, POPUP, tmp)
        check('unchanged output kept', os.stat(os.path.join(out, 'qxvlibws_ids.h')).st_mtime_ns, stamp - 10**9)


# Each fault: the source changed (page or pop-up, text replaced, with what) and what the message
# must say; the build stops with the file and line of the fault.
FAULTS = [
    ('page', 'IDC_Open 1030', 'IDC_Copies 1030', 'pages/test.rows:16: IDC_Copies is also named in pages/test'),
    ('popup', 'control 4 EDIT', 'control 2 EDIT', 'popups/test/test.rows:11: control-table row 2 is also at pages/test.rows:15'),
    ('popup', 'control 4 EDIT', 'control 5 EDIT', 'the control-table table has no row 4'),
    ('page', '  icon 1 bitmap 202', '  icon 2 bitmap 202', 'the info-icon table has no row 1'),
    ('page', '  icon 1 bitmap 202', '  icon 1 bitmap 204', 'pages/test.rows:19: bitmap 204 is none of the icon pairs'),
    ('page', 'partners IDC_Copies_PARTNER field nCopies', 'partners IDC_Copies_LABEL field nCopies', 'pages/test.rows:12: partner IDC_Copies_LABEL is named in no source'),
    ('page', 'key Copies', 'key Portrait', 'pages/test.rows:12: no row Portrait of the dialog\'s display-string tables shows IDC_Copies or a partner'),
    ('popup', 'key TestName', 'key Copies', 'popups/test/test.rows:11: no row Copies of the dialog\'s display-string tables shows IDC_TestName or a partner'),
    ('page', 'RADIO Orientation=Portrait', 'RADIO Orientation', 'pages/test.rows:15: a radio button, and only one, names its option value'),
    ('page', 'opens RunTestDialog', 'opens RunMissingDialog', 'pages/test.rows:17: no launcher RunMissingDialog'),
    ('page', '  opens RunOtherDialog', '  opens RunNoneDialog', 'pages/test.rows:21: no launcher RunNoneDialog'),
    ('page', '  opens RunOtherDialog', '  lists RunOtherDialog', "pages/test.rows:21: 'lists' binds nothing"),
    ('page', 'texts Page_Test', 'texts Page_Missing', 'pages/test: no display-string table Page_Missing'),
    ('popup', 'devfield Lumidex bLumidex U8', 'field Copies nCopies U16', 'popups/test/test.rows:6: feature Copies is bound already at pages/test.rows:12'),
    ('page', 'field nOrientation U8', 'field nOrientation U24', 'pages/test.rows:15: field takes a field name and a width'),
    ('page', 'EDIT Copies on IDP_TEST IDD_PAGE_TEST', 'EDIT Copies', 'pages/test.rows:12: the row names no page or dialog'),
    ('page', 'BUTTON Open on IDP_TEST opens RunTestDialog devfield - note "page Test"', 'BUTTON Open on IDP_TEST', 'pages/test.rows:17: the row says nowhere where it was settled'),
    ('page', 'control 3 none COMBO Tray1 on IDP_TEST note "no control of its own"', 'control 3', 'pages/test.rows:4: control ROW NAME|none'),
    ('page', 'COMBO Tray1', 'SLIDER Tray1', "pages/test.rows:4: type 'SLIDER' is none of"),
    ('popup', 'launcher RunTestDialog template IDD_TEST key', 'launcher RunTestDialog template IDD_NONE key', 'popups/test/test.rows:4: template IDD_NONE is named in no source'),
    ('popup', ' proc OtherDlgProc', '', 'popups/test/test.rows:5: launcher FUNCTION'),
    ('page', 'IDC_INFO_Copies 1120 "info icon of Copies"', 'IDC_INFO_Copies 1120 "info */ icon"', 'pages/test.rows:18: a comment may not hold */'),
    ('page', 'IDP_TEST 10 "the page id"', 'IDP_TEST ten "the page id"', 'pages/test.rows:8: NAME VALUE "comment" expected'),
    ('popup', 'table Dlg_Test', 'table Page_Test', 'popups/test/test.rows:17: table Page_Test is also defined at pages/test.rows:23'),
    ('page', '  row "Copies" IDC_Copies_PARTNER', '  row "Copies" IDC_Copies_LABEL', 'pages/test.rows:25: control IDC_Copies_LABEL is named in no source'),
    ('page', '  row "Copies" IDC_Copies_PARTNER', '  row "Copies"', 'pages/test.rows:25: row "KEY" ID... expected in table Page_Test'),
    ('page', '  row "Copies" IDC_Copies_PARTNER', '  row "Copies" IDC_Copies_PARTNER+1', "pages/test.rows:25: 'IDC_Copies_PARTNER+1' is no control id"),
    ('popup', '  row "Dlg_Test" IDD_TEST\n  row "TestName" 1502\n', '', 'popups/test/test.rows:17: table Dlg_Test has no rows'),
    ('popup', '  shows always run NameText', '  shows always line 0', 'popups/test/test.rows:15: shows WHEN'),
    ('popup', 'heading 1 line 42', 'heading 9 line 42', 'popups/test/test.rows:14: heading takes a bit from 0 to 8'),
    ('popup', 'line 42 line 43', 'line 42 line 43 line 44', 'popups/test/test.rows:14: shows WHEN'),
    ('page', '  opens RunOtherDialog', '  shows always hide', 'pages/test.rows:21: IDC_Settings has no row of the info-icon table'),
    ('popup', 'texts Dlg_Test', 'texts Dlg_Missing', 'popups/test/test: no display-string table Dlg_Missing'),
]


def faults(generator):
    for which, old, new, message in FAULTS:
        page, popup = PAGE, POPUP
        if which == 'page':
            if old not in page:
                errors.append('fault %r: %r is not in the page' % (message, old))
                continue
            page = page.replace(old, new, 1)
        else:
            if old not in popup:
                errors.append('fault %r: %r is not in the pop-up' % (message, old))
                continue
            popup = popup.replace(old, new, 1)
        with tempfile.TemporaryDirectory() as tmp:
            result, out = run(generator, page, popup, tmp)
            check('exit status for %r' % message, result.returncode, 1)
            if message not in result.stderr:
                errors.append('fault %r: the message was %r' % (message, result.stderr))
            check('no output for %r' % message, os.path.exists(out), False)


def main():
    generator = sys.argv[1]
    good_sources(generator)
    faults(generator)
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
