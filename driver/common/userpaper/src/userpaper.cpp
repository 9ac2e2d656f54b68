// The user paper source: user papers from the spooler's forms or from "CustomPaperData", their
// sizes by id, and the conversion helpers of narrow display names.
#include "userpaper.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "privatedevmode.h"
#include "ptfeaturemodel.h"
#include "winnls.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// CollectFormUserPapers copies two bytes from this offset of the raw "DevOption" value, so it must
// follow the layout of DevOption.
constexpr size_t kDevOptionFormsWordAt = offsetof(DevOption, nUseServerForm);

// micrometres -> whole tenths of a millimetre, as hundredths (0 for values below 1).
LONG MicronsToHundredths(LONG v) { return v < 1 ? 0 : (v / 100) * 10; }

bool InRange(LONG v, LONG lo, LONG hi) { return v >= lo && v <= hi; }

}  // namespace

// False always comes with an empty string, except when an argument is null or size is 0, where the
// buffer is not touched.
bool WideToCodePage(char* buffer, const WCHAR* wide, size_t size, UINT codePage) {
  if (!buffer || !wide || size == 0) return false;
  buffer[0] = 0;
  // Length -1 converts the terminator too, so a text that does not fit together with its
  // terminator fails instead of being cut short.
  const int n = WideCharToMultiByte(codePage, 0, wide, -1, buffer, int(size), nullptr, nullptr);
  if (n <= 0) {
    buffer[0] = 0;
    return false;
  }
  buffer[size - 1] = 0;
  return true;
}

bool WideToAnsi(char* buffer, const WCHAR* wide, size_t size) { return WideToCodePage(buffer, wide, size, CP_ACP); }

// Pads to at least four digits and never cuts: 7 gives "UserPaper0007", 12345 gives
// "UserPaper12345".
std::string UserPaperOptionName(LONG paperId) {
  char text[32];
  std::snprintf(text, sizeof(text), "UserPaper%04d", int(paperId));
  return text;
}

UserPaperSource::UserPaperSource(HANDLE printer, const WCHAR* keyText, const char* vendor,
                                 const FeatureRecord* record)
    : CPTSettingStore(printer, keyText, vendor), record_(record) {}

// The buffer must hold sizeof(CustomPaperData) bytes, since no size is passed. It is zeroed before
// the read and again on failure, so a short or failed read leaves no stale entries.
HRESULT UserPaperSource::ReadCustomPaperData(BYTE* buffer) {
  if (!buffer) return E_INVALIDARG;
  if (!printer_) return E_FAIL;
  DWORD type = 0, needed = 0;
  std::memset(buffer, 0, sizeof(CustomPaperData));
  const DWORD status = GetPrinterDataW(printer_, const_cast<LPWSTR>(u"CustomPaperData"), &type, buffer,
                                       sizeof(CustomPaperData), &needed);
  if (status != ERROR_SUCCESS) {
    std::memset(buffer, 0, sizeof(CustomPaperData));
    return E_FAIL;
  }
  // Only the whole, written entries the value holds count.
  auto* record = reinterpret_cast<CustomPaperData*>(buffer);
  KeepWrittenCustomPapers(record, needed < sizeof(CustomPaperData) ? needed : sizeof(CustomPaperData));
  // Names are later read up to their terminator by wcscmp and WideToAnsi, so one is forced here
  // whatever the stored value holds.
  for (CustomPaperEntry& e : record->entries) e.name[67] = 0;
  return S_OK;
}

HRESULT UserPaperSource::SetPdlName(const char* name) {
  if (!name) return E_INVALIDARG;
  pdl_ = name;
  hasPdl_ = true;
  return S_OK;
}

// Until SetPdlName is called the spooler's forms are used. The comparison is exact, so any other
// name, even an empty one, selects "CustomPaperData".
bool UserPaperSource::UsesSpoolerForms() const { return !hasPdl_ || pdl_ == "PS" || pdl_ == "XPS"; }

