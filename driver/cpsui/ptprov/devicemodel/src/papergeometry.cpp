// Paper geometry: the paper-size and output-paper readers, the half and quarter output sizes,
// and the paper properties put into the keyword maps.
#include <cstring>
#include <vector>

#include "devicemodel.h"
#include "units.h"

namespace {

// Reads paper and output-paper records from the data file and derives from each an option for the
// option list and a geometry at 600 dpi, with a second one at the finer resolution where the
// record allows it. Output papers may copy the geometry of an ordinary paper, so the paper list
// has to be filled first. Half and quarter sizes are read from the same paper records at other
// offsets. The collected lists then supply the paper properties of the keyword maps.
constexpr DWORD kPaperRecordSize = 1136;
constexpr DWORD kOutPaperRecordSize = 324;

// A field that would run past the record reads as 0, which callers treat as a flag not set or a
// size not given. The copy by memcpy puts no alignment demand on `at`.
LONG Word(const std::vector<BYTE>& rec, size_t at) {
  LONG v = 0;
  if (at + 4 <= rec.size()) std::memcpy(&v, rec.data() + at, 4);
  return v;
}

// The width is cut to what the record holds and the scan stops there, so a field that fills its
// whole width needs no terminator.
std::string Chars(const std::vector<BYTE>& rec, size_t at, size_t width) {
  if (at >= rec.size()) return std::string();
  width = std::min(width, rec.size() - at);
  const char* p = reinterpret_cast<const char*>(rec.data() + at);
  return std::string(p, strnlen(p, width));
}

// Only the first comma divides: "A,B" gives "A" and "B", and "A,B,C" gives "A" and "B,C". Without
// a comma both names are the whole text.
void SplitTicketNames(const std::string& text, std::string* first, std::string* second) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) {
    *first = *second = text;
  } else {
    *first = text.substr(0, comma);
    *second = text.substr(comma + 1);
  }
}

bool HasName(const PaperGeometryList& list, const std::string& name) {
  for (const PaperGeometry& g : list)
    if (g.name == name) return true;
  return false;
}

// The pointer leads into the list, so take a copy before the list is changed. Null means no such
// name.
const PaperGeometry* FindName(const PaperGeometryList& list, const std::string& name) {
  for (const PaperGeometry& g : list)
    if (g.name == name) return &g;
  return nullptr;
}

// Whole dots, with the fraction dropped: 8500 gives 5100 and 8268 gives 4960. The product is
// formed first, which keeps precision but limits the input to about 3.5 million.
LONG InchToDots600(LONG thousandths) { return thousandths * 600 / 1000; }

enum MarginRules { kPaperRules, kOutPaperRules, kHalfRules };

// The four margins of a paper head in dots (left, top, right, bottom); `resolution` receives the
// resolution the dot margins are given at (600 unless the dot margins are used).
void HeadMargins(const std::vector<BYTE>& rec, MarginRules rules, LONG m[4], LONG* resolution) {
  *resolution = 600;
  // True only if the four consecutive words from `at` are all non-negative; one negative margin
  // rules out the whole group.
  auto all = [&](size_t at) {
    for (int i = 0; i < 4; ++i)
      if (Word(rec, at + 4 * i) < 0) return false;
    return true;
  };
  // Three sources are tried in turn, each with its own flag word: dot margins, then metric ones,
  // then those at offset 272. For output papers the dot margins are accepted on the first word
  // alone.
  const bool dotsOk = rules == kOutPaperRules ? Word(rec, 156) >= 0 : all(156);
  if (Word(rec, 292) && dotsOk) {
    for (int i = 0; i < 4; ++i) m[i] = Word(rec, 156 + 4 * i);
    // Half and quarter sizes keep 600 here, whatever resolution the record states.
    if (rules != kHalfRules) *resolution = Word(rec, 152);
    return;
  }
  if (Word(rec, 288) && all(136)) {
    for (int i = 0; i < 4; ++i) m[i] = InchToDots600(ConvertMm10ToInch1000(Word(rec, 136 + 4 * i)));
    return;
  }
  if (rules != kHalfRules && Word(rec, 296) && all(272)) {
    // Scales from 72 to 600 units per inch, so 18 becomes 150. The values were checked as
    // non-negative, so the unsigned arithmetic does not change their meaning.
    for (int i = 0; i < 4; ++i) m[i] = static_cast<LONG>(static_cast<DWORD>(Word(rec, 272 + 4 * i)) * 600u / 72u);
    return;
  }
  // With no usable margins, papers and output papers get 100 dots, a sixth of an inch at 600 dpi,
  // and half and quarter sizes get none.
  for (int i = 0; i < 4; ++i) m[i] = rules == kHalfRules ? 0 : 100;
}

