// OutputPC_StartCommand: the capability entries of the "PJL_StartCommand" groups, each built whole
// (with its repetitions) and written only when complete, the capability placeholders resolved from
// the device model, the user's papers and the "BeginPage" table.
#include "capabilities.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "comref.h"
#include "devicemodelcore.h"
#include "inputtrays.h"
#include "jobcmdtemplates.h"
#include "jobcommands.h"
#include "paperlookups.h"
#include "pcdocument.h"
#include "rndmodule.h"
#include "templateexpand.h"
#include "ticketaccess.h"
#include "userpaper.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

constexpr size_t kRowChars = 1024;
constexpr size_t kRowBufferBytes = 2048;
constexpr size_t kValueBytes = 1024;
constexpr size_t kPerPageTextBytes = 10240;
constexpr size_t kPartChars = 31;
// A full capabilities document of the shipped model is about 2 MB before the private entries:
// a 1 MiB cap, as for tickets, would leave every real one without them.
constexpr size_t kCapabilitiesMarkupLimit = 16 * 1024 * 1024;

struct ListElement {
  std::string name;     // the option's ticket name, possibly with namespace placeholders
  std::string display;  // display text
  LONG value = 0;
  bool valueSet = false;
};

struct CapsState {
  CDeviceModelCore* model = nullptr;
  HANDLE printer = nullptr;
  PaperGeometryList paper;
  UserPaperList users;
  // The running repetition: its list and the element being written.
  std::vector<ListElement> list;
  size_t element = 0;
  bool repeating = false;
  std::string currentOption;
};

CapsState& Caps() {
  static CapsState state;
  return state;
}

std::string ReplacedNames(const std::string& text) {
  std::u16string wide = Utf8ToUtf16(text);
  ReplaceNamespacePlaceholders(wide);
  return Utf16ToUtf8(wide);
}

std::string StrippedNames(const std::string& text) {
  std::u16string wide = Utf8ToUtf16(text);
  StripNamespacePlaceholders(wide);
  return Utf16ToUtf8(wide);
}

// A paper name matches a list name with or without its namespace placeholders.
bool SameName(const std::string& listName, const std::string& wanted) {
  return listName == wanted || StrippedNames(listName) == StrippedNames(wanted) ||
         ReplacedNames(listName) == wanted;
}

std::string Decimal(LONG v) { return std::to_string((long)v); }

// Width (or height) of a named paper in thousandths of a millimetre.
std::string PaperDimension(const std::string& name, bool height) {
  const CapsState& s = Caps();
  // The paper list is keyed by the model's paper keys; an option name is its ticket name.
  std::string key = name;
  ModelOptionList papers;
  if (SUCCEEDED(s.model->GetOptionList("PaperSize", &papers)))
    for (const ModelOption& o : papers)
      if (SameName(o.ticketName, name)) {
        key = o.key;
        break;
      }
  for (const PaperGeometry& p : s.paper) {
    if (p.name != key && !SameName(p.name, name)) continue;
    LONG v = height ? p.length : p.width;
    if (v != 0) {
      long long t = (long long)v * 10;
      return Decimal(t > 0x7FFFFFFF ? 0x7FFFFFFF : (LONG)t);
    }
    break;
  }
  for (const UserPaperEntry& u : s.users)
    if (UserPaperName(u.paperId) == name || u.displayName == name || SameName(u.optionName, name))
      return Decimal(height ? u.length : u.width);
  return "0";
}

std::string RangeText(const std::string& feature, const std::string& which) {
  ParameterRange range;
  LONG found = 0;
  if (FAILED(Caps().model->GetParameterRange(feature.c_str(), -2, &range, &found, nullptr)) || !found) return "";
  LONG v = which == "DefaultValue" ? range.defaultValue : which == "MinValue" ? range.minimum
                                                           : which == "MaxValue" ? range.maximum : 0;
  if (which != "DefaultValue" && which != "MinValue" && which != "MaxValue") return "";
  if (feature == "UserPaper_Width" || feature == "UserPaper_Length") {
    long long tenths = ((long long)v * 254 + 500) / 1000;
    long long x = tenths * 100;
    v = x > 0x7FFFFFFF ? 0x7FFFFFFF : x < -0x7FFFFFFF ? -0x7FFFFFFF : (LONG)x;
  }
  return Decimal(v);
}

std::vector<ListElement> ModelList(const char* feature) {
  std::vector<ListElement> list;
  ModelOptionList options;
  if (FAILED(Caps().model->GetOptionList(feature, &options))) return list;
  for (const ModelOption& o : options)
    list.push_back({o.ticketName, o.displayName, o.value, o.valueSet != 0});
  return list;
}

