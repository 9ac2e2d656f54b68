// Reopening a ticket for appending and removing the job-command entries of earlier conversions,
// over tickets as applications write them: other prefixes, self-closing roots, large bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driverdatafile.h"
#include "featuresettings.h"
#include "jobcommands.h"
#include "ptdocument.h"
#include "qxv_namespaces.h"
#include "testsupport.h"
#include "ticketaccess.h"
#include "wstr.h"

using namespace jobcmdtest;

namespace {

const std::string kPsf = "xmlns:psf=\"" QXV_NS_PSF_A "\"";
const std::string kZv = "xmlns:zv=\"" QXV_NS_ZV_A "\"";
const std::string kStd = " xmlns:psk=\"" QXV_NS_PSK_A "\" xmlns:xsi=\"" QXV_NS_XSI_A "\" xmlns:xsd=\"" QXV_NS_XSD_A
                         "\" xmlns:zvdm=\"" QXV_NS_ZVDM_A "\"";

struct ReopenCase {
  const char* what;
  std::string markup;
  bool reopened;
  std::string expected;     // the reopened markup
  std::string closing;      // the closing tag to write
  std::u16string private_;  // the prefix the fragments get
};

TEST(ReopenTicket, Table) {
  const std::string body = "<psf:Feature name=\"psk:PageMediaSize\"/>";
  const std::vector<ReopenCase> cases = {
      {"a standard ticket", "<?xml version=\"1.0\"?>\n<psf:PrintTicket " + kPsf + " " + kZv + " version=\"1\">" + body +
                                "\n</psf:PrintTicket>\n",
       true, "<?xml version=\"1.0\"?>\n<psf:PrintTicket " + kPsf + " " + kZv + " version=\"1\">" + body + "\n",
       "</psf:PrintTicket>", u"zv:"},
      {"a self-closing root", "<psf:PrintTicket " + kPsf + " version=\"1\"/>", true,
       "<psf:PrintTicket " + kPsf + " version=\"1\" " + kZv + ">", "</psf:PrintTicket>", u"zv:"},
      {"a self-closing root with a blank", "<psf:PrintTicket " + kPsf + " version=\"1\" />", true,
       "<psf:PrintTicket " + kPsf + " version=\"1\"  " + kZv + ">", "</psf:PrintTicket>", u"zv:"},
      {"the private URI under another prefix", "<psf:PrintTicket " + kPsf + " xmlns:p9=\"" QXV_NS_ZV_A "\">" + body +
                                                   "</psf:PrintTicket>",
       true, "<psf:PrintTicket " + kPsf + " xmlns:p9=\"" QXV_NS_ZV_A "\">" + body, "</psf:PrintTicket>", u"p9:"},
      {"zv bound to another URI", "<psf:PrintTicket " + kPsf + " xmlns:zv=\"urn:other\">" + body + "</psf:PrintTicket>",
       true, "<psf:PrintTicket " + kPsf + " xmlns:zv=\"urn:other\" xmlns:ns0000=\"" QXV_NS_ZV_A "\">" + body,
       "</psf:PrintTicket>", u"ns0000:"},
      {"zv and ns0000 taken", "<psf:PrintTicket " + kPsf + " xmlns:zv=\"urn:a\" xmlns:ns0000=\"urn:b\"></psf:PrintTicket>",
       true, "<psf:PrintTicket " + kPsf + " xmlns:zv=\"urn:a\" xmlns:ns0000=\"urn:b\" xmlns:ns0001=\"" QXV_NS_ZV_A "\">",
       "</psf:PrintTicket>", u"ns0001:"},
      {"a framework prefix of its own", "<p1:PrintTicket xmlns:p1=\"" QXV_NS_PSF_A "\" " + kZv +
                                            "><p1:Feature name=\"zv:A\"/></p1:PrintTicket>",
       true, "<p1:PrintTicket xmlns:p1=\"" QXV_NS_PSF_A "\" " + kZv + "><p1:Feature name=\"zv:A\"/>",
       "</p1:PrintTicket>", u"zv:"},
      {"the framework as default namespace", "<PrintTicket xmlns=\"" QXV_NS_PSF_A "\"><Feature name=\"a\"/></PrintTicket>",
       true, "<PrintTicket xmlns=\"" QXV_NS_PSF_A "\" " + kZv + "><Feature name=\"a\"/>", "</PrintTicket>", u"zv:"},
      {"a greater-than sign in a root attribute", "<psf:PrintTicket " + kPsf + " a=\"x>y\"/>", true,
       "<psf:PrintTicket " + kPsf + " a=\"x>y\" " + kZv + ">", "</psf:PrintTicket>", u"zv:"},
      {"a comment before the root", "<!-- <psf:PrintTicket> --><psf:PrintTicket " + kPsf + " " + kZv + "></psf:PrintTicket>",
       true, "<!-- <psf:PrintTicket> --><psf:PrintTicket " + kPsf + " " + kZv + ">", "</psf:PrintTicket>", u"zv:"},
      {"capabilities are no ticket", "<psf:PrintCapabilities " + kPsf + "/>", false, "", "", u""},
      {"a root that is never closed", "<psf:PrintTicket " + kPsf + "><psf:Feature/>", false, "", "", u""},
      {"no element at all", "just text", false, "", "", u""},
  };
  for (const ReopenCase& c : cases) {
    ExpansionScope scope;
    std::string reopened, closing;
    EXPECT_EQ(ReopenMarkup(c.markup, &reopened, &closing), c.reopened) << c.what;
    if (!c.reopened) continue;
    EXPECT_EQ(reopened, c.expected) << c.what;
    EXPECT_EQ(closing, c.closing) << c.what;
    EXPECT_EQ(GetNamespacePrefix(kNsZvpse), c.private_) << c.what;
    // A fragment written with the current prefixes and the closing tag make a whole ticket.
    std::string prefix = Utf16ToUtf8(GetNamespacePrefix(kNsMspsf));
    std::string fragment = "<" + prefix + "Feature name=\"" + Utf16ToUtf8(GetNamespacePrefix(kNsZvpse)) + "Added\"/>";
    ComRef<IXMLDOMDocument2> doc = LoadDom(reopened + fragment + closing);
    std::string markup = DomMarkup(doc.Get());
    EXPECT_NE(markup.find("Added"), std::string::npos) << c.what << ": " << markup;
  }
}

std::string BigTicket(size_t bodyBytes) {
  std::string t = "<psf:PrintTicket " + kPsf + kStd + " " + kZv + " version=\"1\">";
  const std::string item = "<psf:Feature name=\"zv:Padding\"><psf:Option name=\"zv:On\"/></psf:Feature>";
  while (t.size() < bodyBytes) t += item;
  return t + "</psf:PrintTicket>";
}

// The flow of a writer: reopen into the document's own stream, append, close, release.
TEST(ReopenTicket, ThroughTheDocumentsOwnStream) {
  ExpansionScope scope;
  ComRef<IXMLDOMDocument2> doc = LoadDom(BigTicket(1000));
  {
    ComRef<IStream> stream;
    ASSERT_EQ(doc->QueryInterface(IID_IStream, stream.OutVoid()), S_OK);
    ReopenResult r = ReopenTicketForAppend(doc.Get(), stream.Get());
    ASSERT_TRUE(r.reopened);
    std::string tail = "<psf:Feature name=\"zv:Appended\"/>" + r.closingTag;
    stream->Write(tail.data(), (ULONG)tail.size(), nullptr);
  }
  std::string markup = DomMarkup(doc.Get());
  EXPECT_NE(markup.find("zv:Appended"), std::string::npos);
  EXPECT_NE(markup.find("zv:Padding"), std::string::npos);
}

// A writer that fails after reopening puts the markup it read back: the ticket keeps its end.
TEST(ReopenTicket, AFailedWriterRestoresTheTicket) {
  ExpansionScope scope;
  ComRef<IXMLDOMDocument2> doc = LoadDom(BigTicket(500));
  std::string before = DomMarkup(doc.Get());
  {
    ComRef<IStream> stream;
    ASSERT_EQ(doc->QueryInterface(IID_IStream, stream.OutVoid()), S_OK);
    ReopenResult r = ReopenTicketForAppend(doc.Get(), stream.Get());
    ASSERT_TRUE(r.reopened);
    std::string partial = "<psf:Feature name=\"zv:Half";
    stream->Write(partial.data(), (ULONG)partial.size(), nullptr);
    RestoreTicketMarkup(stream.Get(), r);
  }
  std::string after = DomMarkup(doc.Get());
  ASSERT_NE(after.find("<psf:PrintTicket"), std::string::npos);
  EXPECT_EQ(after.substr(after.find("<psf:PrintTicket")), before.substr(before.find("<psf:PrintTicket")));
}

TEST(ReopenTicket, ATicketAboveOneMebibyteIsLeftWhole) {
  ExpansionScope scope;
  ComRef<IXMLDOMDocument2> doc = LoadDom(BigTicket(2 * 1024 * 1024));
  std::string before = DomMarkup(doc.Get());
  ASSERT_GT(before.size(), (size_t)TICKET_MARKUP_LIMIT);
  {
    ComRef<IStream> stream;
    ASSERT_EQ(doc->QueryInterface(IID_IStream, stream.OutVoid()), S_OK);
    ReopenResult r = ReopenTicketForAppend(doc.Get(), stream.Get());
    EXPECT_FALSE(r.reopened);
  }
  EXPECT_EQ(DomMarkup(doc.Get()), before);
  // Just below the limit the ticket is taken.
  ComRef<IXMLDOMDocument2> fits = LoadDom(BigTicket(1000 * 1000));
  ComRef<IStream> out = MemoryStream();
  EXPECT_TRUE(ReopenTicketForAppend(fits.Get(), out.Get()).reopened);
}

// Removal rows as a template file lays them out.
const std::string kRemovalSource = R"(format compact
section PJL_StartCommand commands
group Staple
  FeatureName "PT_01,PT_02"
  PT_01 "\"<%s{NS(mspsf)}Feature name=\\\"%s{NS(zvpse)}Staple\\\"/>\""
  PT_02 "\"<%s{NS(mspsf)}ParameterInit name=\\\"%s{NS(zvpse)}StapleCount\\\"/>\""
  StapleOFF "x"
group Numbered
  MAX "3"
  FeatureName "PT_01"
  PT_01 "\"<%s{NS(mspsf)}Feature name=\\\"%s{NS(zvpse)}Num\\\"/>\""
group LateMax
  FeatureName "PT_01"
  PC_01 "\"<%s{NS(mspsf)}Feature name=\\\"%s{NS(zvpse)}Late\\\">\""
  MAX "3"
  PT_01 "\"<%s{NS(mspsf)}Feature name=\\\"%s{NS(zvpse)}Late\\\"/>\""
group Embeded_2
  FeatureName "PT_01"
  PT_01 "\"<%s{NS(mspsf)}ParameterInit name=\\\"%s{NS(zvpse)}PerPage\\\"/>\""
group Public
  FeatureName "PT_01"
  PT_01 "\"<%s{NS(mspsf)}Feature name=\\\"%s{NS(mspsk)}JobStapleAllDocuments\\\"/>\""
)";

