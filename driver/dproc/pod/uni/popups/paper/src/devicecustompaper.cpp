// The dialog that turns the device's custom-size paper profiles into device papers of the
// sheet's custom paper list (template 3002).
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "commctrl.h"
#include "custompaperdata.h"
#include "devicelistdialogs.h"
#include "devicelistview.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlglaunch.h"
#include "messageboxes.h"
#include "optiondisplay.h"
#include "optionlookup.h"
#include "ownerdraw.h"
#include "paperprofiles.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "winformat.h"
#include "winspool.h"
#include "winuser.h"
#include "wstr.h"

namespace {

constexpr int kListId = 3008;
constexpr int kRefreshId = 3146;
constexpr int kHintTextId = 1016;
constexpr int kColumns = 8;
constexpr int kMaxWidth = 800;
constexpr int kNameChars = 31;         // a device paper's name in the list
constexpr int kMaxDevicePapers = 500;
constexpr int kMaxUserPapers = 9;
constexpr WORD kFirstDeviceId = 521;
// The list counts ids 521 to 1021 as device papers and any other id as a user paper, so a new
// device paper takes no id above 1021.
constexpr WORD kLastDeviceId = 1021;
constexpr int kAskCaption = 8;
constexpr int kAskListedText = 449;
constexpr int kAskFormText = 450;

const DWORD kHelp[] = {0, 0};

CustomPaperData* SheetList(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  // The sheet holds the list under another type, so the cast works only while both sizes agree; a
  // changed struct stops the build here. The result points into the sheet's own state, so a write
  // through it takes effect at once.
  static_assert(sizeof(CustomPaperData) == sizeof(SheetUiState::customPaperData), "the sheet's copy");
  return ui ? reinterpret_cast<CustomPaperData*>(ui->customPaperData) : nullptr;
}

// "[number] name", cut to 31 characters.
void CustomName(const PPFValue& p, LPWSTR out) {
  WCHAR name[65];
  lstrcpynW(name, p.szPPFName, 65);
  // The number comes first, so the cut falls on the name: with index 12, "[12] " takes 5 of the 31
  // characters and leaves 26. BracketNumber reads the number back when Rebuild sorts.
  WCHAR text[96];
  StringCchPrintfW(text, 96, u"[%d] %s", p.nPPFIndex, name);
  lstrcpynW(out, text, kNameChars + 1);
}

// Stored counts pass through here before they serve as loop bounds or indexes: -3 becomes 0, and
// 600 with a limit of 500 becomes 500.
int Counted(SHORT n, int most) { return n < 0 ? 0 : (n > most ? most : n); }

// The index of the entry of that name, user papers first; -1 when none has it.
int FindByName(const CustomPaperData& list, LPCWSTR name) {
  // Device papers lie directly behind the user papers in one array, so a result below the user
  // count means a user paper; Register tells the two kinds apart that way. The comparison is
  // exact, case included.
  const int users = Counted(list.userCount, kMaxUserPapers), devices = Counted(list.deviceCount, kMaxDevicePapers);
  for (int i = 0; i < users + devices && i < CUSTOM_PAPER_ENTRIES; ++i) {
    WCHAR own[69];
    lstrcpynW(own, list.entries[i].name, 69);
    if (wcscmp(own, name) == 0) return i;
  }
  return -1;
}

// The first call passes no buffer and only fetches the size in bytes. A printer without forms and
// a failed call both give false, which Register takes as no clash, so it asks nothing.
bool HasSpoolerForm(HANDLE printer, LPCWSTR name) {
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) return false;
  // The records stand at the start of the buffer and their name pointers lead into the same
  // buffer, so the names can be read only while it lives.
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (forms[i].pName && wcscmp(forms[i].pName, name) == 0) return true;
  return false;
}

// The number in square brackets at the start of a name, or -1 without one.
long BracketNumber(const WCHAR* name) {
  if (name[0] != u'[') return -1;
  long n = 0;
  int i = 1;
  // "[12] A4" gives 12, while "12 A4", "[] A4" and an unclosed "[12" give -1.
  for (; name[i] >= u'0' && name[i] <= u'9' && i < 12; ++i) n = n * 10 + (name[i] - u'0');
  return (i > 1 && name[i] == u']') ? n : -1;
}

