#!/usr/bin/env python3
"""Writes the tables of the pages and dialogs from their row sources.

Every page (driver/dproc/pod/uni/pages/*.rows), pop-up (popups/<family>/*.rows) and the shared
controls (dialogs/*.rows) has one source. A line of a source is one of:

  NAME VALUE "comment"        an id of QXVLIBWS by name: a template, page, hint, menu, icon or
                              control id; the lines indented below it bind that id:
    control ROW TYPE FEATURE[=OPTION] on PAGE... [icon NAME] [partners NAME...]
            [field CNAME WIDTH | devfield CNAME WIDTH | devfield -] [key KEY] [opens LAUNCHER]
            note "TEXT"
                              row ROW of the control table: the control bound to its feature
                              (a radio button to the named option value of it), the pages and
                              dialogs it is on, its info icon and partner controls, the field of
                              the private document block (field) or of the device-option block
                              (devfield; "-" for a printer-side item with no field) the feature
                              reads and writes at that width (U8, S8, U16, S16, 32, 32_READ_ONLY),
                              the display-string key of its text, the pop-up it opens and where
                              the row was settled
    icon ROW [bitmap ID]      row ROW of the info-icon table, drawn with the bitmap pair ID/ID+1
                              of QXVUIRES (198 when not given)
    hint ROW                  row ROW of the hint table
    shows WHEN TEXT           what the info icon shows without a rule: when the condition WHEN
                              holds (a Cond_WHEN of infoiconconditions.cpp; "always" holds
                              always), TEXT, which is "[heading BIT] line ENTRY [line ENTRY]" (the
                              "ToolChipStr" entries, after the heading of that bit), "run ACTION"
                              (Run_ACTION writes the text) or "hide"; of an icon's rows the first
                              whose condition holds applies
    opens LAUNCHER            the pop-up a control without a control-table row opens
  control ROW NAME|none ...   a control-table row whose control's id is named in another source
                              (or that has no control of its own), on a page of this source
  field FEATURE CNAME WIDTH   a feature bound to a field without a control-table row of its own
  devfield FEATURE CNAME WIDTH | devfield FEATURE -
  texts TABLE                 a display-string table the dialog fills itself from (the keys of
                              its rows are looked up there)
  table TABLE                 the built-in display-string table TABLE, defined here; the lines
    row "KEY" ID...           indented below it are its rows in order: the data-file key and the
                              controls that show the text (-1 for a text-only row); the first row
                              names the dialog or page
  launcher FUNCTION (template NAME | chooser FUNCTION) key "KEY" proc NAME [proc2 NAME]
                              the function that opens the pop-up

From all sources it writes, into the output folder:
  qxvlibws_ids.h          every id by name (plain #defines: the resource compiler reads it too),
                          with qxvlibws_ids_pages.h, _popups.h, _dialogs.h and _templates.h
                          that include it;
  featurecontrols.def     CONTROL_ROW rows of the control table, in row order;
  featurebindings.def     DOC_BINDING, DEV_BINDING and DEV_UNBOUND rows of the fixed bindings of
                          features to fields;
  infoicons.def           INFO_ICON rows of the info-icon table and HINT_ROW rows of the hint
                          table, in row order;
  launchers.def           LAUNCHER rows of the pop-up launchers;
  infoiconshows.def       ICON_SHOWS rows of the texts the info icons show without a rule, by
                          source and in the order of each source;
  dispstringtables.def    DISP_TABLE, DISP_ROW and DISP_END rows of the built-in display-string
                          tables, by source and in the order of each source.

usage: gen_dialogtables.py OUTDIR ROOT SOURCE.rows...
"""
import os
import re
import shlex
import sys

TYPES = ('COMBO', 'LIST', 'RADIO', 'EDIT', 'CHECK', 'BUTTON', 'COLUMN', 'MEDIA_LIST')
WIDTHS = ('U8', 'S8', 'U16', 'S16', '32', '32_READ_ONLY')
BITMAPS = (198, 202, 403, 405)
CONTROL_WORDS = ('on', 'icon', 'partners', 'field', 'devfield', 'key', 'opens', 'note')
# The names the window layer's headers give (the dialogs' own buttons).
PLATFORM_NAMES = {'IDOK': 1, 'IDCANCEL': 2, 'IDHELP': 9}