JobCommandTable* LoadRemovalTable() {
  std::u16string path = WriteFixture("removal.QDT", Compile(kRemovalSource));
  DriverDataFile* file = OpenDriverDataFileW(path.c_str());
  EXPECT_NE(file, nullptr);
  JobCommandTable* table = LoadJobCommandSection(file, "PJL_StartCommand", JOBCMD_START_TEXT_CHARS, nullptr);
  CloseDriverDataFile(file);
  return table;
}

std::vector<std::string> Names(IXMLDOMDocument2* doc) {
  std::vector<std::string> names;
  std::string m = DomMarkup(doc);
  for (size_t at = 0; (at = m.find("name=\"", at)) != std::string::npos;) {
    at += 6;
    names.push_back(m.substr(at, m.find('"', at) - at));
  }
  return names;
}

TEST(RemoveEntries, EveryEntryATemplateCanWriteGoes) {
  ExpansionScope scope;
  std::unique_ptr<JobCommandTable, void (*)(JobCommandTable*)> table(LoadRemovalTable(), FreeJobCommandTable);
  ASSERT_NE(table, nullptr);
  // The private keywords under "p9", the provider's own keywords beside them.
  std::string ticket = "<psf:PrintTicket " + kPsf + kStd + " xmlns:p9=\"" QXV_NS_ZV_A "\" version=\"1\">"
      "<psf:Feature name=\"p9:Staple\"/><psf:Feature name=\"p9:StapleExtra\"/><psf:Feature name=\"p9:Stapl\"/>"
      "<psf:ParameterInit name=\"p9:StapleCount\"/><psf:ParameterInit name=\"p9:Staple\"/>"
      "<psf:Feature name=\"p9:Num\"/><psf:Feature name=\"p9:Num0\"/><psf:Feature name=\"p9:Num3\"/>"
      "<psf:Feature name=\"p9:Num31\"/><psf:Feature name=\"p9:Num4\"/>"
      "<psf:Feature name=\"p9:Late\"/><psf:Feature name=\"p9:LateX\"/>"
      "<psf:ParameterInit name=\"p9:PerPage0\"/><psf:ParameterInit name=\"p9:PerPage20\"/>"
      "<psf:ParameterInit name=\"p9:PerPage\"/>"
      "<psf:Feature name=\"psk:JobStapleAllDocumentsX\"/>"
      "<psf:Feature name=\"zvdm:JobZVdmStaple\"/><psf:Feature name=\"zvdm:Staple\"/>"
      "</psf:PrintTicket>";
  ComRef<IXMLDOMDocument2> dom = LoadDom(ticket);
  CPTDocument document(dom.Get());
  DeletePrivateEntries(document, dom.Get(), table.get(), 0);
  EXPECT_EQ(Names(dom.Get()), (std::vector<std::string>{
                                  "p9:Stapl",          // shorter than the entry's name
                                  "p9:Staple",         // a ParameterInit: only "StapleCount" is named
                                  // numbered entries 0 to 3 and the unnumbered name itself only
                                  "p9:Num4",
                                  // "Late" and "LateX" went unnumbered: the PC_01 row ends the search for MAX;
                                  // Embeded_2 removes "PerPage" and its numbers 0 to 20
                                  "zvdm:JobZVdmStaple", "zvdm:Staple"}));
  // The prefixes are the document's own.
  EXPECT_EQ(GetNamespacePrefix(kNsZvpse), u"p9:");
  EXPECT_EQ(GetNamespacePrefix(kNsMspsk), u"psk:");
}

