// Paper geometry: the paper-size and output-paper readers and the half and quarter output sizes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "devicemodelcore.h"
#include "recordlayout.h"
#include "units.h"

namespace {

// A record read as bytes into its layout: `size` bytes from `at`, zero past them.
template <class Layout>
bool ReadRecord(DriverDataFile* file, DWORD at, DWORD size, Layout* out) {
  // The buffer takes the larger of the two sizes. A record longer than the layout is read whole
  // and cut at the copy; a shorter one leaves the fields past its end zero, so their flags read as
  // unset.
  std::vector<BYTE> bytes(std::max<size_t>(size, sizeof(Layout)), 0);
  if (!ReadDriverDataBlock(file, at, size, bytes.data())) return false;
  std::memcpy(out, bytes.data(), sizeof(Layout));
  return true;
}

// Calls visit(record) for each entry of `count` record offsets at `positions`; entries whose
// offset is 0 or unreadable are passed over, and the walk ends where the offsets leave the file.
template <class Layout, class Visit>
void ForEachRecord(DriverDataFile* file, DWORD positions, DWORD count, DWORD size, Visit visit) {
  // The offset table is wrapped in a section descriptor holding just the count and the table
  // position, so that the shared entry helpers can walk it without a named section.
  feature::SectionInfo section;
  section.descriptor.count = count;
  section.descriptor.entryOffsets = positions;
  const DWORD entries = feature::EntryCount(file, section);
  for (DWORD i = 0; i < entries; ++i) {
    const DWORD at = feature::EntryOffset(file, section, i);
    Layout rec;
    if (at && ReadRecord(file, at, size, &rec)) visit(rec);
  }
}

// The option of a paper head: its key, its display text (the key without one) and its code.
ModelOption HeadOption(const PaperRecordHead& h, const std::string& key, const std::string& display) {
  ModelOption o;
  o.key = key;
  o.displayName = !display.empty() ? display : key;
  o.value = h.value;
  o.valueSet = 1;
  return o;
}

// The array is taken by reference so that its width N is still known here. The string is built
// from an explicit length and does not rely on a terminator inside the field.
template <size_t N>
std::string Chars(const CHAR (&field)[N]) {
  return std::string(field, feature::FieldLength(field));
}

// The order left, top, right, bottom is the one MakeGeometry indexes: 0 and 2 come off the width,
// 1 and 3 off the height.
void Margins(const PaperDotMargins& d, LONG m[4]) {
  m[0] = d.left;
  m[1] = d.top;
  m[2] = d.right;
  m[3] = d.bottom;
}

bool NoneNegative(const LONG v[4]) {
  for (int i = 0; i < 4; ++i)
    if (v[i] < 0) return false;
  return true;
}

// Splits at the first comma only: "a,b,c" gives "a" and "b,c". Text without a comma goes to both
// names, and an empty text empties both.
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

// The answer points into the list, so it holds only until that list grows; callers copy the entry
// before they store it elsewhere.
const PaperGeometry* FindName(const PaperGeometryList& list, const std::string& name) {
  for (const PaperGeometry& g : list)
    if (g.name == name) return &g;
  return nullptr;
}

// Integer division drops the fraction: 8268 thousandths of an inch give 4960 dots.
LONG InchToDots600(LONG thousandths) { return thousandths * 600 / 1000; }

// The rules differ in three ways. Output papers accept the dot margins on a non-negative left
// margin alone, where the others need all four. Half rules pass over the point margins and leave
// the reported resolution at 600. Without usable margins, half rules answer 0 where the others
// answer 100 dots.
enum MarginRules { kPaperRules, kOutPaperRules, kHalfRules };

// The four margins of a paper head in dots (left, top, right, bottom); `resolution` receives the
// resolution the dot margins are given at (600 unless the dot margins are used).
void HeadMargins(const PaperRecordHead& h, MarginRules rules, LONG m[4], LONG* resolution) {
  *resolution = 600;
  LONG dots[4];
  Margins(h.dotMargins[0], dots);
  const bool dotsOk = rules == kOutPaperRules ? dots[0] >= 0 : NoneNegative(dots);
  // The sources are tried in a fixed order: dot margins, millimetre margins, point margins, then
  // the fallback. The first one that is flagged and passes its sign test supplies all four values;
  // sources are not mixed.
  if (h.dotMarginsFlag && dotsOk) {
    for (int i = 0; i < 4; ++i) m[i] = dots[i];
    if (rules != kHalfRules) *resolution = h.dotMargins[0].resolution;
    return;
  }
  LONG tenths[4], points[4];
  for (int i = 0; i < 4; ++i) tenths[i] = h.margins[i], points[i] = h.pointMargins[i];
  if (h.marginsFlag && NoneNegative(tenths)) {
    for (int i = 0; i < 4; ++i) m[i] = InchToDots600(ConvertMm10ToInch1000(tenths[i]));
    return;
  }
  if (rules != kHalfRules && h.pointMarginsFlag && NoneNegative(points)) {
    // 72 points make 600 dots, so 12 points give 100. The sign test above has to come first,
    // because a negative value would turn into a huge one in this unsigned arithmetic.
    for (int i = 0; i < 4; ++i) m[i] = static_cast<LONG>(static_cast<DWORD>(points[i]) * 600u / 72u);
    return;
  }
  for (int i = 0; i < 4; ++i) m[i] = rules == kHalfRules ? 0 : 100;
}

// The printable area is the dot size less the two margins on each axis: 4960 dots wide with
// margins of 100 leave 4760. Margins and dot sizes must therefore be at the same resolution, and
// nothing here stops a result below zero.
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
PaperGeometry Geometry600(const PaperRecordHead& head, const std::string& name, MarginRules rules) {
  LONG m[4];
  LONG r = 600;
  HeadMargins(head, rules, m, &r);
  // Head sizes are in tenths of a millimetre and the geometry in hundredths, hence the factor 10:
  // 2100 becomes 21000.
  const LONG w10 = head.width, l10 = head.length;
  if (head.dotSizesFlag)
    return MakeGeometry(name, w10 * 10, l10 * 10, head.dotSizes[0].width, head.dotSizes[0].height, m);
  // Without given dot sizes the full size is computed at 600 dpi, but the printable area is worked
  // out again at the resolution of the margins, so that both sides of the subtraction are in the
  // same dots.
  const LONG w = ConvertMm10ToInch1000(w10), h = ConvertMm10ToInch1000(l10);
  PaperGeometry g = MakeGeometry(name, w10 * 10, l10 * 10, InchToDots600(w), InchToDots600(h), m);
  // A record may flag dot margins and leave their resolution 0. Without this step the paper would
  // measure 0 dots and the printable area would be just the negated margins.
  if (r == 0) r = 600;
  g.printableWidthDot = w * r / 1000 - m[2] - m[0];
  g.printableHeightDot = h * r / 1000 - m[3] - m[1];
  return g;
}

}  // namespace