class Fail(Exception):
    pass


class Tables:
    def __init__(self):
        self.names = {}        # name -> (value, comment, source)
        self.order = []        # names in source order
        self.controls = {}     # row -> dict
        self.icons = {}        # row -> (name, bitmap, where)
        self.hints = {}        # row -> (name, where)
        self.bindings = []     # (kind, feature, cname, width, where)
        self.launchers = []    # dict
        self.opens = []        # (control, launcher, where) of controls without a control-table row
        self.source_texts = {} # source -> [table names]
        self.sources = []      # (source, title)
        self.tables = []       # (name, [(key, [id token...], where)], where) in output order
        self.shows = []        # (icon name, when, kind, heading, entry, entry2, action, where)


def words_after(tokens, i):
    """The tokens from i up to the next keyword of a control row."""
    out = []
    while i < len(tokens) and tokens[i] not in CONTROL_WORDS:
        out.append(tokens[i])
        i += 1
    return out, i


def parse_control(t, tokens, control, where, source):
    # tokens: ROW TYPE FEATURE[=OPTION] keyword...
    if len(tokens) < 3:
        raise Fail('%s: a control row needs its row, type and feature' % where)
    row, ctype, feature = tokens[0], tokens[1], tokens[2]
    if not row.isdigit():
        raise Fail('%s: row %r is not a number' % (where, row))
    if ctype not in TYPES:
        raise Fail('%s: type %r is none of %s' % (where, ctype, ', '.join(TYPES)))
    option = ''
    if '=' in feature:
        feature, option = feature.split('=', 1)
    r = dict(row=int(row), type=ctype, feature=feature, option=option, control=control, pages=[], icon=None,
             partners=[], key=None, opens=None, note=None, where=where, source=source)
    i = 3
    while i < len(tokens):
        word = tokens[i]
        if word not in CONTROL_WORDS:
            raise Fail('%s: %r where a keyword of the row is due' % (where, word))
        values, i = words_after(tokens, i + 1)
        if word == 'on':
            r['pages'] = values
        elif word == 'partners':
            r['partners'] = values
        elif word in ('icon', 'key', 'opens', 'note'):
            if len(values) != 1:
                raise Fail('%s: %s takes one value' % (where, word))
            r[word] = values[0]
        elif word == 'field':
            if len(values) != 2 or values[1] not in WIDTHS:
                raise Fail('%s: field takes a field name and a width (%s)' % (where, ', '.join(WIDTHS)))
            t.bindings.append(('DOC', feature, values[0], values[1], where))
        elif word == 'devfield':
            if values == ['-']:
                t.bindings.append(('DEV', feature, None, None, where))
            elif len(values) == 2 and values[1] in WIDTHS:
                t.bindings.append(('DEV', feature, values[0], values[1], where))
            else:
                raise Fail('%s: devfield takes a field name and a width, or "-"' % where)
    if not r['pages']:
        raise Fail('%s: the row names no page or dialog (on ...)' % where)
    if r['note'] is None:
        raise Fail('%s: the row says nowhere where it was settled (note "...")' % where)
    if r['row'] in t.controls:
        raise Fail('%s: control-table row %d is also at %s' % (where, r['row'], t.controls[r['row']]['where']))
    t.controls[r['row']] = r


