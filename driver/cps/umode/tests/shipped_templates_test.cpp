// The shipped job-command templates and colour-setting commands against the group tables of
// the job-command rules (transcribed below), the model's option lists, the end-command groups
// and the names other writers put into tickets.
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "featurerecord.h"
#include "rndmodule.h"
#include "testsupport.h"
#include "ticketaccess.h"

using namespace jobcmdtest;

namespace {

// Every group name the job-command rules know, and the two per-page groups.
const char* const kRuleGroups[] = {
    "NonUI1", "JobName", "ZvDriver", "JobRetention", "OutputMethod", "BoxHold", "HostName", "EmailNotify",
    "AccessNumber", "UserAuthentication", "AccountTrack", "NonUI2", "Orientation", "OutPaperSize", "PageOutPaper",
    "FullBleed", "ES_FullBleed_PostCard", "PrintPositionSetting", "InTray", "MediaType", "MediaType_cb", "MediaWeight",
    "MediaColor", "MediaPrepunched", "Nup", "BindingEdge", "Duplex", "Layout", "Rotate180", "Chapter", "ImageShift",
    "Collate", "JobOffset", "TrayChain", "TrayMapping", "WithHeaderPage", "PaperOption1", "UserMediaName",
    "PaperProfile", "Finish", "Staple", "HolePunch", "Trim", "OutputTray", "OutputOrder", "PaperArrangement",
    "TabPaperEjection", "PileMode", "CenterErase", "GlossyMode", "Folding", "FeedDirection", "FrontCover", "BackCover",
    "PIFrontCover", "PIFrontPage", "PIBackCover", "PIBackPage", "OHP_Interleave", "PerfectBindMode",
    "PBCoverGlossyMode", "TABImageShift", "Tandem", "DivideFinish", "DateStamp", "DPE_DateTime", "DateFormat",
    "TimeFormat", "DateTimeFont", "DateTimeFontSize", "DPE_DateTimeDate", "DPE_DateTimeTime",
    "DPE_DateTimePagetoPrint", "DPE_DateTimePosition", "DPE_DateTimeColor", "PageStamp", "DPE_PageNumSkipPages",
    "DPE_PageNumber", "DPE_PageNumPosition", "DPE_PageNumColor", "DPE_PN_PageNumFormat", "DPE_PN_Font",
    "DPE_PN_FontSize", "DPE_PN_ChapterNum", "Numbering", "DPE_NumberingPosition", "NME2_Style", "NME2_FontSize",
    "Tombo", "CopyProtect", "CPE_CompositeMethod", "CP_Pattern", "CP_PatternIndex", "CP_DateTime", "StartNumber",
    "CP_StampText", "CPE_CP_Pattern", "CopyProtect_op", "CSE_Password", "HeaderFooter", "HFE_SelectDevSetting",
    "HFE_HeadDistNum", "HFE_HeadStartNum", "HFE_FootDistNum", "HFE_FootStartNum", "HFE_PagetoPrint", "HFE_TextColor",
    "HFE_HeaderPosition", "HFE_FooterPosition", "SelectColor", "SelectColorMFP", "TwoColors", "Resolution",
    "ColorSeparation", "CMYKSeparation", "TonerSave", "LowDensity", "Smoothing", "Point4Character", "DiminBarcode",
    "ColAdj_Brightness", "ColAdj_Contrast", "Thinning", "ThinningArea", "Outline", "OutlineArea", "EdgeType_op",
    "AutoTrapping", "AutoTrappingArea", "Img_RGBProf", "Text_RGBProf", "Graph_RGBProf", "Img_RGBColorMatch",
    "Text_RGBColorMatch", "Graph_RGBColorMatch", "Img_RGBGray", "Text_RGBGray", "Graph_RGBGray", "Img_Halftone",
    "Text_Halftone", "Graph_Halftone", "Img_Edge", "Text_Edge", "Graph_Edge", "Graphics", "HPProfile",
    "ColAdj_ColorMatchType", "ColAdj_ScrImage", "ColAdj_ScrTextGraph", "ColAdj_ColConf", "ColAdj_ToneCrv",
    "CCD_RGBConv", "CCD_RGBSrcProf", "RGBRender_Image", "RGBRender_Graph", "RGBRender_Text", "CCD_DestProfMethod",
    "CCD_SelectDestProf", "CCD_RGBDevLink_Img", "CCD_RGBDevLink_Graph", "CCD_RGBDevLink_Text", "CCD_Info_AltCol",
    "XPS_SimulatioProfile", "XPS_Sim_Black", "XPS_SimIntent", "XPS_DestinationProf_Text", "XPS_DestinationProf_Img",
    "XPS_DestinationProf_Graph", "XPS_ICMMethod", "XPS_ICMIntent", "XPS_Copies", "XPS_Duplex", "XPS_OutputColor",
    "XPS_ColAdj_Screen", "XPS_Resolution", "ColorSetting", "ColAdj_PureBlack", "ColAdj_Screen", "ColAdj_MatchBalance",
    "ColAdj_ScreenSmooth", "ColAdj_Smoothing", "QualityAdjustMode", "RectOutMode", "Embeded_1", "Embeded_2",
    "PPSUserMediaName", "PPSInsertPage"};

// The RGB source profiles a colour-mode pair of an RGB profile group may name.
const char* const kRgbProfiles[] = {"DeviceRGB", "AdobeRGB1998", "AppleRGB", "CIERGB", "ColorMatchRGB", "NTSC1953",
                                    "PAL", "SMPTE_C", "sRGB_MS", "WideGamutRGB", "SMPTE_240M", "EFIRGB",
                                    "sRGB_Standard", "ProPhotoRGB", "BlueAdjust"};

// The full list of modes the colour-setting commands may hold. The last test compares it as a set,
// so the order here is free, but a mode added to or dropped from the shipped file has to be
// changed here as well.
const char* const kColourModes[] = {"Color_Doc", "Color_Photo", "Color_Presen", "Color_DTP", "Color_Web",
                                    "Color_CAD", "Color_ICM", "Color_Auto", "Color_Disable"};

// Both shipped data files in memory for the length of one test. The EXPECTs in the constructor
// record a failure but cannot stop the test, so a test that follows record, colours or the start
// table first asserts that pointer.
struct Shipped {
  Shipped() {
    DriverDataFile* file = OpenDriverDataFileW(u"QXVPJLMC.QDT");
    EXPECT_NE(file, nullptr);
    if (file) {
      LoadJobCommandTemplatesFrom(file, &t);
      // The file is closed as soon as the tables are read, so whatever the tests reach through t
      // has to live in the tables themselves and not in the open file. The model file below is
      // treated the same way.
      CloseDriverDataFile(file);
    }
    DriverDataFile* model = OpenDriverDataFileW(u"QXVDDPRC.QDT");
    EXPECT_NE(model, nullptr);
    if (model) {
      record = LoadFeatureRecord(model);
      colours = LoadColorSettingCommands(model);
      CloseDriverDataFile(model);
    }
  }
  ~Shipped() {
    FreeJobCommandTemplatesOf(&t);
    FreeFeatureRecord(record);
    FreeColorSettingCommands(colours);
  }
  JobCommandTemplates t;
  FeatureRecord* record = nullptr;
  ColorSettingGroup* colours = nullptr;
};

// Splits a comma list and drops empty items: "r1,,r2," gives r1 and r2, and an empty text gives an
// empty list.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

// The row search answers the index of the terminating row when the key is missing, and that row
// has an empty key. In a group of four rows an unknown key gives index 4, rows[4].key[0] is 0, and
// the answer is false. A null group or a group without rows is false too, so callers can pass the
// result of a group search directly.
bool HasRow(const JobCommandGroup* g, const std::string& key) {
  return g && g->rows && g->rows[FindJobCommandRow(g->rows, key.c_str())].key[0];
}

// Collects the keys of an option list whatever its row type. The rows differ in size, but each
// begins with an OptionEntry, so the walk goes by bytes and steps by the rowSize the current row
// states, not by sizeof(Row). An empty key ends the list and a null list gives no keys. The walk
// relies on rowSize being right, as a wrong one would lead into the middle of a row.
template <class Row>
std::vector<std::string> OptionKeys(const Row* list) {
  std::vector<std::string> keys;
  const BYTE* p = reinterpret_cast<const BYTE*>(list);
  while (p && reinterpret_cast<const OptionEntry*>(p)->key[0]) {
    keys.push_back(reinterpret_cast<const OptionEntry*>(p)->key);
    p += reinterpret_cast<const OptionEntry*>(p)->rowSize;
  }
  return keys;
}

TEST(ShippedTemplates, LoadWholeWithEveryRuleGroup) {
  Shipped s;
  ASSERT_NE(s.t.start, nullptr);
  ASSERT_NE(s.t.beginPage, nullptr);
  EXPECT_TRUE(s.t.damage.empty());
  for (const char* g : kRuleGroups) EXPECT_NE(FindJobCommandGroup(s.t.start, g), nullptr) << g;
  // These two numbers are also what the loader leaves in place when a file has no encryption
  // section, so this check alone does not show that the section was read.
  EXPECT_EQ(s.t.encKeyId, 1);
  EXPECT_EQ(s.t.modelId, 0);
}

// Every key row names rows of its group, and each fragment, with every value given, is
// well-formed markup inside a ticket.
TEST(ShippedTemplates, EveryKeyRowExpandsToWellFormedMarkup) {
  Shipped s;
  ASSERT_NE(s.t.start, nullptr);
  ExpansionScope scope;
  // Any placeholder answers a value, so no fragment is dropped.
  SetPlaceholderFormatter([](PDEVOBJ, LPCSTR, LPSTR out, int, int* length, BYTE* cipher, void*) {
    // Two bytes are written, the digit and its terminator, while the length counts the digit
    // alone. One answer serves for text and number placeholders alike, because the result only has
    // to parse.
    std::strcpy(out, "1");
    *length = 1;
    *cipher = 0;
    return 1;
  });
  int fragments = 0;
  for (const JobCommandGroup& g : s.t.start->groups) {
    // The group vector ends with an entry whose name is empty, and a group may have no row array
    // at all; both are passed over before the rows are walked.
    if (!g.name[0] || !g.rows) continue;
    for (const JobCommandRow* r = g.rows; r->key[0]; ++r) {
      std::string key = r->key;
      // What remains after this filter are the key rows. The rows beginning with PC_ are
      // capability entries, and those beginning with r are the pieces that key rows list. The test
      // is for a lower-case r at the start of the name, so a new key row named that way would
      // silently go unchecked.
      if (key.rfind("PC_", 0) == 0 || key.rfind("PT_", 0) == 0 || key == "FeatureName" || key == "MAX" ||
          key.rfind("r", 0) == 0)
        continue;
      // The text of a key row is a list of row names, not markup: for "r1,r2" both r1 and r2 have
      // to be rows of this same group.
      for (const std::string& part : Split(r->text)) EXPECT_TRUE(HasRow(&g, part)) << g.name << "/" << key << ": " << part;
      ComRef<IStream> stream = MemoryStream();
      ExpandJobCommand(nullptr, 0, nullptr, const_cast<JobCommandRow*>(g.rows), key.c_str(), stream.Get(), nullptr);
      std::string text = StreamText(stream.Get());
      EXPECT_FALSE(text.empty()) << g.name << "/" << key;
      // A fragment may consist of several sibling elements, which is not a document by itself, so
      // it gets a root element. The one-letter namespace names only serve to bind the prefixes the
      // fragments use.
      std::string ticket = "<psf:PrintTicket xmlns:psf=\"a\" xmlns:psk=\"b\" xmlns:xsi=\"c\" xmlns:xsd=\"d\" "
                           "xmlns:zvdm=\"e\" xmlns:zv=\"f\">" + text + "</psf:PrintTicket>";
      // Without the recover option the parser returns null for markup that is not well formed, and
      // that is the whole check. Its own error output is switched off, since the failure message
      // already shows the fragment. Freeing a null document is allowed.
      xmlDocPtr doc = xmlReadMemory(ticket.data(), (int)ticket.size(), "t.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
      EXPECT_NE(doc, nullptr) << g.name << "/" << key << ": " << text;
      xmlFreeDoc(doc);
      ++fragments;
    }
  }
  // Guards against an empty pass: if the loops above met no key rows, nothing in them could fail.
  EXPECT_GT(fragments, 500);
}

// The entries that removal and capabilities read, and the names they remove.
std::vector<std::pair<std::string, std::string>> EntryNames(const Shipped& s) {
  std::vector<std::pair<std::string, std::string>> names;  // element kind, local name
  ExpansionScope scope;
  for (const JobCommandGroup& g : s.t.start->groups) {
    if (!g.name[0] || !g.rows) continue;
    // The FeatureName row lists the beginnings of the row keys that hold the group's entries. Each
    // group with rows must have such a list, and it must not be empty.
    std::vector<std::string> entries = Split(JobCommandRowText(g.rows, "FeatureName"));
    EXPECT_FALSE(entries.empty()) << g.name;
    // The list and the rows are walked together in a single pass, so the list has to follow the
    // row order. With the list "A,B" and the rows B, A, row B is passed over while A is awaited,
    // the cursor ends at 1 instead of 2, and the check after the loop fails.
    size_t cursor = 0;
    for (const JobCommandRow* r = g.rows; r->key[0] && cursor < entries.size(); ++r) {
      // Only the length of the list item is compared, so the item matches a row whose key
      // continues after it. The first such row is taken and the cursor moves on, which means that
      // one row never serves two items.
      if (std::strncmp(r->key, entries[cursor].c_str(), entries[cursor].size()) != 0) continue;
      // The placeholder replacement works on UTF-16, so each char becomes one unit and is narrowed
      // again afterwards. This is a plain copy of the values, not a UTF-8 conversion.
      std::u16string wide(r->text, r->text + std::strlen(r->text));
      ReplaceNamespacePlaceholders(wide);
      std::string text(wide.begin(), wide.end());
      char body[1024];
      UnquoteTemplateText(text.c_str(), body, sizeof(body));
      std::string b = body;
      // <psf:KIND name="zv:NAME"...
      size_t colon = b.find(':'), blank = b.find(' '), quote = b.find('"');
      EXPECT_EQ(b.substr(0, 5), "<psf:") << g.name << ": " << b;
      EXPECT_EQ(b.substr(quote + 1, 3), "zv:") << g.name << ": " << b;
      // For <psf:Feature name="zv:JobX" the colon is at 4, the blank at 12 and the quote at 18.
      // The kind is the 7 characters from 5, "Feature", and the local name begins at 22, behind
      // the quote and the three characters of "zv:".
      std::string kind = b.substr(colon + 1, blank - colon - 1);
      // The name ends at its closing quote or at a percent sign, so a numbered name such as
      // PerPageSet%s{...} gives its fixed part, PerPageSet.
      size_t end = b.find_first_of("\"%", quote + 4);
      names.emplace_back(kind, b.substr(quote + 4, end - quote - 4));
      ++cursor;
    }
    EXPECT_EQ(cursor, entries.size()) << g.name << ": entries out of row order";
  }
  return names;
}

TEST(ShippedTemplates, RemovalEntriesNameNoOtherWritersKeyword) {
  Shipped s;
  ASSERT_NE(s.t.start, nullptr);
  std::vector<std::pair<std::string, std::string>> entries = EntryNames(s);
  ASSERT_GT(entries.size(), 200u);
  // The provider's keywords and the filters' own.
  std::vector<std::string> others = {"PageDuplex", "PageFilterInsertPageType", "JobWITHHEADERPAGE"};
  const char* source = std::getenv("QXV_SOURCE_DIR");
  // The keyword table is read from the source tree, so the test needs this variable in its
  // environment and fails, rather than being skipped, when it is not set.
  ASSERT_NE(source, nullptr);
  std::ifstream table(std::string(source) + "/driver/cpsui/ptprov/keywords/tables/keywords.txt");
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    // The keyword is the first field, up to a blank or a bar; a line with neither is taken whole.
    // A line that begins with a separator gives an empty keyword, which is not added.
    std::string keyword = line.substr(0, line.find_first_of(" |"));
    if (!keyword.empty()) others.push_back(keyword);
  }
  // Also catches a table that could not be opened: the read loop then ends at once and only the
  // three names above are in the list.
  ASSERT_GT(others.size(), 100u);
  for (const auto& [kind, name] : entries) {
    EXPECT_TRUE(kind == "Feature" || kind == "ParameterInit" || kind == "ParameterDef") << kind;
    // An empty name is the beginning of every keyword, so the comparison below would report them
    // all; the test stops here instead.
    ASSERT_FALSE(name.empty());
    // A numbered entry covers whatever follows its fixed part, so a clash is a keyword that begins
    // with the entry name, not only an equal one. The entry "PageDup" would clash with PageDuplex,
    // as the first 7 characters are equal; a keyword shorter than the entry never clashes.
    for (const std::string& other : others)
      EXPECT_NE(other.compare(0, name.size(), name), 0) << "entry " << name << " would remove " << other;
  }
}

TEST(ShippedTemplates, AgreeWithTheEndCommandGroups) {
  DriverDataFile* file = OpenDriverDataFileW(u"QXVPJLMC.QDT");
  ASSERT_NE(file, nullptr);
  JobCommandTable* end = LoadJobCommandSection(file, "PJL_EndCommand", JOBCMD_START_TEXT_CHARS, nullptr);
  // Closed before the assertion below, which may leave the test.
  CloseDriverDataFile(file);
  ASSERT_NE(end, nullptr);
  Shipped s;
  for (const JobCommandGroup& g : end->groups) {
    if (!g.name[0]) continue;
    std::string name = g.name;
    // An end group may carry the suffix _001 that its start group lacks: "Staple_001" is looked up
    // as "Staple". The length test comes first because size() - 4 would wrap around for a shorter
    // name.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "_001") == 0) name.resize(name.size() - 4);
    const JobCommandGroup* start = FindJobCommandGroup(s.t.start, name.c_str());
    EXPECT_NE(start, nullptr) << name;
    for (const JobCommandRow* r = g.rows; r && r->key[0]; ++r) {
      std::string key = r->key;
      // These rows belong to the end commands alone, so no row of the same key is asked of the
      // start group.
      if (key == "Feature" || key.rfind("ScoredPropertyKey_", 0) == 0 || key.rfind("ParameterDefKey_", 0) == 0) continue;
      EXPECT_TRUE(HasRow(start, key)) << name << "/" << key;
    }
  }
  // Only EXPECTs stand between the check for null and this line, and they do not return, so a
  // failed comparison does not leak the table.
  FreeJobCommandTable(end);
}

TEST(ShippedTemplates, ModelOptionsHaveTheirRows) {
  Shipped s;
  ASSERT_NE(s.record, nullptr);
  // The check goes one way: an option of the model without a row is an error, but a row that this
  // model does not offer is not.
  std::vector<std::string> staples = OptionKeys(s.record->StapleList);
  ASSERT_GT(staples.size(), 3u);
  for (const std::string& k : staples) EXPECT_TRUE(HasRow(FindJobCommandGroup(s.t.start, "Staple"), k)) << k;
  std::vector<std::string> resolutions = OptionKeys(s.record->ResolutionList);
  ASSERT_GT(resolutions.size(), 1u);
  // A resolution needs its row in two groups, so a new one in the model means a change to both.
  for (const std::string& k : resolutions) {
    EXPECT_TRUE(HasRow(FindJobCommandGroup(s.t.start, "Resolution"), k)) << k;
    EXPECT_TRUE(HasRow(FindJobCommandGroup(s.t.start, "XPS_Resolution"), k)) << k;
  }
  // Every media type has its page attributes.
  std::vector<std::string> media = OptionKeys(s.record->MediaTypeList);
  ASSERT_GT(media.size(), 10u);
  for (const std::string& m : media) {
    const JobCommandGroup* g = FindJobCommandGroup(s.t.beginPage, m.c_str());
    ASSERT_NE(g, nullptr) << m;
    // The page lookup answers "None" for a missing row and "Undefined" for a missing group instead
    // of failing, so a gap in these attributes would show nowhere but here.
    for (const char* a : {"BackCoating", "FrontCoating", "Material", "PrePrinted", "PrePunched", "Recycled", "Weight"})
      EXPECT_TRUE(HasRow(g, a)) << m << "/" << a;
  }
}

// The value type of every parameter the ticket rows write, as the group's capability entry
// declares it: a ticket whose value type its capabilities contradict is refused by a validating
// reader. Numbered names ("PerPageSet%s{...}") are compared without their number.
struct TypedName {
  std::string name, type;
};
// Finds each element of the given kind and reads its name and the type that follows typeAt, the
// markup directly in front of the type. In capabilities the type is the content of the Value
// element, in tickets it is the value of its xsi:type attribute; hence the type ends at a quote or
// at "<", whichever comes first.
std::vector<TypedName> TypedNames(const std::string& text, const std::string& element, const std::string& typeAt) {
  std::vector<TypedName> out;
  const std::string open = "<psf:" + element + " name=\"";
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    size_t nameEnd = text.find('"', at + open.size());
    std::string name = text.substr(at + open.size(), nameEnd - at - open.size());
    name = name.substr(0, name.find("%s{"));
    size_t typed = text.find(typeAt, nameEnd);
    size_t close = text.find("</psf:" + element + ">", nameEnd);
    // An element without a typed value is left out. If the type found lies behind the element's
    // closing tag, it belongs to a later element. Where the text has no closing tag, the type is
    // accepted.
    if (typed == std::string::npos || (close != std::string::npos && typed > close)) continue;
    size_t begin = typed + typeAt.size(), end = text.find_first_of("\"<", begin);
    out.push_back({name, text.substr(begin, end - begin)});
  }
  return out;
}

