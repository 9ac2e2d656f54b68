/*
 * Rewrites a ticket's private keywords so that they follow its standard features. Run loads the
 * "PJL_EndCommand" groups from the driver's data file, RunWith settles which model and context to
 * use and declares the private namespace, and the Synchroniser then takes the groups one by one.
 * For a group it reads the standard selection, matches it against the group's texts or the model's
 * option lists, and replaces the private keyword when the two disagree. The handlers share the
 * current group, the ticket's prefixes and one property list, which has to be filled or cleared
 * for a keyword before that keyword is written.
 */
#include "validator.h"

#include <cstring>
#include <memory>

#include "ansitext.h"
#include "driverdatafile.h"
#include "jobcmdfile.h"
#include "keywordnodes.h"
#include "keywordtables.h"
#include "pdlbinding.h"
#include "pluginmodule.h"
#include "qxv_namespaces.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

// The texts of "PJL_EndCommand" rows hold at most 1,023 bytes.
constexpr DWORD kEndCommandTextChars = 1024;

// ---- Synchronisation -------------------------------------------------------------------------

const WCHAR* const kPlaceholders[6] = {u"%s{NS(zvpse)}", u"%s{NS(mspsk)}", u"%s{NS(mspsf)}",
                                       u"%s{NS(w3xsi)}", u"%s{NS(w3xs)}",  u"%s{NS(zvpsd)}"};

