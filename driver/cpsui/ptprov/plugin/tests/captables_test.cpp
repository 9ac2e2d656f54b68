// The options the capabilities of the shipped model offer for every private Feature keyword,
// against the keyword tables kept beside this test (keyword_option_names.txt): an option is one
// of the keyword's table options, or one of the few options of the model's own that the tables
// have no row for. The model's keys are the tables' option names, so the merge keeps the rows.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "comref.h"
#include "fixture.h"

namespace {

// One keyword's entry in the tables. The two lists run in parallel: options[i] is stored as
// values[i], so code that adds to one must add to the other. A keyword may come without options,
// and the first test passes over those.
struct TableKeyword {
  int group = 0;
  std::vector<std::string> options;  // option keywords in table order
  std::vector<long> values;          // the stored value of each
};

// Reads the tables line by line. A line that begins with a blank is an option of the last keyword
// line above it; any other line that is neither empty nor a comment opens a keyword. An option
// line ahead of the first keyword would land under an empty name. A file that cannot be opened
// gives an empty map, which the size check in the first test turns into a failure.
std::map<std::string, TableKeyword> LoadTables() {
  std::map<std::string, TableKeyword> tables;
  const char* source = getenv("QXV_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/driver/cpsui/ptprov/plugin/tests/keyword_option_names.txt");
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    if (line[0] == ' ') {
      std::string option;
      long value = 0;
      words >> option >> value;
      // The name and its value are appended together, which keeps the two lists at the same length
      // even when the value on the line does not parse.
      tables[current].options.push_back(option);
      tables[current].values.push_back(value);
    } else {
      std::string ui;
      int count = 0;
      // The keyword must be in current before the next line uses it as the map key. The second
      // word is read to get past it to the group number.
      words >> current >> ui;
      words >> tables[current].group >> count;
    }
  }
  return tables;
}

// Feature name (without prefix) -> the names of its direct Option children (without prefix).
std::map<std::string, std::vector<std::string>> FeatureOptions(const std::string& xml) {
  // A small scanner instead of an XML parser: it walks from one '<' to the next and keeps a stack
  // of open elements. For a Feature JobZVdmFeedDirection holding an Option SEF, the stack is
  // {"JobZVdmFeedDirection"} when the Option is met, so SEF is filed under that name. It counts on
  // '>' not appearing inside an attribute value.
  std::map<std::string, std::vector<std::string>> out;
  std::vector<std::string> open;  // the element stack: feature names, or "" for other elements
  // Cuts at the first colon, so "ns0000:SEF" becomes "SEF" and a name without a prefix stays
  // whole. The table names carry no prefix, so the comparison depends on this.
  auto unprefixed = [](const std::string& n) {
    size_t colon = n.find(':');
    return colon == std::string::npos ? n : n.substr(colon + 1);
  };
  for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    size_t end = xml.find('>', at);
    if (end == std::string::npos) break;
    std::string tag = xml.substr(at + 1, end - at - 1);
    // Declarations and comments have no end tag, so pushing them would put the stack out of step
    // with the elements.
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    if (tag[0] == '/') {
      if (!open.empty()) open.pop_back();
      continue;
    }
    const bool closed = tag.back() == '/';
    std::string element = tag.substr(0, tag.find_first_of(" /"));
    std::string name;
    size_t n = tag.find("name=\"");
    // The 6 is the length of name=" including its quote; the value runs from there to the next
    // quote.
    if (n != std::string::npos) name = tag.substr(n + 6, tag.find('"', n + 6) - n - 6);
    const std::string local = unprefixed(element);
    // The parent is looked up before the element itself is pushed. An element that is not a
    // Feature stands on the stack as an empty name, so an Option below a property or below another
    // Option is not counted as the Feature's own. A self-closing Option is still recorded here.
    if (local == "Option" && !open.empty() && !open.back().empty()) out[open.back()].push_back(unprefixed(name));
    // A self-closing element gets no end tag to pop it, so it must not be pushed.
    if (!closed) open.push_back(local == "Feature" ? unprefixed(name) : std::string());
  }
  return out;
}

class CapabilityTables : public PluginTest {};