// Besides appending to `out`, this fills the 600 and 1200 dpi paper tables that the output-paper
// reader copies from. Without a data file it succeeds and adds nothing.
HRESULT CDeviceModelCore::ReadPaperSizeOptions(DWORD positions, DWORD count, DWORD size, ModelOptionList* out) {
  if (!positions || !out) return E_INVALIDARG;
  if (!dataFile_) return S_OK;
  ForEachRecord<PaperSizeRecordLayout>(dataFile_, positions, count, size, [&](const PaperSizeRecordLayout& rec) {
    const PaperRecordHead& h = rec.head;
    // Memory failure is caught per record: the rest of that record is dropped, the walk goes on
    // and the method still returns S_OK.
    try {
      const std::string key = ReadText(h.key);
      ModelOption o = HeadOption(h, key, ReadDisplayText(h.displayText, h.displayName));
      SplitTicketNames(Chars(rec.command), &o.ticketName, &o.ticketName2);
      out->push_back(o);
      // The option is already listed at this point, so a paper without a size or key can still be
      // chosen; it just has no geometry.
      if (h.width < 1 || h.length < 1 || key.empty()) return;
      PaperGeometry g = Geometry600(h, key, kPaperRules);
      // The first record of a key wins, and reading the section again adds no second entry.
      if (!HasName(paperGeometry600_[GEOMETRY_PAPER], key)) paperGeometry600_[GEOMETRY_PAPER].push_back(g);
      // A 1200 dpi entry needs both a model that has this resolution and a second margin set
      // marked as 1200.
      if (has1200Dpi_ != 1 || h.dotMargins[1].resolution != 1200) return;
      LONG m[4];
      Margins(h.dotMargins[1], m);
      // One flag covers both dot sizes of the head. Without it the size is computed from g, which
      // is already in hundredths of a millimetre.
      const bool dots = h.dotSizesFlag != 0;
      const LONG wd = dots ? h.dotSizes[1].width : ModelMm100ToDots(g.width, 1200);
      const LONG hd = dots ? h.dotSizes[1].height : ModelMm100ToDots(g.length, 1200);
      if (!HasName(paperGeometry1200_[GEOMETRY_PAPER], key))
        paperGeometry1200_[GEOMETRY_PAPER].push_back(MakeGeometry(key, g.width, g.length, wd, hd, m));
    } catch (const std::bad_alloc&) {
    }
  });
  return S_OK;
}