// The first id from 521 that no device paper uses; 0 when every id up to 1021 is taken.
WORD FreeDeviceId(const CustomPaperData& list, int users, int devices) {
  // The range holds 501 ids and a list has at most 500 device papers, so even a full list leaves
  // one free. User papers are not looked at, since the scan starts behind them.
  for (WORD id = kFirstDeviceId; id <= kLastDeviceId; ++id) {
    bool used = false;
    for (int i = users; i < users + devices && !used; ++i) used = list.entries[i].paperId == id;
    if (!used) return id;
  }
  return 0;
}

// User papers with an id stay in their order; device papers with an id follow, in ascending
// order of their bracketed numbers (those without a number last, in list order).
void Rebuild(const CustomPaperData& from, CustomPaperData* to) {
  // An id of 0 marks an entry as deleted; this is where such entries disappear and the gaps close.
  // The survivors are copied out before the target is cleared.
  std::vector<CustomPaperEntry> users, devices;
  const int u = Counted(from.userCount, kMaxUserPapers), d = Counted(from.deviceCount, kMaxDevicePapers);
  for (int i = 0; i < u; ++i)
    if (from.entries[i].paperId) users.push_back(from.entries[i]);
  for (int i = u; i < u + d && i < CUSTOM_PAPER_ENTRIES; ++i)
    if (from.entries[i].paperId) devices.push_back(from.entries[i]);
  // A name without a number sorts as LONG_MAX: "[10] B", "Plain", "[2] A" becomes "[2] A", "[10]
  // B", "Plain". The stable sort keeps equal keys in list order.
  std::stable_sort(devices.begin(), devices.end(), [](const CustomPaperEntry& a, const CustomPaperEntry& b) {
    const long x = BracketNumber(a.name), y = BracketNumber(b.name);
    return (x < 0 ? LONG_MAX : x) < (y < 0 ? LONG_MAX : y);
  });
  std::memset(to, 0, sizeof *to);
  // The counts come from the survivors, not from the source, because readers find the first device
  // paper by the user count.
  to->userCount = static_cast<SHORT>(users.size());
  to->deviceCount = static_cast<SHORT>(devices.size());
  size_t at = 0;
  for (const auto& e : users) to->entries[at++] = e;
  for (const auto& e : devices) to->entries[at++] = e;
}

// Width is compared with width and length with length, so the same sheet turned by 90 degrees
// counts as another size.
bool SameSize(const CustomPaperEntry& e, const PPFValue& p) {
  return e.width == p.szPPFPaperSize_cx && e.length == p.szPPFPaperSize_cy;
}

// Each selected row is counted as a new paper, even one that would only update an entry. With 498
// device papers two rows may be selected (500); with 499 the same two disable OK.
void UpdateOk(HWND dialog, const PageContext* context) {
  HWND list = GetDlgItem(dialog, kListId);
  const int selected = static_cast<int>(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0));
  const CustomPaperData* papers = SheetList(context);
  const int devices = papers ? Counted(papers->deviceCount, kMaxDevicePapers) : 0;
  EnableWindow(GetDlgItem(dialog, IDOK), selected >= 1 && selected + devices <= kMaxDevicePapers);
}

