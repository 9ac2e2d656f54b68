#!/usr/bin/env python3
"""The ticket merge through `qxvticket merge`, case by case over small tickets written as
applications write them (other prefixes, the framework as default namespace). Every result must
pass xmllint, and is read namespace-aware: each name's prefix must resolve, on the result's own
declarations, to the namespace the case expects."""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

QXVTICKET = sys.argv[1]
PSF = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
PSK = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"
XSI = "http://www.w3.org/2001/XMLSchema-instance"
XSD = "http://www.w3.org/2001/XMLSchema"
ZV = "urn:qxv:printschema:keywords:1"
ZVDM = "urn:qxv:printschema:device:1"
OTHER = "urn:example:other"
DK = "urn:example:dk"


def ticket(body, decls, root="psf:PrintTicket"):
    attrs = " ".join(f'xmlns:{p}="{u}"' if p else f'xmlns="{u}"' for p, u in decls)
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<{root} {attrs} version="1">{body}</{root.split()[0]}>\n'


STD = [("psf", PSF), ("xsi", XSI), ("xsd", XSD), ("psk", PSK)]
K = [("psf", PSF), ("xsi", XSI), ("xsd", XSD), ("k", PSK)]

BASE_K = ticket(
    '<psf:Feature name="k:PageMediaSize"><psf:Option name="k:ISOA4">'
    '<psf:ScoredProperty name="k:MediaSizeWidth"><psf:Value xsi:type="xsd:integer">210000</psf:Value>'
    '</psf:ScoredProperty></psf:Option></psf:Feature>'
    '<psf:Feature name="k:JobCopiesAllDocuments"><psf:Option name="k:Once"/></psf:Feature>'
    '<psf:ParameterInit name="k:JobCopyCount"><psf:Value xsi:type="xsd:integer">1</psf:Value></psf:ParameterInit>'
    '<psf:Feature name="k:DocumentCollate"><psf:Option name="k:Collated"/></psf:Feature>'
    '<psf:Feature name="k:PageOrientation"><psf:Option name="k:Portrait"/></psf:Feature>', K)
EMPTY_STD = ticket("", STD)
A3_PSK = ticket('<psf:Feature name="psk:PageMediaSize"><psf:Option name="psk:ISOA3"/></psf:Feature>', STD)
A3_K = ticket('<psf:Feature name="k:PageMediaSize"><psf:Option name="k:ISOA3"/></psf:Feature>', K)
NEW_FEATURE = ticket(
    '<psf:Feature name="psk:PageOutputColor"><psf:Option name="psk:Monochrome">'
    '<psf:ScoredProperty name="psk:DeviceBitsPerPixel"><psf:Value xsi:type="xsd:integer">8</psf:Value>'
    '</psf:ScoredProperty></psf:Option></psf:Feature>', STD)
# The delta calls another namespace "k", which the base uses for the keywords.
CLASH = ticket('<psf:Feature name="k:Thing"><psf:Option name="k:On"/></psf:Feature>'
               '<psf:Feature name="psk:PageMediaSize"><psf:Option name="psk:ISOA5"/></psf:Feature>',
               [("psf", PSF), ("psk", PSK), ("k", OTHER)])
TYPE_ONLY = ticket('<psf:ParameterInit name="psk:JobCopyCount"><psf:Value xsi:type="xsd:string">1</psf:Value>'
                   '</psf:ParameterInit>', STD)
SCOPED = ticket('<psf:Feature name="psk:JobCopiesAllDocuments"><psf:Option name="psk:Twice"/></psf:Feature>'
                '<psf:Feature name="psk:DocumentCollate"><psf:Option name="psk:Uncollated"/></psf:Feature>'
                '<psf:Feature name="psk:PageOrientation"><psf:Option name="psk:Landscape"/></psf:Feature>', STD)
DEFAULT_NS = ('<?xml version="1.0"?>\n<PrintTicket xmlns="%s" xmlns:psk="%s" version="1">'
              '<Feature name="psk:PageMediaSize"><Option name="psk:ISOA5"/></Feature></PrintTicket>\n' % (PSF, PSK))
# Renaming "k" to "psk" must leave "dk:" names alone; dk is declared by the delta only.
DK_DELTA = ticket('<psf:Feature name="dk:Custom"><psf:Option name="dk:X"/></psf:Feature>'
                  '<psf:Feature name="k:PageMediaSize"><psf:Option name="k:ISOA3"/></psf:Feature>',
                  [("psf", PSF), ("k", PSK), ("dk", DK)])
BASE_STD = ticket('<psf:Feature name="psk:PageMediaSize"><psf:Option name="psk:ISOA4"/></psf:Feature>', STD)
# The base uses "zv" for a foreign namespace: it moves off the private prefix.
ZV_TAKEN = ticket('<psf:Feature name="zv:Foreign"><psf:Option name="zv:A"/></psf:Feature>',
                  STD + [("zv", OTHER)])