def parse_shows(tokens, icon, where):
    usage = '%s: shows WHEN ([heading BIT] line ENTRY [line ENTRY] | run ACTION | hide)' % where
    if not tokens or not re.fullmatch(r'[A-Za-z_]\w*', tokens[0]):
        raise Fail(usage)
    when = 'Always' if tokens[0] == 'always' else tokens[0]
    rest = tokens[1:]
    if rest == ['hide']:
        return (icon, when, 'ICON_HIDE', -1, 0, 0, None, where)
    if len(rest) == 2 and rest[0] == 'run' and re.fullmatch(r'[A-Za-z_]\w*', rest[1]):
        return (icon, when, 'ICON_RUN', -1, 0, 0, rest[1], where)
    heading = -1
    if rest[:1] == ['heading']:
        if len(rest) < 2 or not re.fullmatch(r'[0-8]', rest[1]):
            raise Fail('%s: heading takes a bit from 0 to 8' % where)
        heading = int(rest[1])
        rest = rest[2:]
    entries = []
    while len(rest) >= 2 and rest[0] == 'line' and rest[1].isdigit() and int(rest[1]) > 0:
        entries.append(int(rest[1]))
        rest = rest[2:]
    if rest or not 1 <= len(entries) <= 2:
        raise Fail(usage)
    return (icon, when, 'ICON_LINES', heading, entries[0], entries[1] if len(entries) > 1 else 0, None, where)


def parse_source(t, path, rel):
    name = rel[:-len('.rows')]
    last = None
    table = None  # the rows of the table being defined, while its row lines follow
    title = None
    t.source_texts[name] = []
    for number, raw in enumerate(open(path, encoding='utf-8'), 1):
        where = '%s:%d' % (rel, number)
        line = raw.rstrip('\n')
        if title is None and line.startswith('# '):
            title = line[2:].rstrip('.')
        if not line.strip() or line.lstrip().startswith('#'):
            continue
        try:
            tokens = shlex.split(line, posix=True)
        except ValueError as e:
            raise Fail('%s: %s' % (where, e))
        indented = line[0].isspace()
        head = tokens[0]
        if indented and table is not None:
            if head != 'row' or len(tokens) < 3:
                raise Fail('%s: row "KEY" ID... expected in table %s' % (where, t.tables[-1][0]))
            for token in tokens[2:]:
                if not re.fullmatch(r'-?\d+|[A-Za-z_]\w*', token):
                    raise Fail('%s: %r is no control id' % (where, token))
            table.append((tokens[1], tokens[2:], where))
            continue
        table = None
        if indented:
            if last is None:
                raise Fail('%s: a binding before any id' % where)
            if head == 'control':
                parse_control(t, tokens[1:], last, where, name)
            elif head == 'icon':
                if len(tokens) not in (2, 4) or not tokens[1].isdigit() or (len(tokens) == 4 and tokens[2] != 'bitmap'):
                    raise Fail('%s: icon ROW [bitmap ID]' % where)
                bitmap = int(tokens[3]) if len(tokens) == 4 else 198
                if bitmap not in BITMAPS:
                    raise Fail('%s: bitmap %d is none of the icon pairs' % (where, bitmap))
                row = int(tokens[1])
                if row in t.icons:
                    raise Fail('%s: info-icon row %d is also at %s' % (where, row, t.icons[row][2]))
                t.icons[row] = (last, bitmap, where)
            elif head == 'opens':
                if len(tokens) != 2:
                    raise Fail('%s: opens LAUNCHER' % where)
                t.opens.append((last, tokens[1], where))
            elif head == 'shows':
                t.shows.append(parse_shows(tokens[1:], last, where))
            elif head == 'hint':
                if len(tokens) != 2 or not tokens[1].isdigit():
                    raise Fail('%s: hint ROW' % where)
                row = int(tokens[1])
                if row in t.hints:
                    raise Fail('%s: hint row %d is also at %s' % (where, row, t.hints[row][1]))
                t.hints[row] = (last, where)
            else:
                raise Fail('%s: %r binds nothing (control, icon, shows, hint or opens)' % (where, head))
            continue
        if head == 'texts':
            t.source_texts[name] += tokens[1:]
        elif head == 'table':
            if len(tokens) != 2 or not re.fullmatch(r'[A-Za-z_]\w*', tokens[1]):
                raise Fail('%s: table NAME' % where)
            for other, _, at in t.tables:
                if other == tokens[1]:
                    raise Fail('%s: table %s is also defined at %s' % (where, other, at))
            table = []
            t.tables.append((tokens[1], table, where))
            last = None
        elif head == 'control':
            if len(tokens) < 3:
                raise Fail('%s: control ROW NAME|none ...' % where)
            control = None if tokens[2] == 'none' else tokens[2]
            parse_control(t, [tokens[1]] + tokens[3:], control, where, name)
        elif head in ('field', 'devfield'):
            if head == 'devfield' and len(tokens) == 3 and tokens[2] == '-':
                t.bindings.append(('DEV', tokens[1], None, None, where))
            elif len(tokens) == 4 and tokens[3] in WIDTHS:
                t.bindings.append(('DOC' if head == 'field' else 'DEV', tokens[1], tokens[2], tokens[3], where))
            else:
                raise Fail('%s: %s FEATURE CNAME WIDTH' % (where, head))
        elif head == 'launcher':
            if len(tokens) < 2:
                raise Fail('%s: launcher FUNCTION ...' % where)
            l = dict(fn=tokens[1], template=None, chooser=None, key=None, proc=None, proc2=None, where=where)
            i = 2
            while i + 1 < len(tokens):
                if tokens[i] not in ('template', 'chooser', 'key', 'proc', 'proc2'):
                    raise Fail('%s: %r is no part of a launcher' % (where, tokens[i]))
                l[tokens[i]] = tokens[i + 1]
                i += 2
            if i != len(tokens) or not (l['template'] or l['chooser']) or l['key'] is None or not l['proc']:
                raise Fail('%s: launcher FUNCTION (template NAME | chooser FUNCTION) key "KEY" proc NAME [proc2 NAME]' % where)
            t.launchers.append(l)
        else:
            if len(tokens) != 3 or not re.fullmatch(r'-?\d+', tokens[1]) or not re.fullmatch(r'[A-Za-z_]\w*', head):
                raise Fail('%s: NAME VALUE "comment" expected' % where)
            if head in t.names or head in PLATFORM_NAMES:
                raise Fail('%s: %s is also named in %s' % (where, head, t.names[head][2] if head in t.names else 'the window layer'))
            if '*/' in tokens[2]:
                raise Fail('%s: a comment may not hold */' % where)
            t.names[head] = (int(tokens[1]), tokens[2], name)
            t.order.append(head)
            last = head
    t.sources.append((name, title or name))