// `m` is left, top, right, bottom. The printable size is the sheet less the margins on both sides:
// 5100 dots with margins of 100 and 100 leave 4900. Sheet and margins must therefore be in the
// same resolution. The result is marked valid without a check of the figures.
PaperGeometry MakeGeometry(const std::string& name, LONG width, LONG length, LONG wDot, LONG hDot, const LONG m[4]) {
  PaperGeometry g;
  g.name = name;
  g.width = width;
  g.length = length;
  g.widthDot = wDot;
  g.heightDot = hDot;
  g.marginLeft = m[0];
  g.marginTop = m[1];
  g.marginRight = m[2];
  g.marginBottom = m[3];
  g.printableWidthDot = wDot - m[0] - m[2];
  g.printableHeightDot = hDot - m[1] - m[3];
  g.valid = 1;
  return g;
}

// The 600-dpi geometry of a paper or output-paper head whose width and length are positive.
PaperGeometry Geometry600(const std::vector<BYTE>& rec, const std::string& name, MarginRules rules) {
  LONG m[4];
  LONG r = 600;
  HeadMargins(rec, rules, m, &r);
  const LONG w10 = Word(rec, 24), l10 = Word(rec, 28);
  // Dot sizes given in the record are taken as they are. The factor 10 brings the stored width and
  // length to the finer unit that ModelMm100ToDots takes.
  if (Word(rec, 40)) return MakeGeometry(name, w10 * 10, l10 * 10, Word(rec, 48), Word(rec, 52), m);
  const LONG w = ConvertMm10ToInch1000(w10), h = ConvertMm10ToInch1000(l10);
  PaperGeometry g = MakeGeometry(name, w10 * 10, l10 * 10, InchToDots600(w), InchToDots600(h), m);
  if (r == 0) r = 600;
  // The margins may be in dots of another resolution `r`, so the printable size is worked out
  // again at `r` before they are subtracted. The sheet size in dots stays at 600. At r = 600 the
  // figures equal those MakeGeometry set.
  g.printableWidthDot = w * r / 1000 - m[2] - m[0];
  g.printableHeightDot = h * r / 1000 - m[3] - m[1];
  return g;
}

const char* const kPropertyNames[8] = {"Width",      "Height",     "WidthDot",          "HeightDot",
                                       "MarginDotX", "MarginDotY", "PrintableWidthDot", "PrintableHeightDot"};

LONG Figure(const PaperGeometry& g, int i) {
  const LONG f[8] = {g.width,      g.length,    g.widthDot,          g.heightDot,
                     g.marginLeft, g.marginTop, g.printableWidthDot, g.printableHeightDot};
  return f[i];
}

// Right and bottom margins are not among the properties; they show only through the printable
// size.
OptionPropertyList Properties(const PaperGeometry& g) {
  OptionPropertyList list;
  for (int i = 0; i < 8; ++i) list.push_back({kPropertyNames[i], Figure(g, i)});
  return list;
}

}  // namespace

// Appends to `out` and does not clear it. Without a data file nothing is read and the result is
// still S_OK.
HRESULT CDeviceModel::ReadPaperSizeOptions(DWORD positions, DWORD count, DWORD size, ModelOptionList* out) {
  if (!positions || !out) return E_INVALIDARG;
  if (!dataFile_) return S_OK;
  for (DWORD i = 0; i < count; ++i) {
    LONG at = 0;
    if (!ReadDriverDataInt(dataFile_, positions + 4 * i, &at)) continue;
    // The buffer is zero-filled and never shorter than the full layout, so fields missing from a
    // shorter record read as 0.
    std::vector<BYTE> rec(std::max<DWORD>(size, kPaperRecordSize), 0);
    // An entry that cannot be read is passed over and the rest still load.
    if (!ReadDriverDataBlock(dataFile_, at, size, rec.data())) continue;
    try {
      const std::string key = ReadText(Word(rec, 0));
      const std::string display = ReadDisplayText(Word(rec, 4), Word(rec, 8));
      ModelOption o;
      o.key = key;
      SplitTicketNames(Chars(rec, 312, 128), &o.ticketName, &o.ticketName2);
      o.displayName = !display.empty() ? display : key;
      o.value = Word(rec, 16);
      o.valueSet = 1;
      out->push_back(o);
      // The option is already listed at this point; a paper without a name or a positive size just
      // gets no geometry.
      if (Word(rec, 24) < 1 || Word(rec, 28) < 1 || key.empty()) continue;
      PaperGeometry g = Geometry600(rec, key, kPaperRules);
      // The first geometry of a name stays; later records of that name add only an option.
      if (!HasName(paperGeometry600_[GEOMETRY_PAPER], key)) paperGeometry600_[GEOMETRY_PAPER].push_back(g);
      // The finer geometry needs both a model with 1200 dpi and a record whose margins are given
      // at 1200.
      if (has1200Dpi_ != 1 || Word(rec, 172) != 1200) continue;
      LONG m[4];
      for (int k = 0; k < 4; ++k) m[k] = Word(rec, 176 + 4 * k);
      const bool dots = Word(rec, 40) != 0;
      const LONG wd = dots ? Word(rec, 60) : ModelMm100ToDots(g.width, 1200);
      const LONG hd = dots ? Word(rec, 64) : ModelMm100ToDots(g.length, 1200);
      if (!HasName(paperGeometry1200_[GEOMETRY_PAPER], key))
        paperGeometry1200_[GEOMETRY_PAPER].push_back(MakeGeometry(key, g.width, g.length, wd, hd, m));
    } catch (const std::bad_alloc&) {
    }
  }
  return S_OK;
}

