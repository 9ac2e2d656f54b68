/*
 * Answers questions about the host process, a printer and the screen fonts by asking Windows and
 * copying the text into the caller's buffer or list. The two printer queries ask for the size
 * first, then fill a task-allocator block of that size and copy the name out before the block is
 * freed. The font query lets a GDI callback append families to the list and numbers the entries
 * afterwards.
 */
#include "hostinfo.h"

#include <cstring>

#include "heapstring.h"
#include "hostutil.h"
#include "objbase.h"
#include "winformat.h"
#include "winnls.h"
#include "wingdi.h"
#include "winspool.h"

namespace {

using hostutil::CopyIfFits;
using hostutil::TaskBlock;

// Returning 1 keeps the enumeration going, so a family that is filtered out or can't be converted
// is just skipped.
int CALLBACK OnFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto* list = reinterpret_cast<OptionRecordList*>(param);
  if (!(type & TRUETYPE_FONTTYPE) || (type & DEVICE_FONTTYPE)) return 1;
  WCHAR first = font->lfFaceName[0];
  if (first == u'@' || first == u'&' || first == u'$' || first == 0) return 1;
  // With length -1 the count includes the terminator: "Arial" gives 6, and the resize below cuts
  // the string back to 5.
  int size = WideCharToMultiByte(CP_ACP, 0, font->lfFaceName, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return 1;
  std::string face(size_t(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, font->lfFaceName, -1, face.data(), size, nullptr, nullptr);
  face.resize(size_t(size - 1));
  // An exception must not pass through the GDI code that called this function.
  try {
    list->push_back(OptionRecord{std::string(), face, std::string()});
  } catch (const std::exception&) {
    // The family is left out; the enumeration goes on.
  }
  return 1;
}

}  // namespace

HRESULT GetHostProcessName(LPWSTR buffer, DWORD capacity, BOOL nameOnly) {
  if (!buffer || capacity == 0) return E_INVALIDARG;
  WCHAR path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A count that reaches MAX_PATH means the path was cut off, so it is refused.
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  const WCHAR* text = path;
  if (nameOnly) {
    const WCHAR* name = path;
    // Ends just after the last separator; the next loop finds the last dot of that name.
    for (const WCHAR* c = path; *c; ++c)
      if (*c == u'\\' || *c == u'/') name = c + 1;
    const WCHAR* dot = nullptr;
    for (const WCHAR* c = name; *c; ++c)
      if (*c == u'.') dot = c;
    // A file name or an extension that is empty: nothing to give.
    if (!dot || dot == name || !dot[1]) return S_OK;
    text = name;
  }
  return CopyIfFits(buffer, capacity, text) ? S_OK : E_FAIL;
}

HRESULT GetPrinterNameFromHandle(HANDLE printer, LPWSTR buffer, DWORD capacity) {
  if (!printer || !buffer) return E_INVALIDARG;
  DWORD needed = 0;
  // This call is expected to fail; it only reports the bytes needed.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return E_FAIL;
  TaskBlock block(needed);
  if (!block.p || !GetPrinterW(printer, 2, block.p, needed, &needed)) return E_FAIL;
  // The name pointer leads into the block, so it must be copied before the block goes.
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.p);
  if (info->pPrinterName) CopyIfFits(buffer, capacity, info->pPrinterName);
  return S_OK;
}

HRESULT GetDriverNameFromHandle(HANDLE printer, LPWSTR buffer, DWORD capacity) {
  if (!printer || !buffer || capacity == 0) return E_INVALIDARG;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 1, nullptr, 0, &needed);
  if (needed == 0) return E_FAIL;
  TaskBlock block(needed);
  if (!block.p || !GetPrinterDriverW(printer, nullptr, 1, block.p, needed, &needed)) return E_FAIL;
  const auto* info = reinterpret_cast<const DRIVER_INFO_1W*>(block.p);
  if (info->pName) CopyIfFits(buffer, capacity, info->pName);
  return S_OK;
}

HRESULT EnumerateInstalledFonts(OptionRecordList* list) {
  if (!list) return E_INVALIDARG;
  // The screen's device context.
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  // Without a device context no family is added, but the entries already present are still
  // numbered.
  if (screen) {
    EnumFontFamiliesW(screen, nullptr, OnFontFamily, reinterpret_cast<LPARAM>(list));
    DeleteDC(screen);
  }
  int number = 1;
  for (OptionRecord& entry : *list) {
    char name[16];
    // Four digits are a minimum: entry 3 becomes "Font0003", entry 12345 "Font12345".
    std::snprintf(name, sizeof name, "Font%04d", number++);
    entry.name = name;
  }
  return S_OK;
}