def display_tables(t, names):
    """The tables by name: their rows as (key, [control id values]); names not known are left out
    here and reported by check."""
    tables = {}
    for table, rows, _ in t.tables:
        tables[table] = []
        for key, ids, _ in rows:
            values = [int(i) if re.fullmatch(r'-?\d+', i) else names[i] for i in ids if re.fullmatch(r'-?\d+', i) or i in names]
            tables[table].append((key, values))
    return tables


def check(t, display_tables):
    value = {n: v[0] for n, v in t.names.items()}
    value.update(PLATFORM_NAMES)
    problems = []

    def known(name, where, what):
        if name not in value and not re.fullmatch(r'\d+', name):
            problems.append('%s: %s %s is named in no source' % (where, what, name))

    for rows, what in ((t.controls, 'control-table'), (t.icons, 'info-icon'), (t.hints, 'hint')):
        missing = [r for r in range(len(rows)) if r not in rows]
        if missing:
            problems.append('the %s table has no row %s' % (what, ', '.join(map(str, missing[:10]))))
    launchers = {l['fn'] for l in t.launchers}
    for table, rows, where in t.tables:
        if not rows:
            problems.append('%s: table %s has no rows' % (where, table))
        for key, ids, at in rows:
            for i in ids:
                if not re.fullmatch(r'-?\d+', i):
                    known(i, at, 'control')
    for source, tables in t.source_texts.items():
        for table in tables:
            if table not in display_tables:
                problems.append('%s: no display-string table %s' % (source, table))
    for r in t.controls.values():
        where = r['where']
        for p in r['pages']:
            known(p, where, 'page')
        if r['icon']:
            known(r['icon'], where, 'icon')
        for p in r['partners']:
            known(p, where, 'partner')
        if (r['type'] == 'RADIO') != bool(r['option']):
            problems.append('%s: a radio button, and only one, names its option value' % where)
        if r['opens'] and r['opens'] not in launchers:
            problems.append('%s: no launcher %s' % (where, r['opens']))
        if r['key']:
            if r['control'] is None:
                problems.append('%s: a row without a control has no text key' % where)
                continue
            ids = {value[c] for c in [r['control']] + r['partners'] if c in value}
            found = False
            for table in t.source_texts.get(r['source'], []) + t.source_texts.get(t.names[r['control']][2], []):
                for key, row_ids in display_tables.get(table, [])[1:]:
                    if key == r['key'] and ids & set(row_ids):
                        found = True
            if not found:
                problems.append('%s: no row %s of the dialog\'s display-string tables shows %s or a partner' %
                                (where, r['key'], r['control']))
    icon_names = {name for name, _, _ in t.icons.values()}
    for icon, when, kind, heading, entry, entry2, action, where in t.shows:
        if icon not in icon_names:
            problems.append('%s: %s has no row of the info-icon table' % (where, icon))
    for control, launcher, where in t.opens:
        if launcher not in launchers:
            problems.append('%s: no launcher %s' % (where, launcher))
    seen = {}
    for kind, feature, cname, width, where in t.bindings:
        if feature in seen:
            problems.append('%s: feature %s is bound already at %s' % (where, feature, seen[feature]))
        seen[feature] = where
    for l in t.launchers:
        if l['template']:
            known(l['template'], l['where'], 'template')
    if problems:
        raise Fail('\n'.join(problems))