// Entries nested in other elements: an entry inside a removed one goes with it, an entry inside a
// kept one goes on its own, and a removed element's kept-looking children do not come back.
TEST(RemoveEntries, NestedEntriesGoWithTheirParentOrOnTheirOwn) {
  ExpansionScope scope;
  std::unique_ptr<JobCommandTable, void (*)(JobCommandTable*)> table(LoadRemovalTable(), FreeJobCommandTable);
  ASSERT_NE(table, nullptr);
  std::string ticket = "<psf:PrintTicket " + kPsf + kStd + " xmlns:p9=\"" QXV_NS_ZV_A "\" version=\"1\">"
      "<psf:Feature name=\"p9:Staple\"><psf:Option name=\"p9:Kept1\"/>"
      "<psf:Feature name=\"p9:Num1\"><psf:Option name=\"p9:Kept2\"/></psf:Feature></psf:Feature>"
      "<psf:Feature name=\"psk:Outer\"><psf:Option name=\"psk:One\"/>"
      "<psf:Feature name=\"p9:Num2\"/><psf:Feature name=\"p9:Other\"/>"
      "<psf:ParameterInit name=\"p9:StapleCount\"/></psf:Feature>"
      "<psf:Feature name=\"p9:Late\"><psf:Feature name=\"p9:LateInner\"/></psf:Feature>"
      "<psf:Feature name=\"p9:Num3\"/>"
      "</psf:PrintTicket>";
  ComRef<IXMLDOMDocument2> dom = LoadDom(ticket);
  CPTDocument document(dom.Get());
  DeletePrivateEntries(document, dom.Get(), table.get(), 0);
  EXPECT_EQ(Names(dom.Get()), (std::vector<std::string>{"psk:Outer", "psk:One", "p9:Other"}));
  // A second pass over what is left finds nothing more to remove.
  DeletePrivateEntries(document, dom.Get(), table.get(), 0);
  EXPECT_EQ(Names(dom.Get()), (std::vector<std::string>{"psk:Outer", "psk:One", "p9:Other"}));
}

