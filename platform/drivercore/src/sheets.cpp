// The driver core's property sheets: the plug-in's sheet entry point is called with the
// PROPSHEETUI_INFO reasons; through the sheet function it adds and inserts its pages, names the
// start page and sets its result; the core then runs one property sheet of those pages over a
// working copy of the DEVMODE, which OK hands back and Cancel drops.
#include "qxvsheets.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compstui.h"
#include "coreitems.h"
#include "winbase.h"

namespace {

// An entry of the sheet's tree: a page, or a group whose members follow it in the order. Only
// pages are shown; a group is the place where its members stand and goes with them.
struct Page {
  std::vector<BYTE> bytes;  // the page as the plug-in gave it, with its own data after it
  std::u16string title;     // the page's own copy of its title
  PROPSHEETPAGEW* Psp() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
  HPROPSHEETPAGE made = nullptr;  // a page the plug-in created itself
  bool group = false;
  Page* parent = nullptr;  // the group the entry stands in
  bool Shown() const { return !group; }
};

struct SheetHost {
  std::vector<std::unique_ptr<Page>> pages;  // pages and groups in sheet order
  size_t start = 0;
  bool resultSet = false;
  LRESULT pluginResult = 0;
};

// Entry handles are the addresses of their records.
Page* PageOf(SheetHost* s, HANDLE h) {
  for (auto& p : s->pages)
    if ((HANDLE)p.get() == h) return p.get();
  return nullptr;
}

size_t IndexOf(SheetHost* s, HANDLE h) {
  for (size_t i = 0; i < s->pages.size(); ++i)
    if ((HANDLE)s->pages[i].get() == h) return i;
  return s->pages.size();
}

bool Within(const Page* p, const Page* group) {
  for (const Page* at = p->parent; at; at = at->parent)
    if (at == group) return true;
  return false;
}

// One past the last entry of `at` and its members.
size_t EndOf(SheetHost* s, size_t at) {
  size_t end = at + 1;
  while (end < s->pages.size() && Within(s->pages[end].get(), s->pages[at].get())) ++end;
  return end;
}

HANDLE AddEntry(SheetHost* s, std::unique_ptr<Page> p, size_t at, Page* parent) {
  p->parent = parent;
  HANDLE h = (HANDLE)p.get();
  s->pages.insert(s->pages.begin() + (ptrdiff_t)std::min(at, s->pages.size()), std::move(p));
  return h;
}

HANDLE AddPage(SheetHost* s, const PROPSHEETPAGEW* psp, HPROPSHEETPAGE made, size_t at, Page* parent) {
  if (!psp && !made) return nullptr;
  auto p = std::make_unique<Page>();
  if (psp) {
    if (psp->dwSize < PROPSHEETPAGEW_V1_SIZE || psp->dwSize > 0x10000) return nullptr;
    // Copied whole (a short page is zero-filled to the full structure).
    p->bytes.assign(std::max<size_t>(psp->dwSize, sizeof(PROPSHEETPAGEW)), 0);
    std::memcpy(p->bytes.data(), psp, psp->dwSize);
    if ((psp->dwFlags & PSP_USETITLE) && psp->pszTitle && !IS_INTRESOURCE(psp->pszTitle)) {
      p->title = psp->pszTitle;
      p->Psp()->pszTitle = p->title.c_str();
    }
  }
  p->made = made;
  return AddEntry(s, std::move(p), at, parent);
}

// Where an insertion goes: relative to an entry (before, after), into a group (first or last
// member, or at a member's index), or, with the sheet itself or no handle, into the top level.
bool Place(SheetHost* s, HANDLE where, const INSERTPSUIPAGE_INFO* info, size_t* at, Page** parent) {
  Page* ref = PageOf(s, where);
  size_t i = IndexOf(s, where);
  Page* group = ref && ref->group ? ref : nullptr;
  if (ref && !group && info->Mode != INSPSUIPAGE_MODE_BEFORE && info->Mode != INSPSUIPAGE_MODE_AFTER) return false;
  switch (info->Mode) {
    case INSPSUIPAGE_MODE_BEFORE:
      if (!ref) return false;
      *at = i;
      *parent = ref->parent;
      return true;
    case INSPSUIPAGE_MODE_AFTER:
      if (!ref) return false;
      *at = EndOf(s, i);
      *parent = ref->parent;
      return true;
    case INSPSUIPAGE_MODE_FIRST_CHILD:
      *at = group ? i + 1 : 0;
      *parent = group;
      return true;
    case INSPSUIPAGE_MODE_LAST_CHILD:
      *at = group ? EndOf(s, i) : s->pages.size();
      *parent = group;
      return true;
    case INSPSUIPAGE_MODE_INDEX: {
      // Before the member of that index (counting the group's own members only), else last.
      size_t n = 0, from = group ? i + 1 : 0, end = group ? EndOf(s, i) : s->pages.size();
      *at = end;
      for (size_t k = from; k < end; ++k)
        if (s->pages[k]->parent == group && n++ == (size_t)info->dwData3) {
          *at = k;
          break;
        }
      *parent = group;
      return true;
    }
  }
  return false;
}

LONG_PTR Insert(SheetHost* s, HANDLE where, const INSERTPSUIPAGE_INFO* info) {
  if (!info || info->cbSize < sizeof(INSERTPSUIPAGE_INFO)) return 0;
  size_t at = 0;
  Page* parent = nullptr;
  if (!Place(s, where, info, &at, &parent)) return 0;
  switch (info->Type) {
    case PSUIPAGEINSERT_GROUP_PARENT: {
      auto g = std::make_unique<Page>();
      g->group = true;
      return (LONG_PTR)AddEntry(s, std::move(g), at, parent);
    }
    case PSUIPAGEINSERT_PROPSHEETPAGE:
      return (LONG_PTR)AddPage(s, reinterpret_cast<const PROPSHEETPAGEW*>(info->dwData1), nullptr, at, parent);
    case PSUIPAGEINSERT_HPROPSHEETPAGE:
      return (LONG_PTR)AddPage(s, nullptr, reinterpret_cast<HPROPSHEETPAGE>(info->dwData1), at, parent);
  }
  return 0;
}

size_t ShownCount(SheetHost* s, size_t upTo) {
  size_t n = 0;
  for (size_t i = 0; i < upTo && i < s->pages.size(); ++i) n += s->pages[i]->Shown();
  return n;
}

// The sheets being built; the sheet function is handed one of them or one of their groups.
std::mutex& HostsLock() {
  static std::mutex m;
  return m;
}
std::vector<SheetHost*>& Hosts() {
  static std::vector<SheetHost*> hosts;
  return hosts;
}

struct HostEntry {
  HostEntry(SheetHost* s) : host(s) {
    std::lock_guard<std::mutex> lock(HostsLock());
    Hosts().push_back(s);
  }
  ~HostEntry() {
    std::lock_guard<std::mutex> lock(HostsLock());
    Hosts().erase(std::find(Hosts().begin(), Hosts().end(), host));
  }
  SheetHost* host;
};

// The sheet a handle names and, for a group's handle, the group: what is added through a
// group's handle becomes its last member.
SheetHost* Resolve(HANDLE sheet, Page** group) {
  *group = nullptr;
  std::lock_guard<std::mutex> lock(HostsLock());
  for (SheetHost* s : Hosts())
    if ((HANDLE)s == sheet) return s;
  for (SheetHost* s : Hosts())
    if (Page* p = PageOf(s, sheet); p && p->group) {
      *group = p;
      return s;
    }
  return nullptr;
}

LONG_PTR CALLBACK SheetFunction(HANDLE sheet, UINT function, LPARAM a, LPARAM b) {
  Page* group = nullptr;
  SheetHost* s = Resolve(sheet, &group);
  if (!s) return 0;
  const size_t end = group ? EndOf(s, IndexOf(s, (HANDLE)group)) : s->pages.size();
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
      return (LONG_PTR)AddPage(s, reinterpret_cast<const PROPSHEETPAGEW*>(b), nullptr, end, group);
    case CPSFUNC_ADD_HPROPSHEETPAGE:
      return (LONG_PTR)AddPage(s, nullptr, reinterpret_cast<HPROPSHEETPAGE>(b), end, group);
    case CPSFUNC_INSERT_PSUIPAGEW:
      return Insert(s, (HANDLE)a, reinterpret_cast<const INSERTPSUIPAGE_INFO*>(b));
    case CPSFUNC_DELETE_HCOMPROPSHEET: {
      size_t i = IndexOf(s, (HANDLE)b);
      if (i == s->pages.size()) return 0;
      // A group goes with its members.
      s->pages.erase(s->pages.begin() + (ptrdiff_t)i, s->pages.begin() + (ptrdiff_t)EndOf(s, i));
      return 1;
    }
    case CPSFUNC_SET_HSTARTPAGE: {
      // A group starts on its first page.
      size_t i = IndexOf(s, (HANDLE)a);
      if (i == s->pages.size()) return 0;
      size_t end = EndOf(s, i);
      while (i < end && !s->pages[i]->Shown()) ++i;
      if (i == end) return 0;
      s->start = ShownCount(s, i);
      return 1;
    }
    case CPSFUNC_GET_PAGECOUNT:
      return (LONG_PTR)ShownCount(s, s->pages.size());
    case CPSFUNC_SET_RESULT:
      s->resultSet = true;
      s->pluginResult = (LRESULT)b;
      return 1;
  }
  return 0;
}