GENERATED = 'generated by driver/dproc/pod/uni/dialogs/gen_dialogtables.py from the row sources of the pages and dialogs'
GENERATED_LINE = 'Written by gen_dialogtables.py (driver/dproc/pod/uni/dialogs) from the row sources of the pages and dialogs'


def c_text(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def write_if_changed(path, text):
    if os.path.exists(path) and open(path, encoding='utf-8').read() == text:
        return
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def write(t, out):
    os.makedirs(out, exist_ok=True)
    # The ids by name, grouped by source.
    lines = ['/* The dialog, page, hint, menu, icon and control ids of the template library QXVLIBWS by name:',
             '   ' + GENERATED_LINE + '.',
             '   The resource scripts, the pages and dialogs, the control table and the constraint code use',
             '   these names; the values are the ids the templates carry. Plain #defines only: the resource',
             '   compiler\'s preprocessor reads this header too. */',
             '#ifndef QXV_QXVLIBWS_IDS_H', '#define QXV_QXVLIBWS_IDS_H']
    by_source = {}
    for n in t.order:
        by_source.setdefault(t.names[n][2], []).append(n)
    for source, title in t.sources:
        if source not in by_source:
            continue
        lines.append('')
        lines.append('/* %s.rows: %s */' % (source, title))
        for n in by_source[source]:
            v, comment, _ = t.names[n]
            lines.append('#define %-40s %5d%s' % (n, v, ' /* %s */' % comment if comment else ''))
    lines += ['', '#endif', '']
    write_if_changed(os.path.join(out, 'qxvlibws_ids.h'), '\n'.join(lines))
    for part in ('pages', 'popups', 'dialogs', 'templates'):
        write_if_changed(os.path.join(out, 'qxvlibws_ids_%s.h' % part),
                         '/* Every id of QXVLIBWS is named in qxvlibws_ids.h (%s). */\n#include "qxvlibws_ids.h"\n' % GENERATED)
    # The control table.
    lines = ['// The control table: one row per dialog control (per radio button, per per-page list column).',
             '// ' + GENERATED_LINE + '.',
             '// CONTROL_ROW(source, pages, control, type, feature, option, info icon, partners)']
    for row in range(len(t.controls)):
        r = t.controls[row]
        lines.append('CONTROL_ROW(%s, PAGES(%s), %s, %s, %s, %s, %s, PARTNERS(%s))' % (
            c_text(r['note']), ', '.join(r['pages']), r['control'] or '0', r['type'], c_text(r['feature']),
            c_text(r['option']), r['icon'] or '0', ', '.join(r['partners'])))
    write_if_changed(os.path.join(out, 'featurecontrols.def'), '\n'.join(lines) + '\n')
    # The fixed bindings of features to fields.
    lines = ['// The bindings of features to fields that do not depend on the model or the device mode:',
             '// DOC_BINDING(feature, field of the private document block, width),',
             '// DEV_BINDING(feature, field of the device-option block, width), DEV_UNBOUND(feature) for a',
             '// printer-side item without a field.', '// ' + GENERATED_LINE + '.']
    for kind, feature, cname, width, where in t.bindings:
        if kind == 'DEV' and cname is None:
            lines.append('DEV_UNBOUND(%s)' % c_text(feature))
        else:
            lines.append('%s_BINDING(%s, %s, FIELD_WIDTH_%s)' % (kind, c_text(feature), cname, width))
    write_if_changed(os.path.join(out, 'featurebindings.def'), '\n'.join(lines) + '\n')
    # The info-icon and hint tables.
    lines = ['// The info-icon table (INFO_ICON(control, bitmap of its image and mask pair)) and the hint',
             '// table (HINT_ROW(page or dialog id)), in row order.', '// ' + GENERATED_LINE + '.']
    for row in range(len(t.icons)):
        name, bitmap, _ = t.icons[row]
        lines.append('INFO_ICON(%s, %d)' % (name, bitmap))
    for row in range(len(t.hints)):
        lines.append('HINT_ROW(%s)' % t.hints[row][0])
    write_if_changed(os.path.join(out, 'infoicons.def'), '\n'.join(lines) + '\n')
    # The launchers.
    lines = ['// The pop-up launchers: LAUNCHER(function, template chooser, display-string key, procedure',
             '// name(s) by template). A chooser names the template by the model\'s switches; the procedure is',
             '// looked up by name among the procedures registered by the dialogs\' own libraries.',
             '// TEMPLATE(id) is a fixed template.', '// ' + GENERATED_LINE + '.']
    for l in t.launchers:
        lines.append('LAUNCHER(%s, %s, %s, %s, %s)' % (
            l['fn'], 'TEMPLATE(%s)' % l['template'] if l['template'] else l['chooser'], c_text(l['key']),
            c_text(l['proc']), c_text(l['proc2']) if l['proc2'] else 'nullptr'))
    write_if_changed(os.path.join(out, 'launchers.def'), '\n'.join(lines) + '\n')
    # The texts the info icons show without a rule.
    lines = ['// The texts the info icons show without a rule: ICON_SHOWS(icon control, condition,',
             '// kind, heading bit or -1, entry, second entry or 0, action or nullptr); of an icon\'s',
             '// rows the first whose condition holds applies.', '// ' + GENERATED_LINE + '.']
    for icon, when, kind, heading, entry, entry2, action, _ in t.shows:
        lines.append('ICON_SHOWS(%s, %s, %s, %d, %d, %d, %s)' % (
            icon, when, kind, heading, entry, entry2, 'Run_' + action if action else 'nullptr'))
    write_if_changed(os.path.join(out, 'infoiconshows.def'), '\n'.join(lines) + '\n')
    # The built-in display-string tables.
    lines = ['// The built-in display-string tables: per table its identifier, then its rows (data-file key,',
             '// control ids; -1 a text-only row). Each table ends with an empty row added by DISP_END. Pages,',
             '// dialogs and controls by their names; 1, 2 and 9 are the window layer\'s OK, Cancel and Help',
             '// buttons. Tables filled from one section share its name with a number after the first.',
             '// ' + GENERATED_LINE + '.']
    for table, rows, _ in t.tables:
        lines.append('')
        lines.append('DISP_TABLE(%s)' % table)
        for key, ids, _ in rows:
            lines.append('DISP_ROW(%s, %s)' % (c_text(key), ', '.join(ids)))
        lines.append('DISP_END()')
    write_if_changed(os.path.join(out, 'dispstringtables.def'), '\n'.join(lines) + '\n')


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    out, root, sources = argv[1], argv[2], argv[3:]
    t = Tables()
    try:
        for path in sorted(sources, key=lambda p: os.path.relpath(p, root)):
            parse_source(t, path, os.path.relpath(path, root))
        names = {n: v[0] for n, v in t.names.items()}
        names.update(PLATFORM_NAMES)
        check(t, display_tables(t, names))
    except Fail as e:
        print(e, file=sys.stderr)
        return 1
    write(t, out)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