// Entry rows whose name lies past the first tens of characters: a long name, a placeholder and
// an escape across the point where the removal's first look at a row ends. Each removes its
// whole name and nothing that only begins like a shortened one.
TEST(RemoveEntries, NamesLateInTheirRowsAreReadWhole) {
  ExpansionScope scope;
  // Rows as the template source writes them: a quoted text holding a quoted body.
  const std::string open = R"(\"<%s{NS(mspsf)})", q = R"(\\\")", close = R"(/>\")";
  const std::string source = "format compact\nsection PJL_StartCommand commands\ngroup Late\n  FeatureName \"PT_01,PT_02,PT_03\"\n"
      "  PT_01 \"" + open + "Feature name=" + q + "%s{NS(zvpse)}VeryLongEntryNameThatRunsPastTheHeadOfItsRowText" + q +
      close + "\"\n"
      "  PT_02 \"" + open + "ParameterInit name=" + std::string(40, ' ') + q + "%s{NS(zvpse)}Padded" + q + close + "\"\n"
      "  PT_03 \"" + open + "Feature name=" + q + "%s{NS(zvpse)}" + std::string(35, 'E') + R"(\\x41nd)" + q + close +
      "\"\n";
  std::u16string path = WriteFixture("late.QDT", Compile(source));
  DriverDataFile* file = OpenDriverDataFileW(path.c_str());
  ASSERT_NE(file, nullptr);
  std::unique_ptr<JobCommandTable, void (*)(JobCommandTable*)> table(
      LoadJobCommandSection(file, "PJL_StartCommand", JOBCMD_START_TEXT_CHARS, nullptr), FreeJobCommandTable);
  CloseDriverDataFile(file);
  ASSERT_NE(table, nullptr);
  const std::string es(35, 'E');
  std::string ticket = "<psf:PrintTicket " + kPsf + kStd + " xmlns:p9=\"" QXV_NS_ZV_A "\" version=\"1\">"
      "<psf:Feature name=\"p9:VeryLongEntryNameThatRunsPastTheHeadOfItsRowText\"/>"
      "<psf:Feature name=\"p9:VeryLongEntryNameThatRunsPastTheHeadOfSomethingElse\"/>"
      "<psf:ParameterInit name=\"p9:Padded\"/><psf:ParameterInit name=\"p9:Pad\"/>"
      "<psf:Feature name=\"p9:" + es + "And\"/><psf:Feature name=\"p9:" + es + "B\"/>"
      "</psf:PrintTicket>";
  ComRef<IXMLDOMDocument2> dom = LoadDom(ticket);
  CPTDocument document(dom.Get());
  DeletePrivateEntries(document, dom.Get(), table.get(), 0);
  EXPECT_EQ(Names(dom.Get()), (std::vector<std::string>{"p9:VeryLongEntryNameThatRunsPastTheHeadOfSomethingElse",
                                                        "p9:Pad", "p9:" + es + "B"}));
}