// Lists the custom-size profiles and preselects those that the sheet's list lacks or holds in
// another size. Columns are measured first, then the dialog is widened, then the columns are
// inserted with the measured widths, and only then do rows go in.
void Fill(HWND dialog, PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  HWND list = GetDlgItem(dialog, kListId);
  const CustomPaperData* papers = SheetList(context);
  if (!ui || !list || !papers) return;
  if (HWND refresh = GetDlgItem(dialog, kRefreshId)) ShowWindow(refresh, SW_HIDE);
  // The shared template's list takes one paper; this dialog registers several at once.
  SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) & ~static_cast<LONG_PTR>(LVS_SINGLESEL));
  std::vector<int> rows;
  // Profiles count from 1 in the table, so the collected values are table indexes, not list rows:
  // if only profiles 2 and 5 are custom sizes, list row 1 stands for index 5.
  const int count = ui->paperProfiles.nCount > kPaperProfileMax ? kPaperProfileMax : ui->paperProfiles.nCount;
  for (int n = 1; n <= count; ++n)
    if (ui->paperProfiles.rows[n].profile.nPPFPaper == kProfileCustomSize) rows.push_back(n);

  DeviceListColumn columns[kColumns] = {};
  // The columns keep pointers into these buffers, so the buffers must last until the columns are
  // inserted.
  WCHAR heading[kColumns][48] = {};
  if (const OptionDisplayTable* t = FindOptionDisplayTable("PaperProFileViewName"))
    for (int c = 0; c < kColumns && c < static_cast<int>(OptionTableRowCount(*t)); ++c) {
      CopyOptionName(OptionTableRow(*t, c), heading[c], 48);
      columns[c] = {heading[c], nullptr, OptionTableRow(*t, c)->value};
    }
  // Caches the texts of one profile, because measuring and filling ask cell by cell. The -1 in
  // shown means that no row has been built yet.
  struct Cells {
    const std::vector<int>* rows;
    const PaperProfileTable* table;
    PaperProfileDisplay d;
    int shown;
  } cells{&rows, &ui->paperProfiles, {}, -1};
  auto cell = [](int r, int c, void* data) -> LPCWSTR {
    auto* x = static_cast<Cells*>(data);
    if (x->shown != r) {
      BuildPaperProfileDisplay(DialogRecord(), x->table->rows[(*x->rows)[r]].profile, &x->d);
      x->shown = r;
    }
    // The returned pointers lead into the cache and hold only until another row is asked for,
    // which is why the fill loop copies each text.
    const LPCWSTR t[kColumns] = {x->d.number, x->d.name, x->d.size, x->d.direction, x->d.type, x->d.weight,
                                 x->d.colour, x->d.hole};
    return t[c];
  };
  const int total = MeasureDeviceListColumns(list, columns, kColumns, static_cast<int>(rows.size()), cell, &cells, FALSE);
  WidenDeviceListDialog(dialog, total, kColumns, kMaxWidth, TRUE);
  PrepareDeviceList(list, columns, kColumns, TRUE);
  for (size_t r = 0; r < rows.size(); ++r) {
    WCHAR copies[kColumns][64];
    LPCWSTR texts[kColumns];
    for (int c = 0; c < kColumns; ++c) {
      lstrcpynW(copies[c], cell(static_cast<int>(r), c, &cells), 64);
      texts[c] = copies[c];
    }
    const DevicePaperProfile& row = ui->paperProfiles.rows[rows[r]];
    // The item carries a pointer to the profile in the sheet's table, and Register reads it on OK;
    // the table must not be reloaded while these items are in use.
    AddDeviceListItem(list, texts, kColumns, reinterpret_cast<LPARAM>(&row));
    WCHAR name[kNameChars + 1];
    CustomName(row.profile, name);
    const int at = FindByName(*papers, name);
    // Both name and size must match. A listed paper whose profile now has another size stays
    // selected, and OK then asks before changing it.
    const bool registered = at >= 0 && SameSize(papers->entries[at], row.profile);
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = registered ? 0 : LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, r, reinterpret_cast<LPARAM>(&state));
  }
  // With no rows, or none selected, no selection change would bring the button up to date, so it
  // is set here once.
  UpdateOk(dialog, context);
}

