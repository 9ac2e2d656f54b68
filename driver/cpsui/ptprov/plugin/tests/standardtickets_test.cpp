// Tickets as applications write them, with standard features only and no private keyword, read
// into the default DEVMODE of the shipped model: each must set the public field and the private
// setting it names, and nothing a ticket does not name may move. The same tickets are written
// with the usual prefixes, with other prefixes and with the framework as the default namespace.
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "comref.h"
#include "fixture.h"
#include "privatedevmode.h"
#include "qxvroot.h"
#include "winspool.h"
#include "wstr.h"

namespace {

constexpr char kFramework[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
constexpr char kKeywords[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";

// How a ticket names its namespaces: the keyword prefix, and the framework prefix (empty: the
// framework is the default namespace and its elements carry no prefix).
struct Spelling {
  const char* what;
  const char* keywords;
  const char* framework;
};
const Spelling kUsual{"psk/psf", "psk", "psf"};
const Spelling kOthers[] = {
    {"k/f", "k", "f"},
    {"ns0/ns1", "ns0", "ns1"},
    {"framework as the default namespace", "psk", ""},
};

// A ticket body written with {K} for the keyword prefix and {F} for the framework prefix, each
// followed by its colon (or by nothing for a default namespace).
std::string Spell(const std::string& body, const Spelling& s) {
  std::string out;
  const std::string k = std::string(s.keywords) + ":";
  const std::string f = *s.framework ? std::string(s.framework) + ":" : std::string();
  for (size_t i = 0; i < body.size(); ++i) {
    if (body.compare(i, 3, "{K}") == 0) {
      out += k;
      i += 2;
    } else if (body.compare(i, 3, "{F}") == 0) {
      out += f;
      i += 2;
    } else {
      out += body[i];
    }
  }
  std::string framework = *s.framework ? std::string("xmlns:") + s.framework : std::string("xmlns");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + f + "PrintTicket " + framework + "=\"" + kFramework +
         "\" xmlns:" + s.keywords + "=\"" + kKeywords +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " version=\"1\">" + out + "</" + f + "PrintTicket>";
}

std::string Feature(const char* name, const char* option, const std::string& inside = {}) {
  return std::string("<{F}Feature name=\"{K}") + name + "\"><{F}Option name=\"{K}" + option + "\">" + inside +
         "</{F}Option></{F}Feature>";
}
std::string Integer(const char* name, long value) {
  return std::string("<{F}ParameterInit name=\"{K}") + name + "\"><{F}Value xsi:type=\"xsd:integer\">" +
         std::to_string(value) + "</{F}Value></{F}ParameterInit>";
}
std::string PagesPerSheet(long pages) {
  return "<{F}Feature name=\"{K}JobNUpAllDocumentsContiguously\"><{F}Option><{F}ScoredProperty name=\"{K}PagesPerSheet\">"
         "<{F}Value xsi:type=\"xsd:integer\">" + std::to_string(pages) +
         "</{F}Value></{F}ScoredProperty></{F}Option></{F}Feature>";
}
std::string Resolution(long x, long y) {
  auto scored = [](const char* n, long v) {
    return std::string("<{F}ScoredProperty name=\"{K}") + n + "\"><{F}Value xsi:type=\"xsd:integer\">" +
           std::to_string(v) + "</{F}Value></{F}ScoredProperty>";
  };
  return Feature("PageResolution", "Resolution", scored("ResolutionX", x) + scored("ResolutionY", y));
}

// The fields a case checks, public and private, by name.
using Field = std::function<long(const DEVMODEW&, const DocDMode&)>;
const std::map<std::string, Field>& Fields() {
  static const std::map<std::string, Field> fields = {
      {"dmPaperSize", [](const DEVMODEW& p, const DocDMode&) { return (long)p.dmPaperSize; }},
      {"dmOrientation", [](const DEVMODEW& p, const DocDMode&) { return (long)p.dmOrientation; }},
      {"dmDefaultSource", [](const DEVMODEW& p, const DocDMode&) { return (long)p.dmDefaultSource; }},
      {"dmCopies", [](const DEVMODEW& p, const DocDMode&) { return (long)p.dmCopies; }},
      {"dmCollate", [](const DEVMODEW& p, const DocDMode&) { return (long)p.dmCollate; }},
      {"dmDuplex", [](const DEVMODEW& p, const DocDMode&) { return (long)p.dmDuplex; }},
      {"dmColor", [](const DEVMODEW& p, const DocDMode&) { return (long)p.dmColor; }},
      {"dmPrintQuality", [](const DEVMODEW& p, const DocDMode&) { return (long)p.dmPrintQuality; }},
      {"nPaperSize", [](const DEVMODEW&, const DocDMode& d) { return (long)d.nPaperSize; }},
      {"sizPaper_cx", [](const DEVMODEW&, const DocDMode& d) { return (long)d.sizPaper_cx; }},
      {"sizPaper_cy", [](const DEVMODEW&, const DocDMode& d) { return (long)d.sizPaper_cy; }},
      {"sizOutPaper_cx", [](const DEVMODEW&, const DocDMode& d) { return (long)d.sizOutPaper_cx; }},
      {"sizOutPaper_cy", [](const DEVMODEW&, const DocDMode& d) { return (long)d.sizOutPaper_cy; }},
      {"sizInUserDefPaperMM_cx", [](const DEVMODEW&, const DocDMode& d) { return (long)d.sizInUserDefPaperMM_cx; }},
      {"sizInUserDefPaperMM_cy", [](const DEVMODEW&, const DocDMode& d) { return (long)d.sizInUserDefPaperMM_cy; }},
      {"nOrientation", [](const DEVMODEW&, const DocDMode& d) { return (long)d.nOrientation; }},
      {"nDefaultSource", [](const DEVMODEW&, const DocDMode& d) { return (long)d.nDefaultSource; }},
      {"nMediaType", [](const DEVMODEW&, const DocDMode& d) { return (long)d.nMediaType; }},
      {"nCopies", [](const DEVMODEW&, const DocDMode& d) { return (long)d.nCopies; }},
      {"bCollate", [](const DEVMODEW&, const DocDMode& d) { return (long)d.bCollate; }},
      {"nDuplex", [](const DEVMODEW&, const DocDMode& d) { return (long)d.nDuplex; }},
      {"nColorMode", [](const DEVMODEW&, const DocDMode& d) { return (long)d.nColorMode; }},
      {"byResolution", [](const DEVMODEW&, const DocDMode& d) { return (long)d.byResolution; }},
      {"dmNup", [](const DEVMODEW& p, const DocDMode&) { return (long)p.dmNup; }},
      {"bNup", [](const DEVMODEW&, const DocDMode& d) { return (long)d.bNup; }},
      {"nNup", [](const DEVMODEW&, const DocDMode& d) { return (long)d.nNup; }},
  };
  return fields;
}

struct TicketCase {
  const char* what;
  std::string body;
  std::map<std::string, long> want;
};

// The cases. Values: DEVMODE codes for the public fields; the shipped model's stored values for
// the private ones (sizes in tenths of a millimetre).
std::vector<TicketCase> Cases() {
  return {
      {"A3", Feature("PageMediaSize", "ISOA3"),
       {{"dmPaperSize", 8}, {"nPaperSize", 8}, {"sizPaper_cx", 2970}, {"sizPaper_cy", 4200},
        {"sizOutPaper_cx", 2970}, {"sizOutPaper_cy", 4200}}},
      {"A5", Feature("PageMediaSize", "ISOA5"),
       {{"dmPaperSize", 11}, {"nPaperSize", 11}, {"sizPaper_cx", 1480}, {"sizPaper_cy", 2100}}},
      {"Legal", Feature("PageMediaSize", "NorthAmericaLegal"),
       {{"dmPaperSize", 5}, {"nPaperSize", 5}, {"sizPaper_cx", 2159}, {"sizPaper_cy", 3556}}},
      {"Letter", Feature("PageMediaSize", "NorthAmericaLetter"),
       {{"dmPaperSize", 1}, {"nPaperSize", 1}, {"sizPaper_cx", 2159}, {"sizPaper_cy", 2794}}},
      {"custom size 150 x 250 mm",
       Feature("PageMediaSize", "CustomMediaSize") + Integer("PageMediaSizeMediaSizeWidth", 150000) +
           Integer("PageMediaSizeMediaSizeHeight", 250000),
       {{"dmPaperSize", 256}, {"nPaperSize", 256}, {"sizInUserDefPaperMM_cx", 1500}, {"sizInUserDefPaperMM_cy", 2500},
        {"sizPaper_cx", 1500}, {"sizPaper_cy", 2500}, {"sizOutPaper_cx", 1500}, {"sizOutPaper_cy", 2500}}},
      {"bypass tray", Feature("JobInputBin", "Manual"), {{"dmDefaultSource", 4}, {"nDefaultSource", 4}}},
      {"tray 1", Feature("JobInputBin", "Cassette"), {{"dmDefaultSource", 257}, {"nDefaultSource", 257}}},
      {"transparencies", Feature("PageMediaType", "Transparency"), {{"nMediaType", 10}}},
      {"labels", Feature("PageMediaType", "Label"), {{"nMediaType", 11}}},
      {"bond", Feature("PageMediaType", "Bond"), {{"nMediaType", 3}}},
      {"landscape", Feature("PageOrientation", "Landscape"), {{"dmOrientation", 2}, {"nOrientation", 2}}},
      {"seven copies", Integer("JobCopiesAllDocuments", 7), {{"dmCopies", 7}, {"nCopies", 7}}},
      {"collated", Feature("DocumentCollate", "Collated"), {{"dmCollate", 1}, {"bCollate", 1}}},
      {"two-sided, long edge", Feature("JobDuplexAllDocumentsContiguously", "TwoSidedLongEdge"),
       {{"dmDuplex", 2}, {"nDuplex", 2}}},
      {"two-sided, short edge", Feature("JobDuplexAllDocumentsContiguously", "TwoSidedShortEdge"),
       {{"dmDuplex", 3}, {"nDuplex", 2}}},
      {"black and white", Feature("PageOutputColor", "Monochrome"), {{"dmColor", 1}, {"nColorMode", 1}}},
      {"grayscale", Feature("PageOutputColor", "Grayscale"), {{"nColorMode", 1}}},
      {"300 dpi", Resolution(300, 300), {{"dmPrintQuality", 300}, {"byResolution", 8}}},
      {"1200 dpi", Resolution(1200, 1200), {{"dmPrintQuality", 1200}, {"byResolution", 0}}},
      {"A3 landscape", Feature("PageMediaSize", "ISOA3") + Feature("PageOrientation", "Landscape"),
       {{"dmPaperSize", 8}, {"nPaperSize", 8}, {"dmOrientation", 2}, {"nOrientation", 2}}},
      {"Legal from the bypass tray",
       Feature("PageMediaSize", "NorthAmericaLegal") + Feature("JobInputBin", "Manual"),
       {{"dmPaperSize", 5}, {"nPaperSize", 5}, {"sizPaper_cy", 3556}, {"nDefaultSource", 4}, {"dmDefaultSource", 4}}},
      // N-up by the Print Schema's own keyword: the driver's N-in-1, the system laying out one
      // page per sheet. A count the driver prints on no sheet leaves everything as it was.
      {"2 pages per sheet", PagesPerSheet(2), {{"bNup", 1}, {"nNup", 1}, {"dmNup", DMNUP_ONEUP}}},
      {"4 pages per sheet", PagesPerSheet(4), {{"bNup", 1}, {"nNup", 2}, {"dmNup", DMNUP_ONEUP}}},
      {"16 pages per sheet", PagesPerSheet(16), {{"bNup", 1}, {"nNup", 5}, {"dmNup", DMNUP_ONEUP}}},
      {"3 pages per sheet", PagesPerSheet(3), {}},
      {"4 pages per sheet, two-sided",
       PagesPerSheet(4) + Feature("JobDuplexAllDocumentsContiguously", "TwoSidedLongEdge"),
       {{"bNup", 1}, {"nNup", 2}, {"dmNup", DMNUP_ONEUP}, {"dmDuplex", 2}, {"nDuplex", 2}}},
      {"two-sided black and white copies",
       Feature("JobDuplexAllDocumentsContiguously", "TwoSidedLongEdge") + Feature("PageOutputColor", "Monochrome") +
           Integer("JobCopiesAllDocuments", 3),
       {{"dmDuplex", 2}, {"nDuplex", 2}, {"dmColor", 1}, {"nColorMode", 1}, {"nCopies", 3}, {"dmCopies", 3}}},
  };
}

// The shipped job-command file where the validator looks for it, for the test program's run.
class StandardTicketTest : public PluginTest {
 protected:
  static void SetUpTestSuite() {
    PluginTest::SetUpTestSuite();
    WCHAR dir[MAX_PATH] = {};
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed));
    installed = QxvHostPath((std::u16string(dir) + u"\\3\\QXVPJLMC.QDT").c_str());
    std::filesystem::copy_file(std::string(getenv("QXV_BIN_DIR")) + "/QXVPJLMC.QDT", installed,
                               std::filesystem::copy_options::overwrite_existing);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove(installed);
    PluginTest::TearDownTestSuite();
  }

  // The default DEVMODE (or `base`) after the ticket; the ticket's XML in `xml`.
  std::vector<BYTE> Read(const std::string& xml) { return Read(xml, Default()); }
  std::vector<BYTE> Read(const std::string& xml, std::vector<BYTE> dm) {
    ComRef<IXMLDOMDocument2> ticket;
    std::vector<char> bytes(xml.begin(), xml.end());
    EXPECT_EQ(QxvDriverCore::LoadDocument(bytes, ticket.Out()), S_OK) << xml;
    if (!ticket) return dm;
    EXPECT_EQ(core->TicketToDevMode(ticket.Get(), &dm), S_OK);
    return dm;
  }

  void Check(const Spelling& spelling) {
    std::vector<BYTE> base = Default();
    for (const TicketCase& c : Cases()) {
      SCOPED_TRACE(std::string(c.what) + ", " + spelling.what);
      std::vector<BYTE> dm = Read(Spell(c.body, spelling));
      ASSERT_TRUE(Block(dm));
      EXPECT_TRUE(VerifyDModeChecksum(Block(dm)));
      for (const auto& [name, value] : c.want) {
        EXPECT_EQ(Fields().at(name)(*Public(dm), *Block(dm)), value) << name;
      }
      // What the ticket does not name keeps the default's value.
      for (const auto& [name, field] : Fields()) {
        if (c.want.count(name)) continue;
        if (name.rfind("siz", 0) == 0 && (c.want.count("nPaperSize") || c.want.count("dmPaperSize"))) continue;
        if (name == "dmPrintQuality" && c.want.count("byResolution")) continue;
        EXPECT_EQ(field(*Public(dm), *Block(dm)), field(*Public(base), *Block(base))) << name << " moved";
      }
    }
  }
  static std::string installed;
};
std::string StandardTicketTest::installed;

TEST_F(StandardTicketTest, UsualPrefixesReachThePublicAndPrivateFields) { Check(kUsual); }

// Prefixes are the ticket's own choice: the settings are matched by namespace.
TEST_F(StandardTicketTest, OtherPrefixesAndTheDefaultNamespaceGiveTheSameFields) {
  for (const Spelling& s : kOthers) Check(s);
}

// A ticket that declares only the namespaces it uses (no schema-instance or schema namespace,
// as a ticket without typed values may) is followed all the same.
TEST_F(StandardTicketTest, ATicketWithOnlyTheNamespacesItUses) {
  std::string xml = std::string("<psf:PrintTicket xmlns:psf=\"") + kFramework + "\" xmlns:psk=\"" + kKeywords +
                    "\" version=\"1\">" + Feature("PageOrientation", "Landscape") + Feature("PageMediaSize", "ISOA3") +
                    "</psf:PrintTicket>";
  std::vector<BYTE> dm = Read(Spell(Feature("PageOrientation", "Landscape"), kUsual));
  ASSERT_EQ(Block(dm)->nOrientation, 2);
  std::string body;
  for (size_t i = 0; i < xml.size(); ++i) {
    if (xml.compare(i, 3, "{K}") == 0) body += "psk:", i += 2;
    else if (xml.compare(i, 3, "{F}") == 0) body += "psf:", i += 2;
    else body += xml[i];
  }
  dm = Read(body);
  EXPECT_EQ(Block(dm)->nOrientation, 2);
  EXPECT_EQ(Block(dm)->nPaperSize, DMPAPER_A3);
  EXPECT_EQ(Block(dm)->sizPaper_cy, 4200);
}

// A refused value refuses only itself: an unknown option in the paper group's last keyword and an
// unknown paper leave the standard duplex (layout group) and a private smoothing setting (quality
// group) to be taken.
TEST_F(StandardTicketTest, ARefusedOptionLeavesTheLaterSettings) {
  std::string body =
      "<{F}Feature name=\"ns0000:PageZVdmPaperSize\"><{F}Option name=\"ns0000:NoSuchPaper\"/></{F}Feature>"
      "<{F}Feature name=\"ns0000:JobZVdmDefaultMediaTypeWeightUnitDoc\"><{F}Option name=\"ns0000:NoSuchUnit\"/>"
      "</{F}Feature>"
      "<{F}Feature name=\"ns0000:JobZVdmSmoothing\"><{F}Option name=\"ns0000:ON\"/></{F}Feature>" +
      Feature("JobDuplexAllDocumentsContiguously", "TwoSidedLongEdge");
  std::string xml = Spell(body, kUsual);
  xml.replace(xml.find(" version=\"1\">"), 0, " xmlns:ns0000=\"urn:qxv:printschema:device:1\"");
  std::vector<BYTE> base = Default();
  ASSERT_NE(Block(base)->nDuplex, 2);
  std::vector<BYTE> dm = Read(xml);
  EXPECT_EQ(Block(dm)->nPaperSize, Block(base)->nPaperSize) << "the refused paper keeps the block's own";
  EXPECT_EQ(Block(dm)->nDuplex, 2);
  EXPECT_EQ(Public(dm)->dmDuplex, 2);
  EXPECT_EQ(Block(dm)->bSmoothing, 1);
}

// The driver's own ticket, whose private keywords the reading finds first, with its standard
// features changed as an application changes them: the private keywords the validation writes
// anew are the ones read, never those it removed. Unchanged, the ticket reads back as it was.
TEST_F(StandardTicketTest, ADriverTicketWithChangedStandardFeaturesFollowsThem) {
  std::vector<BYTE> base = Default();
  ASSERT_EQ(Block(base)->nPaperSize, DMPAPER_LETTER);
  ASSERT_NE(Block(base)->nDuplex, 2);
  ComRef<IXMLDOMDocument2> ticket;
  std::vector<BYTE> source = base;
  ASSERT_EQ(core->DevModeToTicket(source, ticket.Out()), S_OK);
  std::vector<char> bytes;
  ASSERT_EQ(QxvDriverCore::SaveDocument(ticket.Get(), &bytes), S_OK);
  const std::string own(bytes.begin(), bytes.end());
  ASSERT_NE(own.find("name=\"ns0000:PageZVdmPaperSize\""), std::string::npos);

  std::vector<BYTE> same = Read(own);
  for (const auto& [name, field] : Fields()) EXPECT_EQ(field(*Public(same), *Block(same)), field(*Public(base), *Block(base))) << name;

  std::string changed = own;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"psk:NorthAmericaLetter\"", "\"psk:ISOA3\""},
                                 {"\"psk:OneSided\"", "\"psk:TwoSidedLongEdge\""}}) {
    const size_t at = changed.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    changed.replace(at, from.size(), to);
  }
  std::vector<BYTE> dm = Read(changed);
  EXPECT_EQ(Block(dm)->nPaperSize, DMPAPER_A3);
  EXPECT_EQ(Public(dm)->dmPaperSize, DMPAPER_A3);
  EXPECT_EQ(Block(dm)->sizPaper_cx, 2970);
  EXPECT_EQ(Block(dm)->sizPaper_cy, 4200);
  EXPECT_EQ(Block(dm)->nDuplex, 2);
  EXPECT_EQ(Public(dm)->dmDuplex, 2);
  EXPECT_EQ(Block(dm)->nOrientation, Block(base)->nOrientation);
}