TEST(ShippedTemplates, ParameterValuesAreOfTheTypeTheirCapabilitiesDeclare) {
  Shipped s;
  ASSERT_NE(s.t.start, nullptr);
  ExpansionScope scope;
  int checked = 0;
  for (const JobCommandGroup& g : s.t.start->groups) {
    if (!g.name[0] || !g.rows) continue;
    std::map<std::string, std::string> declared;
    // The comparison waits until the whole group is read, so a capability row may stand before or
    // after the key rows that write its parameter.
    std::vector<TypedName> written;
    for (const JobCommandRow* r = g.rows; r->key[0]; ++r) {
      const std::string key = r->key;
      const bool capability = key.rfind("PC_", 0) == 0;
      // The ticket side: the fragment of each key row, its rows joined.
      if (!capability && (key.rfind("PT_", 0) == 0 || key == "FeatureName" || key == "MAX" || key.rfind("r", 0) == 0))
        continue;
      // A capability row holds its markup itself, while a key row only lists its pieces, which
      // have to be joined before there is markup to search.
      std::string joined = capability ? std::string(r->text) : JoinKeyRow(g.rows, r->key);
      std::string text = ReplaceNamespacePlaceholdersUtf8(joined.data(), joined.size());
      // Sized from the text, as a joined fragment can be longer than a single row.
      std::vector<char> body(text.size() + 1, 0);
      UnquoteTemplateText(text.c_str(), body.data(), (int)body.size());
      const std::string b = body.data();
      if (capability)
        for (const TypedName& d : TypedNames(b, "ParameterDef", "<psf:Value xsi:type=\"xsd:QName\">"))
          declared[d.name] = d.type;
      else
        for (const TypedName& w : TypedNames(b, "ParameterInit", "<psf:Value xsi:type=\""))
          written.push_back(w);
    }
    for (const TypedName& w : written) {
      auto d = declared.find(w.name);
      ASSERT_NE(d, declared.end()) << g.name << ": no capability entry for " << w.name;
      EXPECT_EQ(d->second, w.type) << g.name << ": " << w.name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(ShippedColourSettings, NineModesWhosePairsNameRowsOfTheirGroups) {
  Shipped s;
  ASSERT_NE(s.colours, nullptr);
  std::set<std::string> modes;
  for (const ColorSettingGroup* g = s.colours; g->name[0]; ++g) {
    modes.insert(g->name);
    ASSERT_NE(g->pairs, nullptr) << g->name;
    int pairs = 0;
    for (const ColorSettingPair* p = g->pairs; p->key[0]; ++p, ++pairs) {
      std::string key = p->key, value = p->value;
      const JobCommandGroup* group = FindJobCommandGroup(s.t.start, key.c_str());
      ASSERT_NE(group, nullptr) << g->name << ": " << key;
      // These groups are checked by name and not by row. "Img_RGBProf" has 11 characters; cutting
      // 7 leaves "Img_" with its underscore, so the value has to be "Img_" and a listed profile,
      // such as Img_sRGB_MS.
      if (key.size() > 8 && key.compare(key.size() - 8, 8, "_RGBProf") == 0) {
        std::string prefix = key.substr(0, key.size() - 7);
        bool known = false;
        for (const char* profile : kRgbProfiles) known |= value == prefix + profile;
        EXPECT_TRUE(known) << g->name << ": " << key << " = " << value;
      } else {
        EXPECT_TRUE(HasRow(group, value)) << g->name << ": " << key << " = " << value;
      }
    }
    EXPECT_GE(pairs, 20) << g->name;
    // A search that finds nothing answers the index of the terminating pair, which equals the
    // count, so a smaller index means that the pair exists. The terminating pair has an empty
    // value, which the next line checks.
    EXPECT_EQ(FindColorSettingPair(g->pairs, "Img_Edge") < pairs, true);
    EXPECT_STREQ(g->pairs[FindColorSettingPair(g->pairs, "NoSuchGroup")].value, "");
  }
  EXPECT_EQ(modes, std::set<std::string>(std::begin(kColourModes), std::end(kColourModes)));
}

}  // namespace