// Searches user and device entries alike and reads the printer's value afresh on each call. A
// failed read counts as no match.
bool UserPaperSource::IsCustomPaperName(const WCHAR* name) {
  if (!name) return false;
  std::unique_ptr<CustomPaperData> record(new (std::nothrow) CustomPaperData);
  if (!record || FAILED(ReadCustomPaperData(reinterpret_cast<BYTE*>(record.get())))) return false;
  const int used = record->userCount + record->deviceCount;
  for (int i = 0; i < used; ++i)
    if (wcscmp(record->entries[i].name, name) == 0) return true;
  return false;
}

// On success the pName pointers of the forms point into the buffer, so it must outlive their use.
// Every false return leaves the count at 0.
bool UserPaperSource::EnumerateForms(std::vector<BYTE>* buffer, DWORD* count) const {
  *count = 0;
  if (!printer_) return false;
  DWORD needed = 0, returned = 0;
  // This call only asks for the size; its failure is expected, and needed alone is checked.
  EnumFormsW(printer_, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return false;
  try {
    buffer->assign(needed, 0);
  } catch (const std::exception&) {
    return false;
  }
  if (!EnumFormsW(printer_, 1, buffer->data(), needed, &needed, &returned)) return false;
  *count = returned;
  return returned > 0;
}

HRESULT UserPaperSource::GetUserPaperSize(LONG paperId, LONG out[4], LONG mode, LONG resolution) {
  if (!out) return E_INVALIDARG;
  LONG width = 0, length = 0;
  bool found = false;
  if (UsesSpoolerForms()) {
    std::vector<BYTE> forms;
    DWORD count = 0;
    // Undoes the id built in CollectFormUserPapers: the fifth form has 5 with kCustomPaperBit set
    // and gives index 4. The id is a position in the enumeration, so it names the same form only
    // while the order of forms is unchanged.
    const LONG index = (paperId & ~kCustomPaperBit) - 1;
    if (EnumerateForms(&forms, &count) && index >= 0 && DWORD(index) < count) {
      const auto* info = reinterpret_cast<const FORM_INFO_1W*>(forms.data());
      width = info[index].Size.cx;
      length = info[index].Size.cy;
      found = true;
    }
  } else {
    std::unique_ptr<CustomPaperData> record(new (std::nothrow) CustomPaperData);
    if (!record || FAILED(ReadCustomPaperData(reinterpret_cast<BYTE*>(record.get())))) return E_FAIL;
    // Only user entries are searched, and the first one with the id wins.
    for (int i = 0; i < record->userCount; ++i)
      if (record->entries[i].paperId == paperId) {
        width = record->entries[i].width;
        length = record->entries[i].length;
        found = true;
        break;
      }
  }
  if (!found) return E_FAIL;
  // Mode 1 halves the length and turns the sheet: 297000 x 420000 becomes 210000 x 297000. Mode 2
  // halves both sides; other modes keep the size.
  if (mode == 1) {
    const LONG w = length / 2;
    length = width;
    width = w;
  } else if (mode == 2) {
    width /= 2;
    length /= 2;
  }
  // For example, 215950 micrometres give 21590. The dots below are computed from these rounded
  // values, not from the micrometres.
  out[0] = MicronsToHundredths(width);
  out[1] = MicronsToHundredths(length);
  out[2] = HundredthsToDots(out[0], resolution);
  out[3] = HundredthsToDots(out[1], resolution);
  return S_OK;
}

HRESULT UserPaperSource::CollectUserPapers(UserPaperList* list, bool half) {
  if (!list) return E_FAIL;
  if (UsesSpoolerForms()) return CollectFormUserPapers(list, half);
  std::unique_ptr<CustomPaperData> record(new (std::nothrow) CustomPaperData);
  if (!record) return E_FAIL;
  HRESULT hr = ReadCustomPaperData(reinterpret_cast<BYTE*>(record.get()));
  if (FAILED(hr)) return hr;
  // Without user entries the call succeeds and the caller's list keeps its old content.
  if (record->userCount <= 0) return S_OK;
  list->clear();
  for (int i = 0; i < record->userCount; ++i) {
    const CustomPaperEntry& e = record->entries[i];
    UserPaperEntry u;
    u.paperId = e.paperId;
    u.optionName = UserPaperOptionName(u.paperId);
    u.width = e.width;
    u.length = e.length;
    // Half papers get the turned size of mode 1 in GetUserPaperSize, and their display name stays
    // empty.
    if (half) {
      u.width = e.length / 2;
      u.length = e.width;
    } else {
      u.displayName = WideToAnsi(e.name);
    }
    list->push_back(std::move(u));
  }
  return S_OK;
}

HRESULT UserPaperSource::CollectFormUserPapers(UserPaperList* list, bool half) {
  std::vector<TicketModelPaper> papers;
  TicketPaperRanges ranges;
  if (!list || !printer_ || FAILED(GetTicketModelPapers(record_, &papers)) ||
      FAILED(GetTicketPaperRanges(record_, &ranges)))
    return E_INVALIDARG;
  std::vector<BYTE> forms;
  DWORD count = 0;
  if (!EnumerateForms(&forms, &count)) return S_OK;
  const auto* info = reinterpret_cast<const FORM_INFO_1W*>(forms.data());

  BYTE devOption[kDevOptionSize] = {};
  DWORD type = 0, needed = 0;
  // Stays 0 when "DevOption" cannot be read, which keeps the stricter filter below in force.
  WORD allForms = 0;
  if (GetPrinterDataW(printer_, const_cast<LPWSTR>(u"DevOption"), &type, devOption, sizeof(devOption), &needed) ==
      ERROR_SUCCESS)
    std::memcpy(&allForms, devOption + kDevOptionFormsWordAt, 2);

  UserPaperList offered;
  for (DWORD i = 0; i < count; ++i) {
    const FORM_INFO_1W& f = info[i];
    if (!f.pName) continue;
    const LONG w = f.Size.cx, l = f.Size.cy;
    // The model's limits are in tenths of a millimetre and form sizes in micrometres, hence the
    // factor 100: 2100 stands for 210000.
    bool candidate = InRange(w, ranges.userMinWidth * 100, ranges.userMaxWidth * 100) &&
                     InRange(l, ranges.userMinLength * 100, ranges.userMaxLength * 100);
    bool namedLikeModel = false;
    for (const TicketModelPaper& p : papers) {
      // A size equal to a model paper's qualifies even outside the ranges, but a form sharing a
      // model paper's name is dropped whatever its size.
      if (p.width * 100 == w && p.length * 100 == l) candidate = true;
      if (p.name == f.pName) namedLikeModel = true;
    }
    if (ranges.longLengthOn && InRange(w, ranges.longMinWidth * 100, ranges.longMaxWidth * 100) &&
        InRange(l, ranges.longMinLength * 100, ranges.longMaxLength * 100))
      candidate = true;
    if (ranges.largeOn && InRange(w, ranges.largeMinWidth * 100, ranges.largeMaxWidth * 100) &&
        InRange(l, ranges.largeMinLength * 100, ranges.largeMaxLength * 100))
      candidate = true;
    if (!candidate || namedLikeModel) continue;
    // With the word at 0, only user-defined forms whose name is also in "CustomPaperData" pass.
    if (allForms == 0 && !(f.Flags == FORM_USER && IsCustomPaperName(f.pName))) continue;
    UserPaperEntry u;
    // Numbered by position among all forms, not among those offered, because GetUserPaperSize
    // indexes the full enumeration.
    u.paperId = LONG(i + 1) | kCustomPaperBit;
    u.optionName = UserPaperOptionName(u.paperId);
    u.width = w;
    u.length = l;
    if (half) {
      u.width = l / 2;
      u.length = w;
    } else {
      u.displayName = WideToAnsi(f.pName);
    }
    offered.push_back(std::move(u));
  }
  // When no form qualifies, the caller's list is left as it was.
  if (!offered.empty()) *list = std::move(offered);
  return S_OK;
}