PRIVATE_ROOT = ticket('<zv:Feature name="zv:A"/>', [("zv", ZV)], root="zv:PrintTicket")
# Any prefix may name the framework, "zv" too: the root is found by namespace and local name.
ZV_FRAMEWORK = ticket('<zv:Feature name="psk:PageMediaSize"><zv:Option name="psk:ISOA5"/></zv:Feature>',
                      [("zv", PSF), ("psk", PSK)], root="zv:PrintTicket")
HOSTILE = ticket('<psf:Feature name=\'psk:X"] | //psf:Feature[@name="psk:PageMediaSize\'>'
                 '<psf:Option name="psk:Evil"/></psf:Feature>', STD)

# A feature the base lacks, named twice by the delta: the second merges into the first's copy.
TWICE_NEW = ticket('<psf:Feature name="psk:PageOutputColor"><psf:Option name="psk:Color"/></psf:Feature>'
                   '<psf:Feature name="psk:PageOutputColor"><psf:Option name="psk:Monochrome"/></psf:Feature>', STD)
# A base naming a feature twice: the delta's option goes into the first, the second stays.
TWICE_BASE = ticket('<psf:Feature name="psk:PageMediaSize"><psf:Option name="psk:ISOA4"/></psf:Feature>'
                    '<psf:Feature name="psk:PageOrientation"><psf:Option name="psk:Portrait"/></psf:Feature>'
                    '<psf:Feature name="psk:PageMediaSize"><psf:Option name="psk:ISOA5"/></psf:Feature>', STD)


def run(base, delta, scope):
    with tempfile.TemporaryDirectory() as d:
        b, t = os.path.join(d, "base.xml"), os.path.join(d, "delta.xml")
        open(b, "w").write(base)
        open(t, "w").write(delta)
        p = subprocess.run([QXVTICKET, "merge", b, t, "--scope", scope], capture_output=True, text=True)
        if p.returncode == 0:
            out = os.path.join(d, "out.xml")
            open(out, "w").write(p.stdout)
            subprocess.run(["xmllint", "--noout", out], check=True)
        return p


def resolve(root_decls, qname):
    prefix, _, local = qname.rpartition(":")
    assert prefix in root_decls, f"prefix {prefix!r} of {qname!r} is not declared"
    return (root_decls[prefix], local)


def read(xml):
    """{feature (uri, local): [option (uri, local), ...]}, {parameter: (type, text)}, declarations."""
    decls = {}
    import io
    for event, item in ET.iterparse(io.StringIO(xml), events=("start-ns",)):
        decls.setdefault(item[0], item[1])
    root = ET.fromstring(xml)
    assert root.tag == "{%s}PrintTicket" % PSF, root.tag
    features, params = {}, {}
    for f in root.findall("{%s}Feature" % PSF):
        key = resolve(decls, f.get("name"))
        features[key] = [resolve(decls, o.get("name")) for o in f.findall("{%s}Option" % PSF)]
    for p in root.findall("{%s}ParameterInit" % PSF):
        v = p.find("{%s}Value" % PSF)
        params[resolve(decls, p.get("name"))] = (resolve(decls, v.get("{%s}type" % XSI)), v.text)
    # Every element of the result is in the framework namespace under one prefix.
    for e in root.iter():
        assert e.tag.startswith("{%s}" % PSF), e.tag
    return features, params, decls


def psk(name):
    return (PSK, name)


def check_replaced(r):
    f, _, _ = read(r.stdout)
    assert f[psk("PageMediaSize")] == [psk("ISOA3")], f
    assert f[psk("PageOrientation")] == [psk("Portrait")]
    assert r.stderr.strip() == "S_PT_NO_CONFLICT (0x00040001)", r.stderr
    assert 'name="k:ISOA3"' in r.stdout  # written under the base's prefix


def check_new_feature(r):
    f, _, _ = read(r.stdout)
    assert f[psk("PageOutputColor")] == [psk("Monochrome")], f
    assert f[psk("PageMediaSize")] == [psk("ISOA4")]
    assert "<psf:ScoredProperty" in r.stdout and 'name="k:DeviceBitsPerPixel"' in r.stdout


def check_clash(r):
    f, _, d = read(r.stdout)
    assert d.get("ns0000") == OTHER, d
    assert f[(OTHER, "Thing")] == [(OTHER, "On")], f
    assert f[psk("PageMediaSize")] == [psk("ISOA5")]


def check_type(r):
    _, p, _ = read(r.stdout)
    assert p[psk("JobCopyCount")] == ((XSD, "string"), "1"), p


def check_document_scope(r):
    f, _, _ = read(r.stdout)
    assert psk("JobCopiesAllDocuments") not in f, f
    assert f[psk("DocumentCollate")] == [psk("Uncollated")]
    assert f[psk("PageOrientation")] == [psk("Landscape")]


def check_page_scope(r):
    f, p, _ = read(r.stdout)
    assert psk("JobCopiesAllDocuments") not in f and psk("DocumentCollate") not in f, f
    assert psk("JobCopyCount") not in p, p
    assert f[psk("PageOrientation")] == [psk("Landscape")]