// Adds the selected profiles to a copy of the sheet's list or updates entries there, then writes
// the result back through Rebuild. Answering anything but Yes skips that one paper and goes on
// with the next.
void Register(HWND dialog, PageContext* context) {
  CustomPaperData* sheetList = SheetList(context);
  HWND list = GetDlgItem(dialog, kListId);
  if (!sheetList || !list) return;
  // Working on a copy leaves the sheet's list unchanged while message boxes are open.
  auto work = std::make_unique<CustomPaperData>(*sheetList);
  const FeatureRecord* record = DialogRecord();
  HANDLE printer = GetSheetPrinterHandle(context);
  const int items = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < items; ++i) {
    if (!(SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    const auto* row = reinterpret_cast<const DevicePaperProfile*>(item.lParam);
    if (!row) continue;
    WCHAR name[kNameChars + 1];
    CustomName(row->profile, name);
    // The counts are read again for each row because an earlier row may have added a paper; a
    // second profile with the same name then finds that paper and asks.
    const int users = Counted(work->userCount, kMaxUserPapers);
    int devices = Counted(work->deviceCount, kMaxDevicePapers);
    const int at = FindByName(*work, name);
    bool append = true;
    // A listed name is checked before the spooler's forms, so at most one question comes up per
    // paper.
    if (at >= 0) {
      if (ShowTableMessageBoxStr(dialog, kAskCaption, kAskListedText, 0, MB_YESNO | MB_ICONQUESTION, name, nullptr) !=
          IDYES)
        continue;
      CustomPaperEntry& e = work->entries[at];
      if (at >= users) {
        // A device paper of that name takes the profile's size.
        e.width = e.areaRight = row->profile.szPPFPaperSize_cx;
        e.length = e.areaBottom = row->profile.szPPFPaperSize_cy;
        append = false;
      } else {
        // The entry is only marked, not removed: taking it out now would shift the device papers
        // while users still counts it. Rebuild drops it, and a new device paper is appended below.
        e.paperId = 0;  // the user paper gives way
      }
    } else if (HasSpoolerForm(printer, name) &&
               ShowTableMessageBoxStr(dialog, kAskCaption, kAskFormText, 0, MB_YESNO | MB_ICONQUESTION, name,
                                      nullptr) != IDYES) {
      continue;
    }
    // An updated device paper is finished at this point; a new one needs room under both the
    // device limit and the size of the array.
    if (!append || devices >= kMaxDevicePapers || users + devices >= CUSTOM_PAPER_ENTRIES) continue;
    const WORD id = FreeDeviceId(*work, users, devices);
    if (!id) continue;
    // The slot right behind the last device paper, which keeps the device block unbroken for
    // FreeDeviceId and FindByName.
    CustomPaperEntry& e = work->entries[users + devices];
    std::memset(&e, 0, sizeof e);
    lstrcpynW(e.name, name, kNameChars + 1);
    e.width = row->profile.szPPFPaperSize_cx;
    e.length = row->profile.szPPFPaperSize_cy;
    // The area is stored as edge positions, not as margins, and the record's margins are scaled by
    // 100: a width of 21000 with a right margin of 5 puts the right edge at 20500. Without a
    // record the area is the whole paper.
    e.areaLeft = record ? record->UserPaperMarginLeft * 100 : 0;
    e.areaTop = record ? record->UserPaperMarginTop * 100 : 0;
    e.areaRight = e.width - (record ? record->UserPaperMarginRight * 100 : 0);
    e.areaBottom = e.length - (record ? record->UserPaperMarginBottom * 100 : 0);
    e.paperId = id;
    e.unit = 0;
    work->deviceCount = static_cast<SHORT>(++devices);
  }
  // This runs even when no paper was added, so OK also puts the device papers in order.
  Rebuild(*work, sheetList);
}

// Register has to run before the dialog ends, as it reads the selection from the list control.
// Cancel has no paper list to restore, since only Register writes to it; it reloads just the
// profiles.
BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      Register(dialog, context);
      SavePaperProfileList(context);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      LoadPaperProfileList(context);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

// Fill and Command reach the shared popup procedure through this table; its values are positional,
// so their order must follow the struct.
const PopupDescriptor kDeviceCustomPaper = {
    3002, g_Disp_Dlg_DeviceCustomPaper, kHelp, 8350, nullptr, nullptr, FALSE, nullptr, nullptr, nullptr, 0,
    nullptr, Fill, nullptr, Command, nullptr, nullptr,
};

}  // namespace

// Selection changes and the hint image are handled here; other messages go on to the shared popup
// procedure.
INT_PTR CALLBACK DeviceCustomPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_ITEMCHANGED) {
    // Filling the list sends this notification as well, once for each row it selects. The context
    // pointer is tested because it can be null.
    if (auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER))) UpdateOk(dialog, context);
    return TRUE;
  }
  if (message == WM_DRAWITEM && lParam) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item->CtlID == IDC_HINT_IMAGE) {
      DrawItemCenteredBitmap(nullptr, item);
      return TRUE;
    }
  }
  return RunPopupProcedure(kDeviceCustomPaper, dialog, message, wParam, lParam);
}

namespace {
struct RegisterDeviceCustomPaper {
  // The constructor of the global object below registers the procedure by name during static
  // initialisation, before any dialog can ask for it.
  RegisterDeviceCustomPaper() { RegisterDialogProcedure("DeviceCustomPaperDlgProc", DeviceCustomPaperDlgProc); }
} g_registerDeviceCustomPaper;
}  // namespace