HRESULT CDeviceModel::ReadOutPaperSizeSection(DWORD positions, DWORD count, DWORD size, ModelOptionList* out) {
  if (!positions || !out) return E_INVALIDARG;
  HRESULT result = S_OK;
  // Output papers named after a paper copy its geometry below, so the paper-size options are
  // requested first if no paper geometry has been collected. The options go to a scratch list, as
  // only that effect is wanted; the call's result is what this method returns.
  if (count > 0 && paperGeometry600_[GEOMETRY_PAPER].empty()) {
    ModelOptionList scratch;
    result = GetOptionList("PaperSize", &scratch);
  }
  if (!dataFile_) return result;
  for (DWORD i = 0; i < count; ++i) {
    LONG at = 0;
    if (!ReadDriverDataInt(dataFile_, positions + 4 * i, &at)) continue;
    std::vector<BYTE> rec(std::max<DWORD>(size, kOutPaperRecordSize), 0);
    if (!ReadDriverDataBlock(dataFile_, at, size, rec.data())) continue;
    try {
      const std::string key = ReadText(Word(rec, 0));
      const std::string display = ReadDisplayText(Word(rec, 4), Word(rec, 8));
      ModelOption o;
      o.key = key;
      o.displayName = !display.empty() ? display : key;
      o.value = Word(rec, 16);
      o.valueSet = 1;
      out->push_back(o);

      PaperGeometry g;
      // Margins for a record without a positive size; otherwise Geometry600 replaces the whole
      // geometry.
      g.marginLeft = g.marginTop = g.marginRight = g.marginBottom = 100;
      if (Word(rec, 24) > 0 && Word(rec, 28) > 0) g = Geometry600(rec, key, kOutPaperRules);
      g.name = key;
      if (key.empty()) continue;
      // A name such as "OutA4" stands for the paper "A4": the part after "Out" is looked up and
      // its geometry copied under the output name, at each resolution where it exists. The
      // record's own size is not used, and an unknown paper adds no geometry. A bare "Out" is
      // handled like other names.
      size_t outAt = key.find("Out");
      if (outAt != std::string::npos && outAt + 3 < key.size()) {
        const std::string base = key.substr(outAt + 3);
        if (const PaperGeometry* p = FindName(paperGeometry600_[GEOMETRY_PAPER], base)) {
          PaperGeometry copy = *p;
          copy.name = key;
          paperGeometry600_[GEOMETRY_OUTPUT].push_back(copy);
        }
        if (const PaperGeometry* p = FindName(paperGeometry1200_[GEOMETRY_PAPER], base)) {
          PaperGeometry copy = *p;
          copy.name = key;
          paperGeometry1200_[GEOMETRY_OUTPUT].push_back(copy);
        }
        continue;
      }
      if (!HasName(paperGeometry600_[GEOMETRY_OUTPUT], key)) paperGeometry600_[GEOMETRY_OUTPUT].push_back(g);
      PaperGeometry h;
      h.name = key;
      h.width = g.width;
      h.length = g.length;
      h.valid = g.valid;
      if (key == "UsePaperSize") {
        // Twice the 100 dots used at 600 dpi, so the margin keeps its physical width at 1200.
        h.marginLeft = h.marginTop = h.marginRight = h.marginBottom = 200;
      } else {
        // Without a margin resolution in the record there is no finer geometry.
        if (Word(rec, 172) <= 0) continue;
        LONG m[4];
        for (int k = 0; k < 4; ++k) m[k] = Word(rec, 176 + 4 * k);
        const bool dots = Word(rec, 40) != 0;
        const LONG wd = dots ? Word(rec, 60) : ModelMm100ToDots(g.width, Word(rec, 56));
        const LONG hd = dots ? Word(rec, 64) : ModelMm100ToDots(g.length, Word(rec, 56));
        h = MakeGeometry(key, g.width, g.length, wd, hd, m);
        // MakeGeometry marks its result valid, so the state of the 600-dpi geometry is put back.
        h.valid = g.valid;
      }
      if (!HasName(paperGeometry1200_[GEOMETRY_OUTPUT], key)) paperGeometry1200_[GEOMETRY_OUTPUT].push_back(h);
    } catch (const std::bad_alloc&) {
    }
  }
  return result;
}