// Without the private namespace only the entries of the public keywords can go: the private
// ones are passed over, the public one after them is still removed.
TEST(RemoveEntries, ADocumentWithoutThePrivateNamespaceKeepsEverythingPrivate) {
  ExpansionScope scope;
  std::unique_ptr<JobCommandTable, void (*)(JobCommandTable*)> table(LoadRemovalTable(), FreeJobCommandTable);
  std::string ticket = "<psf:PrintTicket " + kPsf + kStd + " version=\"1\"><psf:Feature name=\"zvdm:Staple\"/>"
                       "<psf:Feature name=\"zv:Staple\"/><psf:Feature name=\"psk:JobStapleAllDocumentsX\"/>"
                       "<psf:Feature name=\"psk:JobStapleAll\"/></psf:PrintTicket>";
  ComRef<IXMLDOMDocument2> dom = LoadDom(ticket);
  CPTDocument document(dom.Get());
  DeletePrivateEntries(document, dom.Get(), table.get(), 0);
  EXPECT_EQ(Names(dom.Get()), (std::vector<std::string>{"zvdm:Staple", "zv:Staple", "psk:JobStapleAll"}));
  // Without the framework's prefix nothing goes at all.
  std::string bare = "<PrintTicket xmlns:psk=\"" QXV_NS_PSK_A "\" version=\"1\"><Feature name=\"psk:JobStapleAllDocuments\"/>"
                     "</PrintTicket>";
  ComRef<IXMLDOMDocument2> bareDom = LoadDom(bare);
  CPTDocument bareDocument(bareDom.Get());
  DeletePrivateEntries(bareDocument, bareDom.Get(), table.get(), 0);
  EXPECT_EQ(Names(bareDom.Get()), std::vector<std::string>{"psk:JobStapleAllDocuments"});
  EXPECT_EQ(GetNamespacePrefix(kNsZvpse), u"zv:");
  EXPECT_EQ(GroupCopyCount(table->groups[3], 7), 7);
  EXPECT_EQ(GroupCopyCount(table->groups[1], 7), 3);
  EXPECT_EQ(GroupCopyCount(table->groups[2], 7), -1);
}

}  // namespace