// The printer's resolutions as its plug-in answers DeviceCapabilities (DC_ENUMRESOLUTIONS, 13:
// pairs of 32-bit dots per inch), in the plug-in's order; empty when it answers none. A plug-in
// asked without a buffer answers the core's own count, so it is asked once with room for far
// more resolutions than a printer has.
std::vector<CoreOptItems::Resolution> PrinterResolutions(QxvDriverCore* core, LPCWSTR printerName, PDEVMODEW publicDM,
                                                          PVOID pluginDM) {
  constexpr WORD kEnumResolutions = 13;
  constexpr DWORD kRoom = 4096;
  std::vector<CoreOptItems::Resolution> list;
  if (!core || !core->UI() || !publicDM) return list;
  std::u16string device = printerName ? printerName : u"";
  std::vector<LONG> pairs(2 * (size_t)kRoom, 0);
  DWORD written = 0;
  if (FAILED(core->UI()->DeviceCapabilities(nullptr, core->Printer(), device.data(), kEnumResolutions, pairs.data(),
                                            publicDM, pluginDM, 0, &written)) ||
      written == (DWORD)-1)
    return list;
  for (DWORD i = 0; i < written && i < kRoom; ++i) list.push_back({pairs[2 * i], pairs[2 * i + 1]});
  return list;
}

}  // namespace