HRESULT CDeviceModel::GetHalfOutPaperSizes(ModelOptionList* out) { return ReadHalfOrQuarter(false, out); }
HRESULT CDeviceModel::GetQuarterOutPaperSizes(ModelOptionList* out) { return ReadHalfOrQuarter(true, out); }

// Reads the "PaperSize" section directly and does not depend on the paper lists. No such section
// is not an error and leaves `out` as it was.
HRESULT CDeviceModel::ReadHalfOrQuarter(bool quarter, ModelOptionList* out) {
  if (!out || !dataFile_) return E_INVALIDARG;
  DWORD header = 0;
  DriverDataSectionDescriptor d{};
  if (!FindRecordSection("PaperSize", &header, &d)) return S_OK;
  if (!d.entryOffsets) return E_FAIL;
  // Half and quarter data lie side by side in one paper record; these offsets select the set, and
  // the loop below is common to both.
  const size_t keyAt = quarter ? 888 : 452, textAt = quarter ? 920 : 496, valueAt = quarter ? 1048 : 484;
  const size_t sizeAt = quarter ? 1052 : 488, dotsFlagAt = quarter ? 1060 : 624, dotsAt = quarter ? 1068 : 632;
  const int list = quarter ? GEOMETRY_QUARTER : GEOMETRY_HALF;
  auto& codes = quarter ? quarterPaperCodes_ : halfPaperCodes_;
  for (DWORD i = 0; i < d.count; ++i) {
    LONG at = 0;
    if (!ReadDriverDataInt(dataFile_, d.entryOffsets + 4 * i, &at)) continue;
    std::vector<BYTE> rec(kPaperRecordSize, 0);
    if (!ReadDriverDataBlock(dataFile_, at, kPaperRecordSize, rec.data())) continue;
    try {
      const std::string paperKey = ReadText(Word(rec, 0));
      const bool user = paperKey == "UserPaper";
      std::string key, text;
      LONG value = 0, w = 0, l = 0, wDot = 0, hDot = 0;
      bool dots = false;
      // The user paper has no stored half size, so it is derived from the full one: width 2100 and
      // length 2970 give a half sheet of 1485 by 2100.
      if (user) {
        key = paperKey;
        text = Chars(rec, 312, 128);
        value = Word(rec, 16);
        w = quarter ? Word(rec, 28) / 2 : Word(rec, 28) / 2;
        l = quarter ? Word(rec, 24) / 2 : Word(rec, 24);
        dots = Word(rec, dotsFlagAt) != 0;  // given dot sizes of the user paper count as 0
      } else {
        key = Chars(rec, keyAt, 32);
        // An empty name means that the paper has no half or quarter form.
        if (key.empty()) continue;
        text = Chars(rec, textAt, 128);
        value = Word(rec, valueAt);
        w = Word(rec, sizeAt);
        l = Word(rec, sizeAt + 4);
        dots = Word(rec, dotsFlagAt) != 0;
        if (dots) {
          wDot = Word(rec, dotsAt);
          hDot = Word(rec, dotsAt + 4);
        }
      }
      ModelOption o;
      o.key = key;
      SplitTicketNames(text, &o.ticketName, &o.ticketName2);
      o.value = value;
      o.valueSet = 1;
      out->push_back(o);

      // Either a metric size or a dot size must be complete; the option stays listed without a
      // geometry.
      if ((w <= 0 || l <= 0) && (wDot <= 0 || hDot <= 0)) continue;
      LONG m[4];
      LONG r = 600;
      HeadMargins(rec, kHalfRules, m, &r);
      if (!dots) {
        wDot = InchToDots600(ConvertMm10ToInch1000(w));
        hDot = InchToDots600(ConvertMm10ToInch1000(l));
      }
      if (!HasName(paperGeometry600_[list], key)) {
        paperGeometry600_[list].push_back(MakeGeometry(key, w * 10, l * 10, wDot, hDot, m));
        // Pairs the full paper's value with that of its half or quarter form, once per name. The
        // user paper is left out.
        if (!user) codes.emplace_back(Word(rec, 16), value);
      }
      if (has1200Dpi_ == 1 && Word(rec, 172) == 1200 && !HasName(paperGeometry1200_[list], key)) {
        LONG m12[4];
        for (int k = 0; k < 4; ++k) m12[k] = Word(rec, 176 + 4 * k);
        paperGeometry1200_[list].push_back(
            MakeGeometry(key, w * 10, l * 10, ModelMm100ToDots(w * 10, 1200), ModelMm100ToDots(l * 10, 1200), m12));
      }
    } catch (const std::bad_alloc&) {
    }
  }
  // The list is also kept under a feature name, where the option merge can find it. The whole of
  // `out` is stored, so the caller should pass it in empty.
  if (!out->empty()) {
    try {
      optionLists_.emplace(quarter ? "XPS_OutQuarterPaperSize" : "XPS_OutHalfPaperSize", *out);
    } catch (const std::bad_alloc&) {
    }
  }
  return S_OK;
}