namespace {

// The per-page line count as the attach reads it from the data file, over small files: the
// leading number of the file's first entry, unclamped, and 0 without one.
TEST(RemoveEntries, PerPageLineCountOfTheDataFile) {
  struct Case {
    const char* what;
    std::string source;
    LONG lines;
  } cases[] = {
      {"a number", "section FeatureSetting settings\nPPS_LVEditLines \"64\"\n", 64},
      {"after other entries", "section FeatureSetting settings\nStaple \"Enable\"\nPPS_LVEditLines \"24\"\n", 24},
      {"the first of two", "section FeatureSetting settings\nPPS_LVEditLines \"30\"\nPPS_LVEditLines \"50\"\n", 30},
      {"a leading number", "section FeatureSetting settings\nPPS_LVEditLines \"40 lines\"\n", 40},
      {"beyond the record's limit", "section FeatureSetting settings\nPPS_LVEditLines \"300\"\n", 300},
      {"not a number", "section FeatureSetting settings\nPPS_LVEditLines \"abc\"\n", 0},
      {"not listed", "section FeatureSetting settings\nStaple \"Enable\"\n", 0},
      {"no settings", "section Other keytext\nKey \"Text\"\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string path = WriteFixture("perpage_lines.qdt", Compile(c.source));
    DriverDataFile* file = OpenDriverDataFileW(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadPerPageEditLines(file), c.lines);
    CloseDriverDataFile(file);
    // The settings reader of the models gives the same count.
    LONG lines = -1;
    if (FAILED(CDeviceFeatureSettings(path.c_str()).GetPerPageListEditLines(&lines))) lines = 0;
    EXPECT_EQ(lines, c.lines);
  }
  EXPECT_EQ(ReadPerPageEditLines(nullptr), 0);
}

}  // namespace