std::string DisplayText(const std::string& feature, const std::string& key) {
  std::string text;
  const CapsState& s = Caps();
  if (s.repeating && s.element < s.list.size() && s.list[s.element].valueSet) {
    text = s.list[s.element].display;
  } else {
    ModelOptionList options;
    if (SUCCEEDED(Caps().model->GetOptionList(feature.c_str(), &options)))
      for (const ModelOption& o : options)
        if (o.key == key) {
          text = o.displayName;
          break;
        }
  }
  std::u16string wide = Utf8ToUtf16(text);
  CutAtAccelerator(wide);
  XmlEscapeText(wide);
  return Utf16ToUtf8(wide);
}

typedef int (*ImageableWriter)(LPSTR, HANDLE);
struct ImageablePart {
  const char* name;
  ImageableWriter writer;
};
const ImageablePart kImageableParts[] = {
    {"ImageableSizeWidth", WriteImageableSizeWidth}, {"ImageableSizeHeight", WriteImageableSizeHeight},
    {"OriginWidth", WriteImageableOriginWidth},      {"OriginHeight", WriteImageableOriginHeight},
    {"ExtentWidth", WriteImageableExtentWidth},      {"ExtentHeight", WriteImageableExtentHeight},
};

struct CoverTrayFeature {
  const char* name;
  int column;
};
const CoverTrayFeature kCoverTrayFeatures[] = {{"FCoverTray", TRAY_LIST_FRONT_COVER},
                                               {"BCoverTray", TRAY_LIST_BACK_COVER},
                                               {"OHPIntTray", TRAY_LIST_INTERLEAVE},
                                               {"PIFrontCoverTray", TRAY_LIST_PI_FRONT},
                                               {"PIBackCoverTray", TRAY_LIST_PI_BACK}};

// The trays a cover or insert feature offers: the automatic tray first, then each option of the
// model named by the tray-table row whose column for the feature is the option's key (the row
// "SAMEASBODY" for the same tray as the body).
std::vector<ListElement> CoverTrayList(const CoverTrayFeature& feature) {
  std::vector<ListElement> list;
  const InputTrayRow* table = InputTrayTable();
  for (const InputTrayRow* r = table; r && r->paperSource; ++r)
    if (std::strcmp(r->trayKey, "InTrayAuto") == 0) list.push_back({r->trayKey, r->trayKey, r->paperSource, false});
  ModelOptionList options;
  if (FAILED(Caps().model->GetOptionList(feature.name, &options))) return list;
  for (const ModelOption& o : options) {
    ListElement e{o.ticketName.empty() ? o.key : o.ticketName, o.displayName, o.value, o.valueSet != 0};
    for (const InputTrayRow* r = table; r && r->paperSource; ++r)
      if (o.key == r->listKeys[feature.column]) {
        e.name = r->trayKey;
        e.value = r->paperSource;
        break;
      }
    if (e.name != "InTrayAuto") list.push_back(e);
  }
  return list;
}

struct NamespaceArgument {
  const char* text;
  size_t compared;
  int kind;
};
const NamespaceArgument kNamespaceArguments[] = {{"mspsk", 5, kNsMspsk}, {"mspsf", 5, kNsMspsf},
                                                 {"w3xsi", 5, kNsW3xsi}, {"w3xs", 4, kNsW3xs},
                                                 {"zvpsd", 5, kNsZvpsd}, {"zvpse", 5, kNsZvpse}};

// Starts a repetition over a list (the custom media size never gets an option of its own) and
// answers the first element's display text; while one runs, the current element's.
std::string ListValue(std::vector<ListElement> list) {
  CapsState& s = Caps();
  if (!s.repeating) {
    std::vector<ListElement> kept;
    for (ListElement& e : list)
      if (e.name != "%s{NS(mspsk)}CustomMediaSize" && StrippedNames(e.name) != "CustomMediaSize") kept.push_back(e);
    if (kept.empty()) return "";
    s.list = std::move(kept);
    s.element = 0;
    s.repeating = true;
    s.currentOption = s.list[0].name;
  }
  return ReplacedNames(s.list[s.element].display);
}

}  // namespace

void SetCapabilityModel(CDeviceModelCore* model, HANDLE printer) {
  CapsState& s = Caps();
  s = CapsState();
  if (!model) return;
  s.model = model;
  s.printer = printer;
  const PaperGeometryList* paper = nullptr;
  if (SUCCEEDED(model->GetResolutionTables(&paper, nullptr, nullptr, nullptr, 600)) && paper) s.paper = *paper;
  if (printer) {
    UserPaperSource source(printer, nullptr, nullptr, Render().record);
    source.CollectUserPapers(&s.users, false);
  }
}