// Works from the geometry lists as they stand, so the section readers must have run before; an
// empty list adds no sets.
HRESULT CDeviceModel::BuildPaperSizeParameters(KeywordTypeMap* typeMap, OptionPropertyMap* propertyMap) const {
  if (!typeMap || !propertyMap) return E_INVALIDARG;
  try {
    const std::pair<const char*, int> keywords[] = {{"PageZVdmPaperSize", GEOMETRY_PAPER},
                                                    {"PageZVdmOutputPaperSize", GEOMETRY_OUTPUT},
                                                    {"PageZVdmOutputHalfPaperSize", GEOMETRY_HALF},
                                                    {"PageZVdmOutputQuarterPaperSize", GEOMETRY_QUARTER}};
    for (const auto& [keyword, index] : keywords) {
      const PaperGeometryList& list = paperGeometry600_[index];
      auto entry = typeMap->find(keyword);
      auto props = propertyMap->find(keyword);
      if (entry != typeMap->end() && props != propertyMap->end()) {
        for (const PaperGeometry& g : list) {
          if (g.valid != 1) continue;
          const KeywordOptionRecord* found = nullptr;
          // Looks for the record whose model option name equals the paper's name exactly. Unnamed
          // geometry finds none.
          for (const KeywordOptionRecord& r : entry->second.options)
            if (!g.name.empty() && r.uiOptionName == g.name) {
              found = &r;
              break;
            }
          if (!found) {
            props->second.emplace(g.name, Properties(g));
            continue;
          }
          // Three outcomes follow: no record files the figures under the paper name, a record
          // without a set gets a new one under its keyword, and an existing set has its figures
          // overwritten.
          auto existing = props->second.find(found->optionKeyword);
          if (existing == props->second.end()) {
            props->second.emplace(found->optionKeyword, Properties(g));
            continue;
          }
          for (OptionProperty& p : existing->second)
            for (int i = 0; i < 8; ++i)
              if (p.name == kPropertyNames[i]) p.value = Figure(g, i);
        }
      } else {
        std::map<std::string, OptionPropertyList> fresh;
        for (const PaperGeometry& g : list) fresh.emplace(g.name, Properties(g));
        // A keyword without papers gets no entry, so callers can take an entry to have at least
        // one set.
        if (!fresh.empty()) propertyMap->emplace(keyword, std::move(fresh));
      }
    }
    for (const char* tab : {"JobZVdmPerPageSettingTabPaperSizeIndex1", "JobZVdmPerPageSettingTabPaperSizeIndex2"}) {
      auto entry = typeMap->find(tab);
      auto paper = propertyMap->find("PageZVdmPaperSize");
      // Both the tab's records and the finished paper sets are needed; otherwise the tab is
      // skipped.
      if (entry == typeMap->end() || paper == propertyMap->end()) continue;
      std::map<std::string, OptionPropertyList> fresh;
      for (const KeywordOptionRecord& r : entry->second.options) {
        auto p = paper->second.find(r.optionKeyword);
        if (p != paper->second.end() && !p->second.empty()) fresh.emplace(r.optionKeyword, p->second);
      }
      if (!fresh.empty()) propertyMap->emplace(tab, std::move(fresh));
    }
  } catch (const std::bad_alloc&) {
  }
  return S_OK;
}