HRESULT CDeviceModelCore::ReadOutPaperSizeSection(DWORD positions, DWORD count, DWORD size, ModelOptionList* out) {
  if (!positions || !out) return E_INVALIDARG;
  HRESULT result = S_OK;
  // Keys containing "Out" copy their geometry from the paper tables, so these must be filled
  // first. The paper list is requested for that effect and the options themselves are dropped. A
  // failure here is returned at the end but does not stop the walk below.
  if (count > 0 && paperGeometry600_[GEOMETRY_PAPER].empty()) {
    ModelOptionList scratch;
    result = GetOptionList("PaperSize", &scratch);
  }
  if (!dataFile_) return result;
  ForEachRecord<OutPaperSizeRecordLayout>(dataFile_, positions, count, size, [&](const OutPaperSizeRecordLayout& rec) {
    const PaperRecordHead& h = rec.head;
    try {
      const std::string key = ReadText(h.key);
      out->push_back(HeadOption(h, key, ReadDisplayText(h.displayText, h.displayName)));

      // A record without a positive size keeps these 100-dot margins and the default values of the
      // other fields; otherwise the whole geometry is replaced, and the name is set after both
      // cases.
      PaperGeometry g;
      g.marginLeft = g.marginTop = g.marginRight = g.marginBottom = 100;
      if (h.width > 0 && h.length > 0) g = Geometry600(h, key, kOutPaperRules);
      g.name = key;
      if (key.empty()) return;
      // "OutA4" takes the geometry of paper "A4" under its own name, in each resolution where that
      // paper is known. The size in its own record is not used, and with no such paper it gets no
      // geometry. A key with nothing after "Out" falls through and is handled as a size of its
      // own.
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
        return;
      }
      if (!HasName(paperGeometry600_[GEOMETRY_OUTPUT], key)) paperGeometry600_[GEOMETRY_OUTPUT].push_back(g);
      PaperGeometry high;
      high.name = key;
      high.width = g.width;
      high.length = g.length;
      high.valid = g.valid;
      // This key stands for no fixed size, so its high-resolution entry has no dot sizes of its
      // own, only margins: 200 dots, twice the 100 used at 600 dpi.
      if (key == "UsePaperSize") {
        high.marginLeft = high.marginTop = high.marginRight = high.marginBottom = 200;
      } else {
        if (h.dotMargins[1].resolution <= 0) return;
        LONG m[4];
        Margins(h.dotMargins[1], m);
        const bool dots = h.dotSizesFlag != 0;
        const LONG dpi = h.dotSizes[1].resolution;
        const LONG wd = dots ? h.dotSizes[1].width : ModelMm100ToDots(g.width, dpi);
        const LONG hd = dots ? h.dotSizes[1].height : ModelMm100ToDots(g.length, dpi);
        high = MakeGeometry(key, g.width, g.length, wd, hd, m);
        // MakeGeometry marks each result valid. The flag is taken back from g so that a record
        // without a size does not pass for a measured one.
        high.valid = g.valid;
      }
      if (!HasName(paperGeometry1200_[GEOMETRY_OUTPUT], key)) paperGeometry1200_[GEOMETRY_OUTPUT].push_back(high);
    } catch (const std::bad_alloc&) {
    }
  });
  return result;
}

HRESULT CDeviceModelCore::GetHalfOutPaperSizes(ModelOptionList* out) { return ReadHalfOrQuarter(false, out); }
HRESULT CDeviceModelCore::GetQuarterOutPaperSizes(ModelOptionList* out) { return ReadHalfOrQuarter(true, out); }