LONG QxvRunPropertySheets(QxvDriverCore* core, bool document, HWND parent, LPCWSTR printerName,
                          std::vector<BYTE>* devMode, bool permission) {
  SheetHost host;
  HostEntry known(&host);
  std::vector<BYTE> work = devMode ? *devMode : std::vector<BYTE>();
  PDEVMODEW publicDM = work.size() >= sizeof(DEVMODEW) ? reinterpret_cast<PDEVMODEW>(work.data()) : nullptr;
  PVOID pluginDM = publicDM ? QxvDriverCore::PluginBlock(publicDM, work.size()) : nullptr;
  // The core's items; their address is the user-interface object the plug-in hands back to
  // the core's helper calls.
  CoreOptItems items(document ? publicDM : nullptr, work.size(),
                     document ? PrinterResolutions(core, printerName, publicDM, pluginDM)
                              : std::vector<CoreOptItems::Resolution>());
  // The sheet's flags are those of its property header: a document sheet's DocumentProperties
  // mode (DM_NOPERMISSION when it may not be changed), a printer sheet's DPS_NOPERMISSION.
  const DWORD documentMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT | (permission ? 0 : DM_NOPERMISSION);
  const DWORD sheetFlags = document ? documentMode : (permission ? 0 : DPS_NOPERMISSION);
  // The sheet's heap: what the plug-in allocates from it lives as long as the sheet.
  struct SheetHeap {
    HANDLE handle = HeapCreate(0, 0, 0);
    ~SheetHeap() { HeapDestroy(handle); }
  } heap;

  // The common UI: the plug-in sees the core's items, asks for room for its own in a first
  // call and fills them in a second, and may name a callback for the sheet's events.
  OEMCUIPPARAM common{};
  common.cbSize = sizeof common;
  common.poemuiobj = &items;
  common.hPrinter = core->Printer();
  common.pPrinterName = const_cast<PWSTR>(printerName);
  common.hOEMHeap = heap.handle;
  common.pPublicDM = publicDM;
  common.pOEMDM = pluginDM;
  common.dwFlags = sheetFlags;
  common.pDrvOptItems = items.Items();
  common.cDrvOptItems = items.Count();
  const DWORD commonMode = document ? OEMCUIP_DOCPROP : OEMCUIP_PRNPROP;
  std::vector<OPTITEM> pluginItems;
  if (SUCCEEDED(core->UI()->CommonUIProp(commonMode, &common)) && common.cOEMOptItems > 0 &&
      common.cOEMOptItems <= 0x10000) {
    pluginItems.assign(common.cOEMOptItems, OPTITEM{});
    for (OPTITEM& item : pluginItems) item.cbSize = sizeof item;
    common.pOEMOptItems = pluginItems.data();
    if (FAILED(core->UI()->CommonUIProp(commonMode, &common))) {
      common.pOEMOptItems = nullptr;
      common.cOEMOptItems = 0;
      common.OEMCUIPCallback = nullptr;
    }
  } else {
    common.cOEMOptItems = 0;
  }

  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  param.poemuiobj = &items;
  param.hPrinter = core->Printer();
  param.pPrinterName = const_cast<PWSTR>(printerName);
  param.hOEMHeap = heap.handle;
  param.pPublicDM = publicDM;
  param.pOEMDM = pluginDM;
  param.dwFlags = sheetFlags;
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = 0x0100;
  info.hComPropSheet = &host;
  info.pfnComPropSheet = SheetFunction;
  info.lParamInit = (LPARAM)&param;
  auto call = [&](WORD reason, LPARAM lp) {
    info.Reason = reason;
    return document ? core->UI()->DocumentPropertySheets(&info, lp) : core->UI()->DevicePropertySheets(&info, lp);
  };
  // The document sheet's INIT carries the request as DocumentPropertiesW was asked it.
  DOCUMENTPROPERTYHEADER request{};
  request.cbSize = sizeof request;
  request.hPrinter = core->Printer();
  request.pszPrinterName = const_cast<PWSTR>(printerName);
  request.pdmIn = publicDM;
  request.pdmOut = publicDM;
  request.cbOut = (DWORD)work.size();
  request.fMode = documentMode;
  const LPARAM initParam = document ? (LPARAM)&request : (LPARAM)&param;
  if (FAILED(call(PROPSHEETUI_REASON_INIT, initParam)) || ShownCount(&host, host.pages.size()) == 0) {
    call(PROPSHEETUI_REASON_DESTROY, 0);
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  header.hWndParent = parent;
  call(PROPSHEETUI_REASON_GET_INFO_HEADER, (LPARAM)&header);
  std::u16string caption = header.pTitle ? std::u16string(header.pTitle)
                                         : std::u16string(printerName ? printerName : u"") +
                                               (document ? u" Printing Preferences" : u" Properties");
  std::vector<HPROPSHEETPAGE> handles;
  for (auto& p : host.pages)
    if (p->Shown()) handles.push_back(p->made ? p->made : CreatePropertySheetPageW(p->Psp()));
  PROPSHEETHEADERW sheet{};
  sheet.dwSize = sizeof sheet;
  sheet.dwFlags = PSH_NOCONTEXTHELP;
  sheet.hwndParent = parent;
  sheet.pszCaption = caption.c_str();
  sheet.nPages = (UINT)handles.size();
  sheet.nStartPage = (UINT)std::min(host.start, handles.size() - 1);
  sheet.phpage = handles.data();
  INT_PTR shown = PropertySheetW(&sheet);
  LONG answer = shown > 0 ? IDOK : IDCANCEL;
  if (answer == IDOK && common.OEMCUIPCallback) {
    // The plug-in's last word on its items and the core's before they are written.
    CPSUICBPARAM event{};
    event.cbSize = sizeof event;
    event.Reason = CPSUICB_REASON_APPLYNOW;
    event.pOptItem = common.pOEMOptItems;
    event.cOptItem = (WORD)common.cOEMOptItems;
    common.OEMCUIPCallback(&event, &common);
  }
  SETRESULT_INFO result{};
  result.cbSize = sizeof result;
  result.hSetResult = &host;
  result.Result = answer == IDOK ? CPSUI_OK : CPSUI_CANCEL;
  call(PROPSHEETUI_REASON_SET_RESULT, (LPARAM)&result);
  call(PROPSHEETUI_REASON_DESTROY, 0);
  if (shown < 0) {
    SetLastError(ERROR_CANCELLED);
    return -1;
  }
  // Without permission nothing the pages did is kept.
  if (answer == IDOK && permission && devMode) {
    items.WriteChanged();
    devMode->swap(work);
  }
  return answer;
}