def check_job_scope_keeps_all(r):
    f, p, _ = read(r.stdout)
    assert f[psk("JobCopiesAllDocuments")] == [psk("Twice")]
    assert f[psk("DocumentCollate")] == [psk("Uncollated")]
    assert p[psk("JobCopyCount")] == ((XSD, "integer"), "1")


def check_empty_base(r):
    f, _, d = read(r.stdout)
    assert list(f) == [psk("PageOrientation")], f  # the delta, trimmed to the page
    assert d.get("zv") == ZV and d.get("zvdm") == ZVDM, d


def check_empty_delta(r):
    f, p, _ = read(r.stdout)
    assert psk("JobCopiesAllDocuments") not in f and psk("DocumentCollate") in f, f
    assert psk("JobCopyCount") not in p


def check_both_empty(r):
    f, _, d = read(r.stdout)
    assert f == {} and "zv" not in d, (f, d)  # the base as it was


def check_default_namespace(r):
    f, _, _ = read(r.stdout)
    assert f[psk("PageMediaSize")] == [psk("ISOA5")], f


def check_dk(r):
    f, _, d = read(r.stdout)
    assert f[(DK, "Custom")] == [(DK, "X")], f
    assert f[psk("PageMediaSize")] == [psk("ISOA3")]
    assert d["dk"] == DK


def check_zv_freed(r):
    f, _, d = read(r.stdout)
    assert d["zv"] == ZV, d
    assert f[(OTHER, "Foreign")] == [(OTHER, "A")], f


def check_hostile(r):
    f, _, _ = read(r.stdout)
    # A name that is not a QName is no Print Schema name: the base comes back as it was.
    assert f[psk("PageMediaSize")] == [psk("ISOA4")], f
    assert len(f) == 4 and "Evil" not in r.stdout, f


def options_of(xml, feature):
    """The options of every Feature of that name, in document order, one list a Feature."""
    _, _, decls = read(xml)
    return [[resolve(decls, o.get("name")) for o in f.findall("{%s}Option" % PSF)]
            for f in ET.fromstring(xml).findall("{%s}Feature" % PSF) if resolve(decls, f.get("name")) == feature]


def check_twice_new(r):
    assert options_of(r.stdout, psk("PageOutputColor")) == [[psk("Monochrome")]], r.stdout


def check_twice_base(r):
    assert options_of(r.stdout, psk("PageMediaSize")) == [[psk("ISOA3")], [psk("ISOA5")]], r.stdout
    assert options_of(r.stdout, psk("PageOrientation")) == [[psk("Portrait")]]


def fails(code):
    def check(r):
        assert r.returncode == 2, r
        assert code in r.stderr, r.stderr
    return check


CASES = [
    ("same prefixes, other Option", BASE_K, A3_K, "job", check_replaced),
    ("keywords under another prefix", BASE_K, A3_PSK, "job", check_replaced),
    ("new Feature appended whole", BASE_K, NEW_FEATURE, "job", check_new_feature),
    ("foreign namespace on a base prefix gets ns0000", BASE_K, CLASH, "job", check_clash),
    ("Value differing only in type", BASE_K, TYPE_ONLY, "job", check_type),
    ("document scope drops Job", BASE_K, SCOPED, "document", check_document_scope),
    ("page scope drops Job and Document", BASE_K, SCOPED, "page", check_page_scope),
    ("job scope keeps all", BASE_K, SCOPED, "job", check_job_scope_keeps_all),
    ("root case 1: empty base", EMPTY_STD, SCOPED, "page", check_empty_base),
    ("root case 2: empty delta", BASE_K, EMPTY_STD, "document", check_empty_delta),
    ("root case 3: both empty", EMPTY_STD, EMPTY_STD, "page", check_both_empty),
    ("framework as default namespace", BASE_K, DEFAULT_NS, "job", check_default_namespace),
    ("prefix renamed only at a name's start", BASE_STD, DK_DELTA, "job", check_dk),
    ("foreign zv prefix freed", ZV_TAKEN, A3_PSK, "job", check_zv_freed),
    ("hostile name in a delta", BASE_K, HOSTILE, "job", check_hostile),
    ("new Feature named twice by the delta", BASE_K, TWICE_NEW, "job", check_twice_new),
    ("Feature named twice by the base", TWICE_BASE, A3_PSK, "job", check_twice_base),
    ("root in another namespace", BASE_K, PRIVATE_ROOT, "job", fails("0x80004005")),
    ("framework under the prefix zv", BASE_K, ZV_FRAMEWORK, "job", check_default_namespace),
    ("base not XML", "<psf:PrintTicket", A3_K, "job", fails("0x80040003")),
    ("delta not XML", BASE_K, "not xml", "job", fails("0x80040005")),
]

failed = 0
for name, base, delta, scope, check in CASES:
    r = run(base, delta, scope)
    try:
        if check.__name__ != "check":
            assert r.returncode == 0, (r.returncode, r.stderr)
        check(r)
        print(f"ok   {name}")
    except AssertionError as e:
        failed += 1
        print(f"FAIL {name}: {e}\n{r.stdout}\n{r.stderr}")
print(f"{len(CASES) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