// Checks in two directions: no offered option may lie outside the table row plus the extras, and
// the options in the required list must be present. The counts of keywords and option rows come
// first, because a table read in part would make the later comparisons mean little.
TEST_F(CapabilityTables, EveryFeatureKeywordOffersItsTableOptions) {
  const std::map<std::string, TableKeyword> tables = LoadTables();
  ASSERT_EQ(tables.size(), 360u) << "the transcribed tables are whole";
  size_t rows = 0;
  for (const auto& [k, t] : tables) rows += t.options.size();
  ASSERT_EQ(rows, 2076u);

  ComRef<IXMLDOMDocument2> caps;
  ASSERT_EQ(core->Capabilities(nullptr, caps.Out()), S_OK);
  std::vector<char> bytes;
  ASSERT_EQ(QxvDriverCore::SaveDocument(caps.Get(), &bytes), S_OK);
  const auto offered = FeatureOptions(std::string(bytes.begin(), bytes.end()));

  // Options of the model's own that no table row names (sizes, trays, media and the "off" and
  // "on" entries of lists that one model list shares between an on/off keyword and its kinds), and
  // the machine-setting texts the copy-protect text keyword adds in code.
  const std::vector<std::string> paperExtras = {"ISOB4", "SRA3", "SRA4", "13x19", "EnvC4", "EnvB5", "Index5x8"};
  std::vector<std::string> outExtras;
  // Output sizes carry the paper's name with "Out" in front: ISOB4 is listed as OutISOB4.
  for (const std::string& p : paperExtras) outExtras.push_back("Out" + p);
  std::map<std::string, std::vector<std::string>> extras = {
      {"PageZVdmPaperSize", paperExtras},
      {"PageZVdmOutputPaperSize", outExtras},
      {"PageZVdmInputTray", {"PITray1", "PITray2"}},
      {"PageZVdmMediaType", {"TabStock", "Prepunched", "Thin"}},
      {"PageZVdmStapleType", {"StapleOFF", "StapleON"}},
      {"JobZVdmPerPageSettingStapleType", {"StapleOFF", "StapleON"}},
      {"PageZVdmHolePunchType", {"HolePunchOFF", "HolePunchON"}},
      {"JobZVdmPerPageSettingHolePunchType", {"HolePunchOFF", "HolePunchON"}},
      {"PageZVdmFoldingType", {"FoldingOFF", "FoldingON"}},
      {"JobZVdmOutputOrder", {"OutputOrderAuto"}},
      {"JobZVdmOHPInterleaveType", {"OHPIntOFF"}},
      {"JobZVdmCopyProtectStringType",
       {"MachineSetting1", "MachineSetting2", "MachineSetting3", "MachineSetting4", "MachineSetting5",
        "MachineSetting6", "MachineSetting7", "MachineSetting8"}},
  };
  // The tray keywords are built from the tray part and an ending, so 11 trays give 22 entries,
  // such as JobZVdmTray0003_MediaType.
  for (const char* tray : {"Auto", "0000", "0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009"}) {
    extras[std::string("JobZVdmTray") + tray + "_MediaType"] = {"TabStock", "Prepunched", "Thin"};
    extras[std::string("JobZVdmTray") + tray + "_MediaColor"] = {"Ivory", "Gray", "Other"};
  }

  size_t checked = 0;
  // Collects the offenders as keyword:option pairs over the whole loop, so that one failure
  // message shows them together instead of the first alone.
  std::string outside;
  for (const auto& [keyword, table] : tables) {
    auto found = offered.find(keyword);
    if (found == offered.end() || table.options.empty()) continue;  // not offered, or options from code only
    ++checked;
    std::set<std::string> allowed(table.options.begin(), table.options.end());
    // Indexing adds an empty entry for a keyword without extras, which allows nothing more; for
    // this reason the map is not const.
    for (const std::string& e : extras[keyword]) allowed.insert(e);
    bool anyTableOption = false;
    for (const std::string& option : found->second) {
      if (!allowed.count(option)) outside += keyword + ":" + option + " ";
      // Extras do not count here. A keyword that offered nothing but the model's own options would
      // pass the check on the line above and still fail after the loop.
      if (std::find(table.options.begin(), table.options.end(), option) != table.options.end()) anyTableOption = true;
    }
    EXPECT_TRUE(anyTableOption) << keyword << " offers none of its table options";
  }
  EXPECT_EQ(outside, "") << "options outside the tables";
  // Keywords the model does not offer are skipped silently, so an empty or misread capabilities
  // document would pass the loop. This lower bound makes that case fail.
  EXPECT_GT(checked, 200u);

  // The model offers these table options in full: each must be there.
  const std::map<std::string, std::vector<std::string>> required = {
      {"PageZVdmPaperSize",
       {"NorthAmericaLetter", "NorthAmericaLegal", "NorthAmericaStatement", "NorthAmericaExecutive", "ISOA3", "ISOA4",
        "ISOA5", "ISOA6", "JISB4", "JISB5", "JISB6", "ISOB5", "FOLIOWIN", "GOVTLEGAL", "P12X18", "NorthAmerica11x17",
        "ROC8K", "ROC16K", "NorthAmericaNumber10Envelope", "NorthAmericaMonarchEnvelope", "ISODLEnvelope",
        "ISOC5Envelope", "ISOC6Envelope", "JapanHagakiPostcard", "JPOST", "NorthAmerica4x6", "FBA4TAB", "FBLETTERTAB",
        "UserPaper"}},
      {"PageZVdmInputTray", {"AutoSelect", "TRAY1", "TRAY2", "TRAY3", "TRAY4", "LCT", "Manual"}},
      {"PageZVdmMediaType",
       {"Auto", "Plain", "OHP", "Coated", "Recycled", "Thick1", "Thick2", "Thick3", "Labels", "Postcard", "Envelope",
        "Letterhead", "CoatedA", "CoatedB", "Fine"}},
      {"JobZVdmTrayAuto_MediaWeight",
       {"NoSet", "Weight50_61", "Weight62_71", "Weight72_91", "Weight92_130", "Weight131_161", "Weight162_209",
        "Weight210_244", "Weight245_300"}},
      {"JobZVdmTrayAuto_MediaColor", {"NoSet", "White", "Yellow", "Pink", "Blue", "Green"}},
      {"JobZVdmTrayAuto_PrePunched", {"OFF", "ON"}},
      {"JobZVdmFeedDirection", {"SEF", "LEF"}},
      {"JobZVdmOutputMethod", {"NormalPrint", "SecurePrint", "SaveBox", "SaveBoxAndPrint", "ProofAndPrint", "HoldPrint"}},
      {"PageZVdmStapleType",
       {"OneStapleLeftTop", "OneStapleRightTop", "TwoStaplesLeft", "TwoStaplesRight", "TwoStaplesTop", "TwoStaplesCenter"}},
      {"PageZVdmHolePunchType", {"TwoHolesLeft", "TwoHolesTop", "ThreeHolesLeft", "FourHolesLeft", "FourHolesTop"}},
      {"PageZVdmFoldingType", {"HalfFoldIn", "LetterFoldIn", "LetterFoldOut", "Z_Fold", "Z_Fold1"}},
      {"PageZVdmOutputTray",
       {"Default", "MainTray", "SubTray", "StackerAuto", "SaddleStitcher", "StaplerMainTray", "StaplerSubTray"}},
      {"JobZVdmOutputOrder", {"FaceDown1toN", "FaceUpNto1"}},
      {"PageZVdmPaperArrangement", {"PrioritizeArranging", "PrioritizeProductivity"}},
      {"JobZVdmOHPInterleaveType", {"Blank", "Print"}},
      {"JobZVdmPerPageSettingTabPaperSizeIndex1", {"FBA4TAB", "FBLETTERTAB"}},
      {"JobZVdmPrintQualityColorMode", {"FullColor", "Grayscale", "TwoColor", "ForcedFullColor"}},
      {"PageZVdmDuplexType", {"Simplex", "Duplex", "Booklet", "BookletNoreduction"}},
  };
  for (const auto& [keyword, options] : required) {
    auto found = offered.find(keyword);
    // Must stop the test, not just record a failure, because the iterator is dereferenced in the
    // loop below.
    ASSERT_NE(found, offered.end()) << keyword;
    for (const std::string& o : options) {
      EXPECT_NE(std::find(found->second.begin(), found->second.end(), o), found->second.end()) << keyword << ":" << o;
    }
  }
}