// Derives the half or quarter sizes from the same "PaperSize" section the papers come from, as
// each paper record carries its half and quarter fields. A missing section is success with nothing
// added; a section without entry offsets is a failure.
HRESULT CDeviceModelCore::ReadHalfOrQuarter(bool quarter, ModelOptionList* out) {
  if (!out || !dataFile_) return E_INVALIDARG;
  feature::SectionInfo section;
  if (!feature::OpenSection(dataFile_, "PaperSize", &section)) return S_OK;
  if (!section.descriptor.entryOffsets) return E_FAIL;
  const int list = quarter ? GEOMETRY_QUARTER : GEOMETRY_HALF;
  auto& codes = quarter ? quarterPaperCodes_ : halfPaperCodes_;
  const DriverDataSectionDescriptor& d = section.descriptor;
  const DWORD size = sizeof(PaperSizeRecordLayout);
  ForEachRecord<PaperSizeRecordLayout>(dataFile_, d.entryOffsets, d.count, size, [&](const PaperSizeRecordLayout& rec) {
    const PaperRecordHead& head = rec.head;
    try {
      const std::string paperKey = ReadText(head.key);
      const bool user = paperKey == "UserPaper";
      const PaperDotSize* dotSizes = quarter ? rec.quarterDotSizes : rec.halfDotSizes;
      const bool dots = (quarter ? rec.quarterDotSizesFlag : rec.halfDotSizesFlag) != 0;
      std::string key, text;
      LONG value = 0, w = 0, l = 0, wDot = 0, hDot = 0;
      if (user) {
        // The user paper halves its own size; given dot sizes of it count as 0.
        key = paperKey;
        text = Chars(rec.command);
        value = head.value;
        // Halving turns the sheet: a user paper of 2100 by 2970 gives a half of 1485 by 2100 and a
        // quarter of 1485 by 1050. Odd lengths round down.
        w = head.length / 2;
        l = quarter ? head.width / 2 : head.width;
      } else {
        key = quarter ? Chars(rec.quarterKey) : Chars(rec.halfKey);
        // A paper with no half or quarter key has no such size and adds no option.
        if (key.empty()) return;
        text = quarter ? Chars(rec.quarterCommand) : Chars(rec.halfCommand);
        value = quarter ? rec.quarterCode : rec.halfCode;
        w = quarter ? rec.quarterWidth : rec.halfWidth;
        l = quarter ? rec.quarterLength : rec.halfLength;
        if (dots) {
          wDot = dotSizes[0].width;
          hDot = dotSizes[0].height;
        }
      }
      ModelOption o;
      o.key = key;
      SplitTicketNames(text, &o.ticketName, &o.ticketName2);
      o.value = value;
      o.valueSet = 1;
      out->push_back(o);

      // One complete pair is enough, either the millimetre size or the dot size. With neither, the
      // option stays listed without geometry.
      if ((w <= 0 || l <= 0) && (wDot <= 0 || hDot <= 0)) return;
      LONG m[4];
      LONG r = 600;
      // The margins are those of the full paper, not halved. The resolution in r is not needed, as
      // half rules leave it at 600.
      HeadMargins(head, kHalfRules, m, &r);
      if (!dots) {
        wDot = InchToDots600(ConvertMm10ToInch1000(w));
        hDot = InchToDots600(ConvertMm10ToInch1000(l));
      }
      if (!HasName(paperGeometry600_[list], key)) {
        paperGeometry600_[list].push_back(MakeGeometry(key, w * 10, l * 10, wDot, hDot, m));
        // Pairs the code of the full paper with that of its half or quarter. It is added only
        // along with a new geometry, so a repeated key gives no second pair. The user paper is
        // left out because both codes would be the same.
        if (!user) codes.emplace_back(head.value, value);
      }
      // The 1200 dpi size is computed from the millimetre size even where dot sizes are given,
      // since those serve the 600 dpi entry.
      if (has1200Dpi_ == 1 && head.dotMargins[1].resolution == 1200 && !HasName(paperGeometry1200_[list], key)) {
        LONG m12[4];
        Margins(head.dotMargins[1], m12);
        paperGeometry1200_[list].push_back(
            MakeGeometry(key, w * 10, l * 10, ModelMm100ToDots(w * 10, 1200), ModelMm100ToDots(l * 10, 1200), m12));
      }
    } catch (const std::bad_alloc&) {
    }
  });
  // Only a list with entries is stored under its name. If storing runs out of memory the caller
  // still has the full list in `out`, and the call succeeds.
  if (!out->empty()) {
    try {
      optionLists_.emplace(quarter ? "XPS_OutQuarterPaperSize" : "XPS_OutHalfPaperSize", *out);
    } catch (const std::bad_alloc&) {
    }
  }
  return S_OK;
}
