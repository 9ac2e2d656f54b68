// The rules of the custom paper list: user papers and their ids, the name field, the list line,
// the stored block, and saving the block with the spooler forms of its papers.
#include "custompaperlist.h"

#include <algorithm>
#include <cstring>

#include "custompaper.h"
#include "winformat.h"
#include "winspool.h"

namespace {

LONG Held(LONG value, LONG low, LONG high) { return value < low ? low : (value > high ? high : value); }

// Probes with no buffer: for an existing form the call fails for lack of space and reports the
// size needed, so that failure counts as found.
bool FormExists(HANDLE printer, LPWSTR name) {
  DWORD needed = 0;
  if (GetFormW(printer, name, 1, nullptr, 0, &needed)) return true;
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER || needed > 0;
}

void DeleteFormOf(HANDLE printer, const CustomPaperEntry& row) {
  WCHAR name[68];
  std::memcpy(name, row.name, sizeof name);
  // The name is copied because the spooler calls take a writable string, and the last character is
  // forced to zero in case the stored name fills its field.
  name[67] = 0;
  if (name[0] && FormExists(printer, name)) DeleteFormW(printer, name);
}

void AddFormOf(HANDLE printer, const CustomPaperEntry& row, const CustomPaperSave& how) {
  WCHAR name[68];
  std::memcpy(name, row.name, sizeof name);
  name[67] = 0;
  if (!name[0]) return;
  FORM_INFO_1W form{FORM_USER, name, {row.width, row.length},
                    {row.areaLeft, row.areaTop, row.areaRight, row.areaBottom}};
  // A model that prints only across its printable width registers that width as the area.
  if (!how.variantB && how.customPaperType == 3 && how.printableWidth > 0 && how.printableWidth * 100 < row.width) {
    // Widths in the row are thousandths of a millimetre and printableWidth is tenths, hence the
    // factor 100: a row 330000 wide with printableWidth 2970 gets a right edge of 297000. Top and
    // bottom stay as the row has them.
    form.ImageableArea.left = 0;
    form.ImageableArea.right = how.printableWidth * 100;
  }
  AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form));
}

}  // namespace

// Ids 521 to 1021 inclusive belong to device papers; an id on either side of that range is a user
// paper.
BOOL IsUserCustomPaper(const CustomPaperEntry& row) { return row.paperId < 521 || row.paperId > 1021; }

int CountUserCustomPapers(const std::vector<CustomPaperEntry>& rows) {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const CustomPaperEntry& r) {
    return IsUserCustomPaper(r) != FALSE;
  }));
}

// Returns the lowest unused id, so gaps left by removed papers are filled first; 0 means the range
// is full.
WORD NextUserPaperId(const std::vector<CustomPaperEntry>& rows) {
  for (WORD id = kFirstUserPaperId; id <= kLastUserPaperId; ++id)
    if (std::none_of(rows.begin(), rows.end(), [id](const CustomPaperEntry& r) { return r.paperId == id; }))
      return id;
  return 0;
}

// Longer text is cut and null text leaves an empty name. The field is cleared first, so text must
// not point into the same row.
void SetCustomPaperName(CustomPaperEntry* row, LPCWSTR text) {
  if (!row) return;
  std::memset(row->name, 0, sizeof row->name);
  for (int i = 0; text && i < kCustomPaperNameChars && text[i]; ++i) row->name[i] = text[i];
}

void FormatCustomPaperLine(const CustomPaperEntry& row, BOOL fine, PaperExtent low, PaperExtent high, LPWSTR text,
                           int capacity) {
  WCHAR name[68];
  std::memcpy(name, row.name, sizeof name);
  name[67] = 0;
  // The dimensions in thousandths of a millimetre, held to the limits (tenths).
  const LONG w = Held(row.width, low.width * 100, high.width * 100);
  const LONG l = Held(row.length, low.length * 100, high.length * 100);
  WCHAR line[160];
  if (row.unit == 0 && !fine) {
    wsprintfW(line, u"%s\t(%d x %dmm)", name, static_cast<int>((w + 500) / 1000), static_cast<int>((l + 500) / 1000));
  } else if (row.unit == 0) {
    // Rounds to tenths of a millimetre: 215900 becomes 2159, shown as 215.9.
    const LONG tw = (w + 50) / 100, tl = (l + 50) / 100;
    wsprintfW(line, u"%s\t(%d.%01d x %d.%01dmm)", name, static_cast<int>(tw / 10), static_cast<int>(tw % 10),
              static_cast<int>(tl / 10), static_cast<int>(tl % 10));
  } else if (!fine) {
    // A hundredth of an inch is 254 units, and adding 127 rounds to nearest: 215900 gives 850,
    // shown as 8.50.
    const LONG hw = (w + 127) / 254, hl = (l + 127) / 254;
    wsprintfW(line, u"%s\t(%d.%02d x %d.%02dinch)", name, static_cast<int>(hw / 100), static_cast<int>(hw % 100),
              static_cast<int>(hl / 100), static_cast<int>(hl % 100));
  } else {
    // Scaling by ten before dividing keeps the third decimal: 215900 gives 8500, shown as 8.500.
    const LONG hw = (w * 10 + 127) / 254, hl = (l * 10 + 127) / 254;
    wsprintfW(line, u"%s\t(%d.%03d x %d.%03dinch)", name, static_cast<int>(hw / 1000), static_cast<int>(hw % 1000),
              static_cast<int>(hl / 1000), static_cast<int>(hl % 1000));
  }
  lstrcpynW(text, line, capacity);
}

// User papers go in first, then device papers, each in list order. SaveCustomPaperList relies on
// this layout to pick rows by index. When the block is full the remaining rows are dropped, device
// papers before user ones.
void BuildCustomPaperBlock(const std::vector<CustomPaperEntry>& rows, CustomPaperData* block) {
  std::memset(block, 0, sizeof *block);
  int n = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (const CustomPaperEntry& row : rows) {
      const bool user = IsUserCustomPaper(row) != FALSE;
      if ((pass == 0) != user || n >= CUSTOM_PAPER_ENTRIES) continue;
      block->entries[n++] = row;
      (user ? block->userCount : block->deviceCount)++;
    }
}

// FALSE means the block was not written; form calls do not affect the result.
BOOL SaveCustomPaperList(HANDLE printer, const CustomPaperData& atOpen, const CustomPaperData& block,
                         const CustomPaperSave& how) {
  // The list first: the forms follow only a list that was stored.
  if (!WriteCustomPaperData(printer, &block)) return FALSE;
  if (how.hfImageMode) return TRUE;
  const DWORD openUsers = CustomPaperUserCount(&atOpen);
  const DWORD openAll = how.variantB ? openUsers + CustomPaperDeviceCount(&atOpen) : openUsers;
  // Old forms go before new ones are added, so renamed or removed papers leave none behind and a
  // kept name is free to be registered with its new size.
  for (DWORD i = 0; i < openAll; ++i) DeleteFormOf(printer, atOpen.entries[i]);
  const DWORD users = CustomPaperUserCount(&block);
  const DWORD all = users + CustomPaperDeviceCount(&block);
  // Device papers in the new block may be absent from the old one, so their forms are cleared here
  // too before being added again.
  if (how.variantB)
    for (DWORD i = users; i < all; ++i) DeleteFormOf(printer, block.entries[i]);
  for (DWORD i = 0; i < (how.variantB ? all : users); ++i) AddFormOf(printer, block.entries[i], how);
  return TRUE;
}