int ResolveCapabilityPlaceholder(LPCSTR text, std::string* value, const std::string& currentOption) {
  value->clear();
  CapsState& s = Caps();
  if (!s.model) return 0;
  if (!text) return 1;
  const char* percent = std::strchr(text, '%');
  if (!percent || std::strncmp(percent, "%s{", 3) != 0) return 1;
  const char* nameStart = percent + 3;
  const char* open = std::strchr(nameStart, '(');
  if (!open || (size_t)(open - nameStart) > kPartChars) return 0;
  const char* close = std::strchr(open + 1, ')');
  if (!close || (size_t)(close - open - 1) > kPartChars) return 0;
  const std::string name(nameStart, open), argument(open + 1, close);
  const char* brace = std::strchr(close, '}');
  // What follows the argument up to the "}": the second part of "PD", "DN" and "MediaType".
  std::string rest = brace ? std::string(close + 1, brace) : std::string(close + 1);
  if (!rest.empty() && rest[0] == ',') rest.erase(0, 1);

  if (name.compare(0, 2, "NS") == 0) {
    for (const NamespaceArgument& a : kNamespaceArguments)
      if (argument.compare(0, a.compared, a.text, a.compared) == 0) {
        *value = Utf16ToUtf8(GetNamespacePrefix(a.kind));
        return 1;
      }
    return 1;
  }
  if (name == "PaperSize" && (argument == "SizeWidth" || argument == "SizeHeight")) {
    *value = PaperDimension(currentOption, argument == "SizeHeight");
    return 1;
  }
  if (name == "PD") {
    *value = RangeText(argument, rest);
    return 1;
  }
  if (name == "DN") {
    if (!brace) return 0;
    *value = DisplayText(argument, rest);
    return 1;
  }
  if (name == "ImageableSize") {
    for (const ImageablePart& p : kImageableParts)
      if (argument == p.name) {
        char out[16] = {};
        if (!p.writer(out, s.printer)) return 1;
        out[15] = 0;
        *value = out;
        return 1;
      }
    return 1;
  }
  if (name == "MediaType" && argument == "PJLValue") {
    char out[132] = {};
    std::u16string group = Utf8ToUtf16(StrippedNames(currentOption));
    LookUpBeginPageText(Render().templates.beginPage, out, group.c_str(), rest.c_str());
    out[131] = 0;
    *value = out;
    return 1;
  }
  // Every other name is a list, which needs its closing brace.
  if (!brace) return 0;
  if (s.repeating) {
    *value = ListValue({});
    return 1;
  }
  std::vector<ListElement> list;
  if (name == "PaperSize") {
    list = ModelList("PaperSize");
    for (const UserPaperEntry& u : s.users) {
      std::string form = UserPaperName(u.paperId);
      list.push_back({form, form, u.paperId, true});
    }
  } else if (name == "MediaType") {
    list = ModelList("MediaType");
  } else {
    const CoverTrayFeature* cover = nullptr;
    for (const CoverTrayFeature& c : kCoverTrayFeatures)
      if (name == c.name) cover = &c;
    list = cover ? CoverTrayList(*cover) : ModelList(name.c_str());
  }
  *value = ListValue(std::move(list));
  return 1;
}

