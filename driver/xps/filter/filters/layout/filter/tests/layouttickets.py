"""Job tickets of the layout filter as the PrintTicket provider writes them: the page and output
paper with their dots, orientation, resolution, and the layout keywords as private features with
sub-features, numbers through ScoredProperty "Ref" and ParameterRef / ParameterInit. Written from
the keyword lists of the provider, independently of the filter's readers."""

HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n'
        '<psf:PrintTicket xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"\n'
        '    xmlns:psk="http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"\n'
        '    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema"\n'
        '    xmlns:zvdm="urn:qxv:printschema:device:1" xmlns:zv="urn:qxv:printschema:keywords:1" version="1">\n')

# A4 at 600 dpi with 100-dot margins; A5 the half paper.
A4 = (21000, 29700, 4960, 7015, 4760, 6815, 100, 100, "psk:ISOA4")
A5 = (14800, 21000, 3496, 4960, 3296, 4760, 100, 100, "psk:ISOA5")
SUFFIXES = ("Width", "Height", "WidthDot", "HeightDot", "PrintableWidthDot", "PrintableHeightDot", "MarginDotX", "MarginDotY")


def paper(stem, option, p):
    props = "".join('      <psf:ScoredProperty name="zvdm:%s%s"><psf:Value xsi:type="xsd:integer">%d</psf:Value></psf:ScoredProperty>\n'
                    % (stem, s, v) for s, v in zip(SUFFIXES, p[:8]))
    props += ('      <psf:ScoredProperty name="zvdm:ZVDevicePrintTicketName"><psf:Value xsi:type="xsd:QName">%s</psf:Value>'
              '</psf:ScoredProperty>\n' % p[8])
    return '  <psf:Feature name="zvdm:%s">\n    <psf:Option name="zvdm:%s">\n%s    </psf:Option>\n  </psf:Feature>\n' % (stem, option, props)


def feature(name, option, subs="", extra=""):
    return ('  <psf:Feature name="zvdm:%s">\n    <psf:Option name="zvdm:%s">%s</psf:Option>\n%s  </psf:Feature>\n'
            % (name, option, extra, subs))


def sub(name, option, extra=""):
    return '    <psf:Feature name="zvdm:%s"><psf:Option name="zvdm:%s">%s</psf:Option></psf:Feature>\n' % (name, option, extra)


def ref(param):
    return '<psf:ScoredProperty name="zvdm:Ref"><psf:ParameterRef name="zvdm:%s"/></psf:ScoredProperty>' % param


def init(param, value, kind="integer"):
    return ('  <psf:ParameterInit name="zvdm:%s"><psf:Value xsi:type="xsd:%s">%s</psf:Value></psf:ParameterInit>\n'
            % (param, kind, value))


def ticket(body, orientation="Portrait", dpi="600dpi", output="UsePaperSize", half=False, comment=""):
    text = HEAD
    if comment:
        text = text.replace("<psf:PrintTicket", "<!-- %s -->\n<psf:PrintTicket" % comment, 1)
    text += feature("JobZVdmPrintQualityResolutionForFilter", dpi)
    text += feature("PageZVdmPaperOrientation", orientation)
    text += paper("PageZVdmPaperSize", "A4", A4)
    text += paper("PageZVdmOutputPaperSize", output, A4)
    if half:
        text += paper("PageZVdmOutputHalfPaperSize", "A5", A5)
    return text + body + "</psf:PrintTicket>\n"


def nup(kind, order="UpperLeft_Rows", border=None):
    subs = sub("PageZVdmNin1Type", kind) + sub("PageZVdmNin1OrderType", order)
    if border:
        subs += ('    <psf:Feature name="zvdm:PageZVdmNin1Border"><psf:Option name="zvdm:ON"></psf:Option>\n'
                 '      <psf:Feature name="zvdm:PageZVdmNin1BorderType"><psf:Option name="zvdm:%s"></psf:Option></psf:Feature>\n'
                 '    </psf:Feature>\n' % border)
    return feature("PageZVdmNin1", "ON", subs)


def poster(kind="Poster22", margin="OFF"):
    return feature("PageZVdmNin1", "ON", sub("PageZVdmNin1Type", kind) + sub("PageZVdmNin1PosterMarginLine", margin))


def duplex(kind, binding="Left", border="OFF"):
    subs = sub("PageZVdmBookletBindingType", binding) + sub("PageZVdmBookletBorder", border) if kind == "Booklet" else ""
    return feature("PageZVdmDuplexType", kind, subs)


def binding(option):
    return feature("PageZVdmBindingForFilter", option) + feature("PageZVdmBinding", option)


def cover(which, mode, tray="TRAY2"):
    name = "JobZVdm%sCover" % which
    return feature(name, "ON", sub(name + "Mode", mode) + sub(name + "Tray", tray))


def chapters(text):
    return (feature("JobZVdmChapter", "ON", sub("JobZVdmChapterText", "Text", ref("JobZVdmChapterTextValue")))
            + init("JobZVdmChapterTextValue", text, "string"))


def scaling(percent):
    return feature("PageZVdmScaling", "Manual", extra=ref("PageZVdmScalingScale")) + init("PageZVdmScalingScale", percent)


def owner(name, value):
    return ('  <psf:Property name="zvdm:%s"><psf:Value xsi:type="xsd:string">%s</psf:Value></psf:Property>\n' % (name, value))


SAMPLES = {
    "4in1.xml": ticket(nup("4in1", "UpperLeft_Rows", "Frame"),
                       comment="Layout sample: four A4 pages on each A4 sheet, in rows from the upper left, each in a frame."),
    "booklet.xml": ticket(duplex("Booklet", "Left") + binding("Left") + owner("ZVdmFeatureBookletPrint", "Driver"),
                          comment="Layout sample: a booklet bound on the left, made by the driver: two pages to a side of a landscape A4 sheet."),
    "poster.xml": ticket(poster("Poster22", "ON"),
                         comment="Layout sample: each page enlarged over 2 x 2 A4 sheets, with dashed margin lines."),
    "covers.xml": ticket(duplex("Duplex") + binding("LongedgeLeft") + cover("Front", "PrintSimplex", "TRAY2") +
                         cover("Back", "Blank", "TRAY3") + owner("ZVdmFeatureFCoverPrint", "Driver") +
                         owner("ZVdmFeatureBCoverPrint", "Driver"),
                         comment="Layout sample: two-sided, the first page printed one-sided on a front cover from tray 2, and a blank back cover from tray 3."),
    "chapters.xml": ticket(duplex("Duplex") + binding("LongedgeLeft") + chapters("3,6"),
                           comment="Layout sample: two-sided, chapters starting on a front side at output pages 3 and 6."),
}

if __name__ == "__main__":
    import os
    import sys
    out = sys.argv[1]
    for name, text in SAMPLES.items():
        with open(os.path.join(out, name), "w") as f:
            f.write(text)