// Every option the model offers for these keywords, chosen in a ticket, is stored in the private
// block as the value its table row gives.
TEST_F(CapabilityTables, ChosenOptionsStoreTheirTableValues) {
  // Takes one option at a time through the full path: edit the default ticket's text, load it,
  // convert it to a DEVMODE, and read the stored number straight from the private block at a fixed
  // offset. A change in the block's layout therefore has to be carried into the offsets listed
  // here.
  const std::map<std::string, TableKeyword> tables = LoadTables();
  // A twin is the per-page keyword that stores into the same field and is read after it: the
  // ticket chooses the option for both.
  struct Place {
    const char* keyword;
    // Byte offset from the start of the private block, not from the start of the DEVMODE.
    size_t offset;
    // Width of the field in bytes; the read below knows 1 and 2.
    size_t size;
    const char* twin = nullptr;
  } places[] = {
      {"PageZVdmStapleType", 3223, 1, "JobZVdmPerPageSettingStapleType"},
      {"PageZVdmHolePunchType", 3225, 1, "JobZVdmPerPageSettingHolePunchType"},
      {"PageZVdmFoldingType", 3232, 1},     {"JobZVdmOutputMethod", 809, 1},
      {"PageZVdmOutputTray", 3226, 2},      {"JobZVdmOutputOrder", 3228, 1},
      {"JobZVdmTrayAuto_MediaWeight", 175, 2}, {"JobZVdmTrayAuto_MediaColor", 179, 2},
      {"JobZVdmPrintQualityColorMode", 5481, 1}, {"PageZVdmInputTray", 128, 2},
      {"PageZVdmPaperArrangement", 3247, 1}, {"JobZVdmFeedDirection", 132, 2},
  };
  std::vector<BYTE> dm = Default();
  ComRef<IXMLDOMDocument2> ticket;
  ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
  std::vector<char> bytes;
  ASSERT_EQ(QxvDriverCore::SaveDocument(ticket.Get(), &bytes), S_OK);
  const std::string xml(bytes.begin(), bytes.end());
  ComRef<IXMLDOMDocument2> caps;
  ASSERT_EQ(core->Capabilities(nullptr, caps.Out()), S_OK);
  std::vector<char> capsBytes;
  ASSERT_EQ(QxvDriverCore::SaveDocument(caps.Get(), &capsBytes), S_OK);
  const auto offered = FeatureOptions(std::string(capsBytes.begin(), capsBytes.end()));
  size_t tried = 0;
  for (const Place& place : places) {
    SCOPED_TRACE(place.keyword);
    const TableKeyword& table = tables.at(place.keyword);
    // Swaps the option name in the ticket's text. The marker ends just before the name, so the
    // replaced part runs from there to the closing quote: SEF" becomes LEF" and the rest stays. It
    // needs the Option to follow its Feature directly, without whitespace and with these prefixes,
    // and returns false when that text is not found.
    auto choose = [](std::string* text, const char* keyword, const std::string& option) {
      const std::string marker = std::string("name=\"ns0000:") + keyword + "\"><psf:Option name=\"ns0000:";
      const size_t at = text->find(marker);
      if (at == std::string::npos) return false;
      const size_t from = at + marker.size();
      text->replace(from, text->find('"', from) - from, option);
      return true;
    };
    std::string probe = xml;
    // Tried on a throwaway copy, so xml stays as the default ticket. Once this holds, the marker
    // is known to be there and the result of choose in the loop needs no check.
    ASSERT_TRUE(choose(&probe, place.keyword, "x"));
    for (const std::string& option : offered.at(place.keyword)) {
      auto row = std::find(table.options.begin(), table.options.end(), option);
      if (row == table.options.end()) continue;  // one of the model's own
      // The position of the name in options is also the position of its value.
      const long want = table.values[row - table.options.begin()];
      std::string edited = xml;
      choose(&edited, place.keyword, option);
      if (place.twin) {
        ASSERT_TRUE(choose(&edited, place.twin, option));
      }
      ComRef<IXMLDOMDocument2> changed;
      std::vector<char> in(edited.begin(), edited.end());
      ASSERT_EQ(QxvDriverCore::LoadDocument(in, changed.Out()), S_OK);
      // Starts from fresh defaults for each option, so a value left by the option before cannot
      // pass for this one.
      std::vector<BYTE> back = Default();
      ASSERT_EQ(core->TicketToDevMode(changed.Get(), &back), S_OK);
      const BYTE* block = reinterpret_cast<const BYTE*>(Block(back));
      // One byte is read as 0 to 255. Two bytes are joined with the low byte first and then taken
      // as signed, so FF FF reads as -1 and can equal a negative table value.
      long stored = place.size == 1 ? block[place.offset] : (long)(int16_t)(block[place.offset] | block[place.offset + 1] << 8);
      EXPECT_EQ(stored, want) << option;
      ++tried;
    }
  }
  // Guards against a run in which nearly every option was skipped as the model's own.
  EXPECT_GT(tried, 50u);
}

}  // namespace