namespace {

struct EntryRecorder {
  CapabilityEntryRecorder recorder = nullptr;
  void* user = nullptr;
};
EntryRecorder& Recorder() {
  static EntryRecorder r;
  return r;
}
void Record(const JobCommandGroup& group, const std::string& entry, LONG copies) {
  if (Recorder().recorder) Recorder().recorder(group.name, entry.c_str(), copies, Recorder().user);
}

const char* const kShiftedTwo[] = {"PPSUserMediaName", "PerPageSet", "PPSInsertPages", "PerPageListOutPaperSize",
                                   "PPSOutPaperSizeUserPaper", "PPSGLOSSYMODE", "PPSFeedDirection_AUTO"};

bool BeginsWithFirst11(const std::string& name, const char* candidate) {
  std::string head = std::string(candidate).substr(0, 11);
  return name.compare(0, head.size(), head) == 0;
}

// The number of copy k (from 1) of a per-page entry, or -1 for a copy that is not written. Copy k
// stands for the k-th entry of a per-page list, so it carries the number the ticket gives that
// entry through the same placeholder: "PPSIndex" (and "PPSIndex0", "PPSIndex1") the entry's
// index + 1, "PPSIndexN" its index + N, "PPSTABIndex" the tab pass, 1 or 2 only. The capabilities
// then define exactly the names the tickets write. The placeholder of any other setting numbers
// the copy by the entry's name.
long long CopyNumber(const std::string& placeholder, const std::string& entryName, LONG k) {
  if (placeholder == "PPSTABIndex") return k <= 2 ? k : -1;
  if (placeholder.compare(0, 8, "PPSIndex") == 0) {
    long long n = ParseDecimalDigits(placeholder.c_str() + 8);
    return (long long)k + (n > 1 ? n - 1 : 0);
  }
  for (const char* c : kShiftedTwo)
    if (BeginsWithFirst11(entryName, c)) return (long long)k + 2;
  if (BeginsWithFirst11(entryName, "PerPageZVIndexInfo")) return k <= 2 ? k : -1;
  return (long long)k - 1;
}

// The setting NAME of the placeholder "%s{HEAD(NAME),...}" at the start of the text; "" without one.
std::string PlaceholderName(const std::string& text) {
  size_t open = text.find('('), close = open == std::string::npos ? open : text.find(')', open);
  if (close == std::string::npos || text.compare(0, 3, "%s{") != 0) return {};
  return text.substr(open + 1, close - open - 1);
}

// The name a per-page entry's first row gives it: the text after the last prefix placeholder (or
// quote) before the numbering placeholder.
std::string PerPageEntryName(const std::string& before) {
  size_t cut = before.rfind('}');
  size_t quote = before.rfind('"');
  size_t from = cut == std::string::npos ? quote : (quote == std::string::npos || cut > quote ? cut : quote);
  return from == std::string::npos ? before : before.substr(from + 1);
}

// Expands one unquoted row: every "%s{" placeholder replaced by its value. False when a placeholder
// fails or the row outgrows its buffer.
bool ExpandRow(const std::string& row, std::string* out) {
  out->clear();
  size_t p = 0;
  while (p < row.size()) {
    size_t at = row.find("%s{", p);
    if (at == std::string::npos) {
      out->append(row, p, std::string::npos);
      break;
    }
    out->append(row, p, at - p);
    std::string value;
    if (!ResolveCapabilityPlaceholder(row.c_str() + at, &value, Caps().currentOption)) return false;
    if (value.size() >= kValueBytes) return false;
    out->append(value);
    size_t close = row.find('}', at);
    if (close == std::string::npos) return false;
    p = close + 1;
    if (out->size() >= kRowBufferBytes) return false;
  }
  return out->size() < kRowBufferBytes;
}

std::string Unquoted(const JobCommandRow& row) {
  std::vector<char> body(kRowChars + 1, 0);
  UnquoteTemplateText(row.text ? row.text : "", body.data(), (int)body.size());
  return body.data();
}

void EndRepetition() {
  CapsState& s = Caps();
  s.list.clear();
  s.element = 0;
  s.repeating = false;
  s.currentOption.clear();
}

// The rows of an entry expanded whole, option rows repeated per list element; false (nothing to
// write) when a placeholder fails.
bool ExpandEntry(const std::vector<const JobCommandRow*>& rows, size_t first, std::string* out) {
  CapsState& s = Caps();
  EndRepetition();
  out->clear();
  const std::string optionEnd = "</%s{NS(mspsf)}Option>";
  size_t repeatFrom = 0;
  for (size_t i = first; i < rows.size();) {
    const bool wasRepeating = s.repeating;
    std::string raw = Unquoted(*rows[i]), text;
    if (!ExpandRow(raw, &text)) {
      EndRepetition();
      return false;
    }
    if (!wasRepeating && s.repeating) repeatFrom = i;
    out->append(text);
    if (s.repeating && raw == optionEnd) {
      if (++s.element < s.list.size()) {
        s.currentOption = s.list[s.element].name;
        i = repeatFrom;
        continue;
      }
      EndRepetition();
    }
    ++i;
  }
  EndRepetition();
  return true;
}

HRESULT WriteText(IStream* stream, const std::string& text) {
  if (text.empty()) return S_OK;
  ULONG written = 0;
  HRESULT hr = stream->Write(text.data(), (ULONG)text.size(), &written);
  if (SUCCEEDED(hr) && written != text.size()) hr = STG_E_MEDIUMFULL;
  return hr;
}

// The capability entries of one group, each written only when it was built whole.
HRESULT WriteGroupEntries(IStream* stream, const JobCommandGroup& group, LONG perPageLines) {
  if (!group.rows) return S_OK;
  LPCSTR names = nullptr;
  for (const JobCommandRow* r = group.rows; r->key[0]; ++r)
    if (std::strncmp(r->key, "FeatureName", 11) == 0) {
      names = r->text;
      break;
    }
  if (!names) return S_OK;
  std::vector<std::string> entries;
  std::string all = names;
  for (size_t start = 0;;) {
    size_t comma = all.find(',', start);
    std::string item = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.compare(0, 3, "PC_") == 0) entries.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const LONG copies = GroupCopyCount(group, perPageLines);
  for (size_t e = 0; e < entries.size(); ++e) {
    // The entry's rows: from the first row whose key begins with its key up to the next entry's
    // first row, or a "PT_01" row.
    std::vector<const JobCommandRow*> rows;
    bool in = false;
    for (const JobCommandRow* r = group.rows; r->key[0]; ++r) {
      if (!in) {
        in = std::strncmp(r->key, entries[e].c_str(), entries[e].size()) == 0;
        if (!in) continue;
      } else if ((e + 1 < entries.size() && std::strncmp(r->key, entries[e + 1].c_str(), entries[e + 1].size()) == 0) ||
                 std::strncmp(r->key, "PT_01", 5) == 0) {
        break;
      }
      rows.push_back(r);
    }
    if (rows.empty()) continue;
    std::string firstRow = Unquoted(*rows[0]);
    size_t ui = firstRow.find("%s{UI");
    if (ui == std::string::npos) {
      std::string text;
      if (!ExpandEntry(rows, 0, &text)) continue;
      HRESULT hr = WriteText(stream, text);
      if (FAILED(hr)) return hr;
      Record(group, entries[e], 1);
      continue;
    }
    // A per-page entry: written once per list line with its running number.
    size_t close = firstRow.find('}', ui);
    if (close == std::string::npos) continue;
    std::string before, after, rest;
    if (!ExpandRow(firstRow.substr(0, ui), &before) || !ExpandRow(firstRow.substr(close + 1), &after)) continue;
    if (!ExpandEntry(rows, 1, &rest) || rest.size() > kPerPageTextBytes) continue;
    std::string name = PerPageEntryName(StrippedNames(firstRow.substr(0, ui)));
    const std::string placeholder = PlaceholderName(firstRow.substr(ui, close + 1 - ui));
    std::string text;
    LONG written = 0;
    for (LONG k = 1; k <= copies; ++k) {
      long long number = CopyNumber(placeholder, name, k);
      if (number < 0) continue;
      text += before + std::to_string(number) + after + rest;
      ++written;
    }
    HRESULT hr = WriteText(stream, text);
    if (FAILED(hr)) return hr;
    Record(group, entries[e], written);
  }
  return S_OK;
}

}  // namespace