// The driver's own keywords, as its tickets write them.
std::string DriverTicket(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket xmlns:psf=\"") + kFramework +
         "\" xmlns:psk=\"" + kKeywords +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:zvdm=\"urn:qxv:printschema:device:1\" version=\"1\">" + body + "</psf:PrintTicket>";
}
std::string Private(const char* feature, const char* option, const std::string& inside = {}) {
  return std::string("<psf:Feature name=\"zvdm:") + feature + "\"><psf:Option name=\"zvdm:" + option + "\"/>" + inside +
         "</psf:Feature>";
}
// Standard features as the usual spelling writes them, to stand beside the private ones.
std::string StandardPart(const std::string& body) {
  const std::string spelled = Spell(body, kUsual);
  const size_t open = spelled.find("version=\"1\">") + 12, close = spelled.rfind("</psf:PrintTicket>");
  return spelled.substr(open, close - open);
}

// What the driver's own ticket asks for on its private side (a booklet, two-sided, N-in-1) is
// published in the public fields too, as the device-mode merge publishes it; a public kind
// beside it that the private side settles (a one- or two-sided kind beside a booklet, one page
// per sheet beside a changed N-in-1) does not undo it.
TEST_F(StandardTicketTest, PrivateDuplexAndNupAgreeWithThePublicFields) {
  const struct {
    const char* what;
    std::string body;
    std::map<std::string, long> want;
  } cases[] = {
      {"booklet", Private("PageZVdmDuplexType", "Booklet"), {{"nDuplex", 3}, {"dmDuplex", DMDUP_VERTICAL}}},
      {"booklet beside a one-sided public kind",
       Private("PageZVdmDuplexType", "Booklet") + StandardPart(Feature("JobDuplexAllDocumentsContiguously", "OneSided")),
       {{"nDuplex", 3}, {"dmDuplex", DMDUP_VERTICAL}}},
      {"booklet beside a two-sided public kind, as the booklet's own ticket writes it",
       Private("PageZVdmDuplexType", "Booklet") +
           StandardPart(Feature("JobDuplexAllDocumentsContiguously", "TwoSidedLongEdge")),
       {{"nDuplex", 3}, {"dmDuplex", DMDUP_VERTICAL}}},
      {"two-sided", Private("PageZVdmDuplexType", "Duplex"), {{"nDuplex", 2}, {"dmDuplex", DMDUP_VERTICAL}}},
      {"4-in-1 beside one page per sheet",
       Private("PageZVdmNin1", "ON", Private("PageZVdmNin1Type", "4in1")) + StandardPart(PagesPerSheet(1)),
       {{"bNup", 1}, {"nNup", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> dm = Read(DriverTicket(c.body));
    ASSERT_TRUE(Block(dm));
    for (const auto& [name, value] : c.want) EXPECT_EQ(Fields().at(name)(*Public(dm), *Block(dm)), value) << name;
  }
}

// A DEVMODE with 2-in-1 writes its N-up as the Print Schema's keyword too; an application that
// changes only that keyword in the driver's ticket is followed, as is one that changes only the
// private N-in-1, and the ticket written from the result says what the block prints.
TEST_F(StandardTicketTest, TheDriversTicketCarriesItsNupAsTheStandardKeyword) {
  std::vector<BYTE> base = Default();
  Block(base)->bNup = 1;
  Block(base)->nNup = 1;
  UpdateDModeChecksum(Block(base));
  auto ticketOf = [&](std::vector<BYTE> dm) {
    ComRef<IXMLDOMDocument2> ticket;
    EXPECT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
    std::vector<char> bytes;
    EXPECT_EQ(QxvDriverCore::SaveDocument(ticket.Get(), &bytes), S_OK);
    return std::string(bytes.begin(), bytes.end());
  };
  auto pages = [](const std::string& xml) {
    const size_t at = xml.find("name=\"psk:PagesPerSheet\"><psf:Value xsi:type=\"xsd:integer\">");
    if (at == std::string::npos) return std::string("none");
    const size_t from = xml.find('>', xml.find("<psf:Value", at)) + 1;
    return xml.substr(from, xml.find('<', from) - from);
  };
  const std::string own = ticketOf(base);
  ASSERT_EQ(pages(own), "2") << own;
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = own;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::string publicFour = replaced("xsd:integer\">2</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>",
                                          "xsd:integer\">4</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>");
  const std::string privateFour = replaced(":2in1\"", ":4in1\"");
  for (const auto& [what, text] : {std::pair<const char*, std::string>{"the public keyword changed", publicFour},
                                   {"the private N-in-1 changed", privateFour}}) {
    SCOPED_TRACE(what);
    std::vector<BYTE> dm = Read(text, base);
    EXPECT_EQ(Block(dm)->bNup, 1);
    EXPECT_EQ(Block(dm)->nNup, 2);
    EXPECT_EQ(pages(ticketOf(dm)), "4");
  }
  // Unchanged, the ticket reads back as the DEVMODE was.
  std::vector<BYTE> same = Read(own, base);
  EXPECT_EQ(Block(same)->nNup, 1);
  EXPECT_EQ(pages(ticketOf(Default())), "1");
}

}  // namespace

namespace {

std::string Xml(IXMLDOMDocument2* doc) {
  std::vector<char> xml;
  EXPECT_EQ(QxvDriverCore::SaveDocument(doc, &xml), S_OK);
  return std::string(xml.begin(), xml.end());
}

// DEVMODEs of several settings go to a ticket and back onto a base of another paper: the paper
// codes, their sizes and the settings come back as they were, whatever the base held.
class RoundTripTest : public PluginTest {
 protected:
  // The default with public fields merged onto it.
  std::vector<BYTE> With(DWORD fields, const std::function<void(DEVMODEW*)>& set) {
    std::vector<BYTE> base = Default(), in = base, out;
    Public(in)->dmFields = fields;
    set(Public(in));
    EXPECT_EQ(core->MergeDevMode(base, in.data(), in.size(), &out), S_OK);
    return out;
  }
};

TEST_F(RoundTripTest, SeveralDevModesComeBackOntoABaseOfAnotherPaper) {
  struct Source {
    const char* what;
    std::vector<BYTE> dm;
  };
  std::vector<Source> sources;
  sources.push_back({"default", Default()});
  sources.push_back({"A3 landscape two-sided", With(DM_PAPERSIZE | DM_ORIENTATION | DM_DUPLEX, [](DEVMODEW* p) {
                       p->dmPaperSize = DMPAPER_A3;
                       p->dmOrientation = DMORIENT_LANDSCAPE;
                       p->dmDuplex = DMDUP_VERTICAL;
                     })});
  sources.push_back({"Legal, 5 collated copies", With(DM_PAPERSIZE | DM_COPIES | DM_COLLATE, [](DEVMODEW* p) {
                       p->dmPaperSize = DMPAPER_LEGAL;
                       p->dmCopies = 5;
                       p->dmCollate = DMCOLLATE_TRUE;
                     })});
  sources.push_back({"B5 (JIS)", With(DM_PAPERSIZE, [](DEVMODEW* p) { p->dmPaperSize = DMPAPER_B5; })});
  sources.push_back({"custom 150 x 250 mm", With(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, [](DEVMODEW* p) {
                       p->dmPaperSize = DMPAPER_USER;
                       p->dmPaperWidth = 1500;
                       p->dmPaperLength = 2500;
                     })});
  {
    // Black and white with print with black: the filters are told to print in black.
    std::vector<BYTE> grey = With(DM_PAPERSIZE, [](DEVMODEW* p) { p->dmPaperSize = DMPAPER_LETTER; });
    Block(grey)->nColorMode = 1;
    Block(grey)->bPrintBlack = 1;
    UpdateDModeChecksum(Block(grey));
    sources.push_back({"Letter, black and white, print with black", grey});
    // Print with black asked for in colour: the filters print in black all the same.
    std::vector<BYTE> colour = Default();
    Block(colour)->nColorMode = 0;
    Block(colour)->bPrintBlack = 1;
    UpdateDModeChecksum(Block(colour));
    sources.push_back({"colour, print with black", colour});
  }
  ASSERT_EQ(Block(sources[1].dm)->nPaperSize, DMPAPER_A3);
  ASSERT_EQ(Block(sources[4].dm)->nPaperSize, DMPAPER_USER);

  const std::vector<BYTE> base = With(DM_PAPERSIZE, [](DEVMODEW* p) { p->dmPaperSize = DMPAPER_A5; });
  ASSERT_EQ(Block(const_cast<std::vector<BYTE>&>(base))->nPaperSize, DMPAPER_A5);
  for (Source& s : sources) {
    SCOPED_TRACE(s.what);
    ComRef<IXMLDOMDocument2> ticket;
    ASSERT_EQ(core->DevModeToTicket(s.dm, ticket.Out()), S_OK);
    const std::string xml = Xml(ticket.Get());
    EXPECT_NE(xml.find("JobZVdmPrintQualityColorMode\"><psf:Option"), std::string::npos) << "every ticket names the colour mode";
    const bool black = Block(s.dm)->bPrintBlack == 1;
    EXPECT_NE(xml.find(std::string("JobZVdmPrintWithBlackForFilter\"><psf:Option name=\"ns0000:") + (black ? "ON" : "OFF")),
              std::string::npos);
    std::vector<BYTE> back = base;
    ASSERT_EQ(core->TicketToDevMode(ticket.Get(), &back), S_OK);
    const DocDMode& a = *Block(s.dm);
    const DocDMode& b = *Block(back);
    EXPECT_TRUE(VerifyDModeChecksum(&b));
    EXPECT_EQ(b.nPaperSize, a.nPaperSize);
    EXPECT_EQ(b.sizPaper_cx, a.sizPaper_cx);
    EXPECT_EQ(b.sizPaper_cy, a.sizPaper_cy);
    EXPECT_EQ(b.nOutPaperSize, a.nOutPaperSize);
    EXPECT_EQ(b.sizOutPaper_cx, a.sizOutPaper_cx);
    EXPECT_EQ(b.sizOutPaper_cy, a.sizOutPaper_cy);
    EXPECT_EQ(b.sizInUserDefPaperMM_cx, a.sizInUserDefPaperMM_cx);
    EXPECT_EQ(b.sizInUserDefPaperMM_cy, a.sizInUserDefPaperMM_cy);
    EXPECT_EQ(b.nOrientation, a.nOrientation);
    EXPECT_EQ(b.nDuplex, a.nDuplex);
    EXPECT_EQ(b.nCopies, a.nCopies);
    EXPECT_EQ(b.bCollate, a.bCollate);
    EXPECT_EQ(b.nColorMode, a.nColorMode);
    EXPECT_EQ(b.bPrintBlack, a.bPrintBlack);
    EXPECT_EQ(Public(back)->dmPaperSize, Public(s.dm)->dmPaperSize);
    EXPECT_EQ(Public(back)->dmOrientation, Public(s.dm)->dmOrientation);
    // The paper size the block holds is the size of the paper it names.
    if (b.nPaperSize != DMPAPER_USER) {
      const SHORT sizes[][3] = {{DMPAPER_A3, 2970, 4200}, {DMPAPER_A4, 2100, 2970}, {DMPAPER_A5, 1480, 2100},
                                {DMPAPER_LETTER, 2159, 2794}, {DMPAPER_LEGAL, 2159, 3556}, {DMPAPER_B5, 1820, 2570}};
      for (const auto& z : sizes) {
        if (z[0] != b.nPaperSize) continue;
        EXPECT_EQ(b.sizPaper_cx, z[1]);
        EXPECT_EQ(b.sizPaper_cy, z[2]);
      }
    }
  }
}

}  // namespace