// The empty check matters because an undeclared namespace has an empty prefix, and searching for
// an empty string would match at each position without end. Stepping by the size of the
// replacement keeps inserted text from being searched again.
std::u16string ReplaceAll(std::u16string text, const std::u16string& from, const std::u16string& to) {
  if (from.empty()) return text;
  for (size_t at = 0; (at = text.find(from, at)) != std::u16string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Works on one ticket for one run. Before a handler starts, group_ and feature_ name the group in
// hand; properties_ is scratch space that WriteFeature passes on as it stands.
class Synchroniser {
 public:
  Synchroniser(IXMLDOMDocument2* ticket, CDriverContext* context, CDeviceModel* model, const std::vector<EndCommandGroup>& groups)
      : doc_(ticket), context_(context), model_(model), groups_(groups) {
    // A ticket that agrees with itself is only read: its lookups by name go through the name
    // index (shared with the readers after the run); once the run changes the ticket, it
    // searches the whole ticket for each lookup.
    doc_.UseNameIndexUntilChanged();
  }

  void Synchronise() {
    if (!LookUpPrefixes() || groups_.empty()) return;
    // The result is not checked: figureType_ starts at 2 and stays so if the call writes nothing.
    model_->GetFigureType(&figureType_);
    for (const EndCommandGroup& g : groups_) {
      // The last four characters of a group's name are cut off to get its kind, and shorter names
      // are skipped so that the subtraction cannot wrap. The "Layout" group comes out as "La",
      // which Dispatch does not know; Duplex looks that group up by its whole name.
      if (g.name.size() < 4) continue;
      std::string kind = g.name.substr(0, g.name.size() - 4);
      group_ = &g;
      feature_ = Widen(Entry("Feature"));
      try {
        Dispatch(kind);
      } catch (const CXDException& e) {
        // A group that throws is given up and the next one still runs; running out of memory ends
        // the whole run.
        if (e.GetHResult() == E_OUTOFMEMORY) throw;
      }
      properties_.clear();
    }
  }

 private:
  // Slots follow the order of kPlaceholders, so one index serves both arrays. Slot 0 is set to a
  // fixed prefix and not looked up in the ticket.
  bool LookUpPrefixes() {
    const WCHAR* uris[6] = {QXV_NS_ZV, QXV_NS_PSK, QXV_NS_PSF, QXV_NS_XSI, QXV_NS_XSD, QXV_NS_ZVDM};
    // Only the public keywords' namespace must be declared: there is nothing to follow without
    // it. A namespace the ticket does not declare, or declares as its default namespace (no
    // prefix), has no prefix to turn into its placeholder.
    for (int i = 1; i < 6; ++i) {
      Bstr p;
      const bool found = doc_.FindNamespacePrefix(uris[i], p.Out()) == S_OK && p.Get();
      if (!found && i == 1) return false;
      prefixes_[i] = found ? p.Get() : u"";
    }
    prefixes_[0] = u"zv:";
    return true;
  }

  // A missing key gives an empty string, the same as an entry with no text.
  std::string Entry(const char* key) const {
    for (const EndCommandEntry& e : group_->entries) {
      if (e.key == key) return e.text;
    }
    return {};
  }

  // Key of the first entry whose text equals `text` exactly.
  HRESULT KeyFor(const std::u16string& text, std::string* key) const {
    for (const EndCommandEntry& e : group_->entries) {
      if (Widen(e.text) == text) {
        *key = e.key;
        return S_OK;
      }
    }
    return E_FAIL;
  }

  // Makes a name independent of the prefixes this ticket happens to use, so that it can be
  // compared with the model's names. With "psk:" in slot 1, "psk:ISOA4" becomes
  // "%s{NS(mspsk)}ISOA4".
  std::u16string Templated(const std::u16string& text) const {
    std::u16string out = text;
    for (int i = 0; i < 6; ++i) out = ReplaceAll(out, prefixes_[i], kPlaceholders[i]);
    return out;
  }

  // Drops ticket prefixes and placeholders alike, which brings a ticket's name and a group's text
  // to the same bare form: "psk:Portrait" and "%s{NS(mspsk)}Portrait" both end as "Portrait".
  std::u16string Stripped(const std::u16string& text) const {
    std::u16string out = text;
    for (int i = 0; i < 6; ++i) out = ReplaceAll(out, prefixes_[i], u"");
    for (const WCHAR* p : kPlaceholders) out = ReplaceAll(out, p, u"");
    return out;
  }

  // The selected option of feature F under a prefix, as the ticket writes it.
  std::u16string OptionOf(const std::u16string& feature, const std::u16string& prefix) {
    Bstr out;
    if (doc_.GetSelectedOptionQName(u"", feature.c_str(), prefix.c_str(), out.Out()) != S_OK || !out.Get()) return {};
    return out.Get();
  }

  std::string PrivateOption(const char* keyword) {
    std::u16string w = Widen(keyword);
    Bstr out;
    if (doc_.GetSelectedOptionName(u"", w.c_str(), out.Out()) != S_OK || !out.Get()) return {};
    return WideToAnsi(out.Get());
  }

  bool Holds(const char* keyword, const std::string& option) { return PrivateOption(keyword) == option; }

  // The option keyword of the group's option table listed for `value` under `keyword`.
  HRESULT OptionForValue(size_t table, const char* keyword, LONG value, std::string* option) {
    const KeywordGroupTables& t = kKeywordGroupTables[table];
    bool inKeyword = false;
    for (size_t i = 0; i < t.optionRows && t.options[i].name; ++i) {
      const KeywordOptionRow& row = t.options[i];
      if (row.value == kKeywordFeatureRow) {
        // The table is flat: a feature row opens a keyword and the rows after it are its options.
        // Stopping at the next feature row keeps an equal value under another keyword from being
        // taken.
        if (inKeyword) break;
        inKeyword = strcmp(row.name, keyword) == 0;
        continue;
      }
      if (inKeyword && row.value == value) {
        *option = row.name;
        return S_OK;
      }
    }
    return E_FAIL;
  }

  HRESULT OptionThroughContext(const char* keyword, LONG value, std::string* option, std::string* standard) {
    char buffer[256] = {};
    LONG length = sizeof(buffer);
    HRESULT hr = context_->ValueToOptionName(keyword, value, buffer, &length, standard);
    // Terminates the name even if the call filled the buffer to its end. An empty name counts as a
    // failure below, so callers need not test for one.
    buffer[sizeof(buffer) - 1] = 0;
    if (FAILED(hr) || !buffer[0]) return E_FAIL;
    *option = buffer;
    return S_OK;
  }

  // Fills the list that the next WriteFeature hands to the new feature. Clearing it first keeps
  // the previous keyword's properties out.
  void PropertiesOf(const char* keyword, const std::string& option) {
    properties_.clear();
    LONG count = 0;
    TicketOptionPropertyMap map;
    context_->GetOptionProperties(keyword, option.c_str(), 0, &properties_, &count, &map);
  }

  HRESULT Remove(const char* keyword) {
    std::u16string w = Widen(keyword);
    return doc_.RemoveKeyword(w.c_str());
  }

  // Builds the feature from the option and the current properties_, then places it under the named
  // feature, or under the root when none is given. The init elements that come with it go to the
  // root in both cases, and after a failure the remaining ones are not appended.
  HRESULT WriteFeature(const char* keyword, const std::string& option, const std::string& standard,
                       const char* under = nullptr) {
    std::u16string k = Widen(keyword), o = Widen(option);
    ComRef<IXMLDOMElement> feature;
    std::vector<ComRef<IXMLDOMElement>> inits;
    HRESULT hr = doc_.CreateOptionFeature(k.c_str(), o.c_str(), &properties_, feature.Out(), &inits, standard.c_str());
    if (FAILED(hr)) return hr;
    if (under) {
      std::u16string u = Widen(under);
      hr = doc_.AppendToFeature(feature.Get(), u.c_str());
    } else {
      hr = doc_.AppendToRoot(feature.Get());
    }
    for (auto& i : inits) {
      if (SUCCEEDED(hr)) hr = doc_.AppendToRoot(i.Get());
    }
    return hr;
  }

  // Removes and writes Z with the option and its properties unless the ticket holds it already.
  HRESULT Rewrite(const char* keyword, const std::string& option, const std::string& standard = {}) {
    // Returning here leaves an agreeing ticket unchanged, so the name index set up in the
    // constructor stays in use.
    if (Holds(keyword, option)) return S_OK;
    PropertiesOf(keyword, option);
    Remove(keyword);
    return WriteFeature(keyword, option, standard);
  }

  // Finds the value whose ticketName2 equals the templated name; despite its name it serves the
  // tray and media lists too. 0 stands for no match.
  LONG ModelPaper(const char* uiFeature, const std::u16string& standardTemplate) {
    ModelOptionList list;
    if (FAILED(model_->GetOptionList(uiFeature, &list))) return 0;
    std::string wanted = WideToAnsi(standardTemplate.c_str());
    for (const ModelOption& o : list) {
      if (o.ticketName2 == wanted) return o.value;
    }
    size_t at = wanted.find("UserForm");
    // A user form missing from the list gets its value from the number in its name: "UserForm3"
    // gives 3 + 4097 = 4100. Values made this way from small form numbers have the 0x1000 bit set,
    // which HalfOrQuarter tests.
    if (at != std::string::npos) return strtol(wanted.c_str() + at + 8, nullptr, 10) + 4097;
    return 0;
  }

  // The reverse of ModelPaper, for the paper list alone: from a value to the templated name, or an
  // empty string when the model does not list it.
  std::string ModelName(LONG value) {
    ModelOptionList list;
    if (FAILED(model_->GetOptionList("PaperSize", &list))) return {};
    for (const ModelOption& o : list) {
      if (o.value == value) return o.ticketName2;
    }
    return {};
  }

  // Custom paper stays custom, and an oversize paper is first swapped for the default paper, whose
  // half or quarter is then taken. Other papers with the 0x1000 bit, such as 4100, come back
  // unchanged. The oversize test has to come first, since it decides for a paper to which both
  // would apply.
  HRESULT HalfOrQuarter(LONG paper, bool quarter, LONG* out) {
    if (paper == DMPAPER_USER) {
      *out = DMPAPER_USER;
      return S_OK;
    }
    if (context_->IsOversizePaper(paper)) {
      HRESULT hr = context_->GetDefaultPaperValue(&paper);
      if (FAILED(hr)) return hr;
    } else if (paper & 0x1000) {
      *out = paper;
      return S_OK;
    }
    return quarter ? model_->GetQuarterPaperValue(paper, out) : model_->GetHalfPaperValue(paper, out);
  }

  // 0 means that the output needs no size of its own, and the caller then writes "UsePaperSize".
  // An oversize paper gives the default paper if there is one.
  LONG OutputPaper(LONG paper) {
    if (paper == DMPAPER_USER) return 0;
    if (context_->IsOversizePaper(paper)) {
      LONG def = 0;
      if (SUCCEEDED(context_->GetDefaultPaperValue(&def)) && def > 0) return def;
    }
    return 0;
  }

  // The custom-size list from the group's "ParameterDefKey_" parameters.
  HRESULT CustomSize(bool halved) {
    LONG w = 0, h = 0;
    for (const EndCommandEntry& e : group_->entries) {
      if (e.key.rfind("ParameterDefKey_", 0) != 0) continue;
      std::u16string name = Widen(e.text);
      LONG kind = 0;
      Bstr text;
      // One absent parameter fails the whole list before properties_ is touched. Both callers
      // build the list before removing a keyword, so the ticket keeps the keyword it had.
      if (doc_.GetPublicParameterValue(u"", name.c_str(), &kind, text.Out()) != S_OK || !text.Get()) return E_FAIL;
      LONG v = strtol(WideToAnsi(text.Get()).c_str(), nullptr, 10);
      // The entry's text, not its key, tells which side the value belongs to.
      if (e.text.find("Width") != std::string::npos) {
        w = v;
      } else if (e.text.find("Height") != std::string::npos) {
        h = v;
      }
    }
    properties_ = CustomSizeProperties(w, h, halved, figureType_);
    return S_OK;
  }

  // Picks the handler by the group's name without its four-character ending. A kind not listed
  // here changes nothing in the ticket.
  void Dispatch(const std::string& kind) {
    if (kind == "Orientation") return Orientation();
    if (kind == "OutPaperSize") return PaperSize();
    if (kind == "InTray") return ModelFeature("InTray", "PageZVdmInputTray");
    if (kind == "MediaType_cb") return ModelFeature("MediaType", "PageZVdmMediaType");
    if (kind == "XPS_Copies") return Copies();
    if (kind == "Collate") return Collate();
    if (kind == "XPS_Duplex") return Duplex();
    if (kind == "XPS_OutputColor") return OutputColor();
    if (kind == "XPS_Resolution") return Resolution();
  }

  // Gives the key of the group's entry for the selected standard option. The bare name is tried
  // against the texts as they stand first; the second pass strips the texts as well. An empty
  // result means no match, and the handlers then leave the private keyword alone.
  std::string StrippedKey() {
    std::string key;
    if (FAILED(KeyFor(Stripped(OptionOf(feature_, prefixes_[1])), &key))) {
      // The group's texts may carry their placeholders: compare in stripped form on both sides.
      std::u16string selected = Stripped(OptionOf(feature_, prefixes_[1]));
      for (const EndCommandEntry& e : group_->entries) {
        if (Stripped(Widen(e.text)) == selected) return e.key;
      }
      return {};
    }
    return key;
  }

  void Orientation() {
    std::string key = StrippedKey();
    // 1 and 2 are the values the option table lists for this keyword. Another orientation maps to
    // 0 and leaves the private keyword as it was.
    LONG value = key == "Portrait" ? 1 : key == "Landscape" ? 2 : 0;
    if (!value) return;
    std::string option;
    if (FAILED(OptionForValue(0, "PageZVdmPaperOrientation", value, &option))) return;
    Rewrite("PageZVdmPaperOrientation", option);
  }

  // The paper keyword comes first, then the output size, then the half and quarter sizes, since
  // the later ones derive from the paper found here. A return partway keeps what has been written
  // so far.
  void PaperSize() {
    const std::u16string selected = OptionOf(feature_, prefixes_[1]);
    if (selected.empty()) return;
    std::u16string standard = Templated(selected);
    LONG paper = ModelPaper("PaperSize", standard);
    std::string option, ignored;
    if (FAILED(OptionThroughContext("PageZVdmPaperSize", paper, &option, &ignored))) return;
    // A ticket that already names this paper ends the group here, so its output, half and quarter
    // keywords are not recomputed either.
    if (Holds("PageZVdmPaperSize", option)) return;
    if (paper == DMPAPER_USER) {
      if (FAILED(CustomSize(false))) return;
    } else {
      PropertiesOf("PageZVdmPaperSize", option);
    }
    Remove("PageZVdmPaperSize");
    std::string standardNarrow = WideToAnsi(standard.c_str());
    WriteFeature("PageZVdmPaperSize", option, standardNarrow);
    // The sizes below are rewritten for a ticket that prints on its own paper size. An output size
    // chosen explicitly stays as the ticket has it.
    if (PrivateOption("PageZVdmOutputPaperSize") != "UsePaperSize") return;

    LONG output = OutputPaper(paper);
    std::string outOption = "UsePaperSize", outStandard;
    properties_.clear();
    // With 0 the option remains "UsePaperSize", written without properties or a standard name. For
    // an oversize paper the default paper takes its place, with that paper's properties.
    if (output != 0) {
      if (FAILED(OptionThroughContext("PageZVdmOutputPaperSize", output, &outOption, &ignored))) return;
      PropertiesOf("PageZVdmOutputPaperSize", outOption);
      outStandard = ModelName(output);
    }
    Remove("PageZVdmOutputPaperSize");
    WriteFeature("PageZVdmOutputPaperSize", outOption, outStandard);

    const char* const keywords[2] = {"PageZVdmOutputHalfPaperSize", "PageZVdmOutputQuarterPaperSize"};
    for (int q = 0; q < 2; ++q) {
      LONG smaller = 0;
      // Half comes before quarter. When no smaller paper is found its keyword is removed and the
      // loop ends, so a paper without a half size does not reach the quarter step.
      if (FAILED(HalfOrQuarter(paper, q == 1, &smaller)) || smaller == 0) {
        Remove(keywords[q]);
        return;
      }
      std::string smallOption;
      if (FAILED(OptionThroughContext(keywords[q], smaller, &smallOption, &ignored))) return;
      if (paper == DMPAPER_USER) {
        if (FAILED(CustomSize(true))) return;
      } else {
        PropertiesOf(keywords[q], smallOption);
      }
      std::string name = ModelName(smaller);
      if (name.empty()) return;
      Remove(keywords[q]);
      WriteFeature(keywords[q], smallOption, name);
    }
  }

  void ModelFeature(const char* uiFeature, const char* keyword) {
    // A ticket without the standard feature asks for nothing: the private keyword stays.
    const std::u16string selected = OptionOf(feature_, prefixes_[1]);
    if (selected.empty()) return;
    std::u16string standard = Templated(selected);
    // No match gives 0, and the context must still know an option for that value; if it does not,
    // the ticket keeps its private keyword.
    LONG value = ModelPaper(uiFeature, standard);
    std::string option, ignored;
    if (FAILED(OptionThroughContext(keyword, value, &option, &ignored))) return;
    if (Holds(keyword, option)) return;
    PropertiesOf(keyword, option);
    Remove(keyword);
    WriteFeature(keyword, option, WideToAnsi(standard.c_str()));
  }

  // Copies is a parameter, not an option, so it bypasses Rewrite and is written as a reference and
  // an init element, both under the root.
  void Copies() {
    LONG kind = 0;
    Bstr text;
    if (doc_.GetPublicParameterValue(u"", feature_.c_str(), &kind, text.Out()) != S_OK || !text.Get()) return;
    LONG currentKind = 0;
    Bstr current;
    // The values are compared as text, so "2" and "02" count as different and the keyword is
    // written again.
    if (doc_.GetParameterValue(u"", u"PageZVdmCopies", &currentKind, current.Out()) == S_OK && current.Get() &&
        wcscmp(current.Get(), text.Get()) == 0) {
      return;
    }
    Remove("PageZVdmCopies");
    ComRef<IXMLDOMElement> ref, init;
    HRESULT hr;
    // The numeric kinds are parsed and stored as an integer; other kinds keep their text
    // unchanged.
    if (kind == TYPE_INTEGER || kind == TYPE_SIGNED || kind == TYPE_UNSIGNED) {
      LONG value = strtol(WideToAnsi(text.Get()).c_str(), nullptr, 10);
      hr = doc_.CreateParameterKeyword(u"PageZVdmCopies", TYPE_INTEGER, &value, ref.Out(), init.Out());
    } else {
      hr = doc_.CreateParameterKeyword(u"PageZVdmCopies", TYPE_STRING, text.Get(), ref.Out(), init.Out());
    }
    if (SUCCEEDED(hr)) hr = doc_.AppendToRoot(ref.Get());
    if (SUCCEEDED(hr)) doc_.AppendToRoot(init.Get());
  }

  void Collate() {
    std::string key = StrippedKey();
    // 0 is a real value here, collation off, so -1 marks the missing match.
    LONG value = key == "CollateOFF" ? 0 : key == "CollateON" ? 1 : -1;
    if (value < 0) return;
    std::string option;
    if (FAILED(OptionForValue(0, "JobZVdmCollate", value, &option))) return;
    Rewrite("JobZVdmCollate", option);
    // The option name found for "JobZVdmCollate" is used for the filter's keyword as well, which
    // keeps the two in step.
    Rewrite("JobZVdmCollateForFilter", option);
  }

  void Duplex() {
    std::u16string selected = Stripped(OptionOf(feature_, prefixes_[1]));
    // A duplex option without a match under the public prefix is looked for under the private one
    // before the group's entries are searched.
    if (selected.empty()) selected = Stripped(OptionOf(feature_, prefixes_[0]));
    std::string duplexKey;
    for (const EndCommandEntry& e : group_->entries) {
      if (Stripped(Widen(e.text)) == selected) {
        duplexKey = e.key;
        break;
      }
    }
    // A model whose "BookletPrint" setting is "Driver" keeps its private duplex keyword whatever
    // the standard feature says.
    if (model_->FeatureSettingEquals("BookletPrint", "Driver")) return;
    const EndCommandGroup* layout = nullptr;
    for (const EndCommandGroup& g : groups_) {
      if (g.name == "Layout") layout = &g;
    }
    std::string layoutKey;
    if (layout) {
      std::u16string l;
      for (const EndCommandEntry& e : layout->entries) {
        if (e.key == "Feature") l = Widen(e.text);
      }
      // The layout feature is one of the driver's own keywords, which its tickets write in the
      // private device namespace; the private keyword prefix is looked at when that gives none.
      std::u16string chosen = Stripped(OptionOf(l, prefixes_[5]));
      if (chosen.empty()) chosen = Stripped(OptionOf(l, prefixes_[0]));
      for (const EndCommandEntry& e : layout->entries) {
        // The "Feature" entry holds the name of the layout feature, not one of its options, so it
        // must not be matched.
        if (e.key != "Feature" && Stripped(Widen(e.text)) == chosen) {
          layoutKey = e.key;
          break;
        }
      }
    }
    // The booklet border and binding keywords ride under the duplex keyword. A ticket that has
    // not got them (one an application wrote with standard features only) still has its duplex
    // request followed; they are written again only when the ticket had them.
    std::string border = PrivateOption("PageZVdmBookletBorder"), binding = PrivateOption("PageZVdmBookletBindingType");
    LONG value;
    // Outside the booklet layout the standard duplex option decides: "OneSided" gives 1, and both
    // two-sided edges give 2, so the edge is not carried over. In the booklet layout the standard
    // option is not used: the value is 3, provided the ticket already has a duplex type other than
    // "BookletNoreduction".
    if (layoutKey != "LayoutBooklet4in1") {
      value = duplexKey == "OneSided" ? 1 : (duplexKey == "TwoSidedShortEdge" || duplexKey == "TwoSidedLongEdge") ? 2 : 0;
      if (!value) return;
    } else {
      std::string current = PrivateOption("PageZVdmDuplexType");
      if (current.empty() || current == "BookletNoreduction") return;
      value = 3;
    }
    std::string option;
    if (FAILED(OptionForValue(1, "PageZVdmDuplexType", value, &option))) return;
    if (Holds("PageZVdmDuplexType", option)) return;
    PropertiesOf("PageZVdmDuplexType", option);
    // The border and binding options had to be read before this point, because the keyword they
    // ride under goes now.
    Remove("PageZVdmDuplexType");
    if (FAILED(WriteFeature("PageZVdmDuplexType", option, {}))) return;
    // WriteFeature passes properties_ on with each call, so without this the border and binding
    // features would get the duplex option's properties.
    properties_.clear();
    if (!border.empty()) {
      Remove("PageZVdmBookletBorder");
      WriteFeature("PageZVdmBookletBorder", border, {}, "PageZVdmDuplexType");
    }
    if (!binding.empty()) {
      Remove("PageZVdmBookletBindingType");
      WriteFeature("PageZVdmBookletBindingType", binding, {}, "PageZVdmDuplexType");
    }
  }

  void OutputColor() {
    std::string key = StrippedKey();
    // The bit depth is dropped: 8-bit and 1-bit colour both give 3, and both grays give 1. An
    // unknown key gives 0 and changes nothing.
    LONG value = (key == "Color8bit" || key == "Color1bit") ? 3 : (key == "Gray8bit" || key == "Gray1bit") ? 1 : 0;
    if (!value) return;
    std::string option;
    if (FAILED(OptionForValue(5, "JobZVdmPrintQualityColorMode", value, &option))) return;
    Rewrite("JobZVdmPrintQualityColorMode", option);
  }

  // Identifies the resolution by its numbers, not by the option's name. The scored properties the
  // group lists are read in the order of its entries and joined with commas: 600 and 600 become
  // "600,600", and the entry with exactly that text supplies the key. One missing or empty
  // property ends the search with the ticket unchanged.
  void Resolution() {
    std::u16string selected = OptionOf(feature_, prefixes_[1]);
    std::u16string selectedLocal = Stripped(selected);
    std::string joined;
    bool any = false;
    for (const EndCommandEntry& e : group_->entries) {
      if (e.key.rfind("ScoredPropertyKey_", 0) != 0) continue;
      std::u16string property = Widen(e.text);
      Bstr value;
      LONG kind = 0;
      if (doc_.GetPublicScoredPropertyValue(feature_.c_str(), selectedLocal.c_str(), property.c_str(), value.Out(),
                                            &kind) != S_OK ||
          !value.Get() || value.Empty()) {
        return;
      }
      if (any) joined += ",";
      joined += WideToAnsi(value.Get());
      any = true;
    }
    if (!any) return;
    std::string key;
    for (const EndCommandEntry& e : group_->entries) {
      if (e.text == joined) {
        key = e.key;
        break;
      }
    }
    if (key.empty()) return;
    std::vector<KeywordOptionRecord> options;
    LONG count = 0;
    if (FAILED(context_->GetKeywordOptionList("JobZVdmPrintQualityResolution", &options, &count))) return;
    // The group's keys are the model's resolution names; the ticket names the option by its own.
    for (const KeywordOptionRecord& r : options)
      if (r.uiOptionName == key || r.optionKeyword == key) {
        Rewrite("JobZVdmPrintQualityResolution", r.optionKeyword);
        return;
      }
  }

  CPTDocument doc_;
  CDriverContext* context_;
  CDeviceModel* model_;
  // Held by reference, so the caller's groups must outlive the run.
  const std::vector<EndCommandGroup>& groups_;
  const EndCommandGroup* group_ = nullptr;
  std::u16string feature_;
  std::u16string prefixes_[6];
  OptionEntryList properties_;
  LONG figureType_ = 2;
};

}  // namespace

// Returns an empty list when the path is null, the file does not open or the section does not
// load; synchronising then does nothing.
std::vector<EndCommandGroup> ReadEndCommandGroups(LPCWSTR path) {
  std::vector<EndCommandGroup> groups;
  DriverDataFile* file = path ? OpenDriverDataFileW(path) : nullptr;
  if (!file) return groups;
  JobCommandTable* table = LoadJobCommandSection(file, "PJL_EndCommand", kEndCommandTextChars, nullptr);
  CloseDriverDataFile(file);
  if (!table) return groups;
  for (const JobCommandGroup& g : table->groups) {
    // An empty name ends the groups, as an empty key ends the rows below. The rows are copied into
    // the result because the table is freed before returning.
    if (!g.name[0]) break;
    EndCommandGroup group;
    group.name = g.name;
    for (const JobCommandRow* row = g.rows; row && row->key[0]; ++row) group.entries.push_back({row->key, row->text});
    groups.push_back(std::move(group));
  }
  FreeJobCommandTable(table);
  return groups;
}

// Dividing microns by 100 gives tenths of a millimetre. Halving swaps the sides and cuts the new
// width in two, as folding a sheet does: 210000 by 297000 gives a Width of 21000 and a Height of
// 29700 in full, and 14850 by 21000 halved.
OptionEntryList CustomSizeProperties(LONG widthMicrons, LONG heightMicrons, bool halved, LONG figureType) {
  LONG a = halved ? heightMicrons / 100 : widthMicrons / 100;
  LONG b = halved ? widthMicrons / 100 : heightMicrons / 100;
  // Converts to inches, rounding to the nearest hundredth for figure type 0 and thousandth
  // otherwise, then to dots at 600 per inch. A side of 2100 gives 827 and 4962 dots for type 0,
  // but 8268 and 4960 dots for the others.
  auto dots = [figureType](LONG x) -> LONG {
    if (figureType == 0) return ((x * 100 + 127) / 254) * 6000 / 1000;
    return ((x * 1000 + 127) / 254) * 600 / 1000;
  };
  LONG width = halved ? a * 10 / 2 : a * 10;
  LONG widthDot = halved ? dots(a) / 2 : dots(a);
  // The printable sizes lose 200 dots, the 100-dot margin on both sides: 4960 dots across leave
  // 4760.
  return {{"Width", width, {}},
          {"Height", b * 10, {}},
          {"WidthDot", widthDot, {}},
          {"HeightDot", dots(b), {}},
          {"MarginDotX", 100, {}},
          {"MarginDotY", 100, {}},
          {"PrintableWidthDot", widthDot - 200, {}},
          {"PrintableHeightDot", dots(b) - 200, {}}};
}

HRESULT CPTValidator::RunWith(IXMLDOMDocument2* ticket, CDriverContext* context,
                              const std::vector<EndCommandGroup>& groups) {
  // The model of a given context is the same model of the same data file while that file is
  // open; a run without a context, or over a context whose model has closed its file (the
  // provider's, after set-up), uses the validator's own model of the printer's data file: the
  // paper, tray and media lists it matches the standard options against come from the file.
  std::unique_ptr<CDriverContext> ownContext;
  CDeviceModel* model = context ? context->DeviceModel() : nullptr;
  if (!model || !model->HasDataFile()) {
    // The validator's own model is kept from run to run and replaced when its data file is no
    // longer open.
    if (!ownModel_ || !ownModel_->HasDataFile()) ownModel_ = NewDeviceModel();
    model = ownModel_.get();
  }
  // A context made here needs its keyword tables set up before the first lookup. It lives to the
  // end of this function and so outlasts the Synchroniser that points to it.
  if (!context) {
    ownContext = std::make_unique<CDriverContext>(model);
    ownContext->InitKeywordTables();
    context = ownContext.get();
  }
  {
    // Declared only when absent: declaring it under a new prefix would drop every private
    // keyword the ticket names under its own prefix.
    CPTDocument document(ticket);
    Bstr existing;
    // S_FALSE is the answer for a namespace that is not declared; after another result the
    // ticket's declarations are left alone.
    if (document.FindNamespacePrefix(QXV_NS_ZVDM, existing.Out()) == S_FALSE) {
      document.DeclareNamespace(QXV_NS_ZVDM, u"ns0000");
    }
  }
  try {
    Synchroniser run(ticket, context, model, groups);
    run.Synchronise();
  } catch (const CXDException& e) {
    // Other driver exceptions end the synchronising and the run still returns S_OK, with the
    // changes made up to then left in the ticket. Running out of memory is passed on to the
    // caller.
    if (e.GetHResult() == E_OUTOFMEMORY) throw;
  }
  return S_OK;
}

HRESULT CPTValidator::Run(IXMLDOMDocument2* ticket, CDriverContext* context) {
  WCHAR dir[MAX_PATH] = {}, path[MAX_PATH + 32] = {};
  DWORD needed = 0;
  // The result is not checked: dir starts empty, and the test of its first character below
  // decides. The size is given in bytes, as this call expects. Without a directory the groups stay
  // empty, so no keyword is rewritten, though RunWith may still declare the private namespace.
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed);
  std::vector<EndCommandGroup> groups;
  if (dir[0] && SUCCEEDED(StringCchPrintfW(path, MAX_PATH + 32, u"%s\\3\\QXVPJLMC.QDT", dir))) {
    groups = ReadEndCommandGroups(path);
  }
  return RunWith(ticket, context, groups);
}