void SetCapabilityEntryRecorder(CapabilityEntryRecorder recorder, void* user) {
  Recorder().recorder = recorder;
  Recorder().user = recorder ? user : nullptr;
}

HRESULT OutputPCStartCommand(IXMLDOMDocument2* capabilities, HANDLE printer) {
  if (!capabilities) return E_POINTER;
  HRESULT hr = S_OK;
  ReopenResult state;
  ComRef<IStream> stream;
  try {
    if (FAILED(capabilities->QueryInterface(IID_IStream, stream.OutVoid())) || !stream) return E_NOINTERFACE;
    CDeviceModelCore model((RenderModuleFolder() + u"QXVDDPRC.QDT").c_str());
    SetCapabilityModel(&model, printer);
    std::string markup, reopened, closing;
    if (!ReadStreamText(stream.Get(), kCapabilitiesMarkupLimit, &markup) ||
        !ReopenMarkup(markup, &reopened, &closing, "PrintCapabilities")) {
      SetCapabilityModel(nullptr, nullptr);
      ClearNamespacePrefixes();
      return S_OK;
    }
    LARGE_INTEGER zero{};
    ULARGE_INTEGER empty{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    stream->SetSize(empty);
    state.reopened = true;
    state.original = markup;
    hr = WriteText(stream.Get(), reopened);
    LONG lines = 0;
    if (FAILED(model.GetPerPageListEditLines(&lines))) lines = 0;
    const JobCommandTable* table = Render().templates.start;
    for (size_t g = 0; SUCCEEDED(hr) && table && g < table->groups.size() && table->groups[g].name[0]; ++g)
      hr = WriteGroupEntries(stream.Get(), table->groups[g], lines);
    if (SUCCEEDED(hr)) hr = WriteText(stream.Get(), closing);
    if (SUCCEEDED(hr)) state.reopened = false;
  } catch (const CXDException& e) {
    hr = e.GetHResult();
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  // A document left half written gets its markup back.
  if (state.reopened && stream) RestoreTicketMarkup(stream.Get(), state);
  SetCapabilityModel(nullptr, nullptr);
  ClearNamespacePrefixes();
  return hr;
}
