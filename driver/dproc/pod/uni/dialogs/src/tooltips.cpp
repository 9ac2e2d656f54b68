// Tool tips over controls, rectangles and the preview, and the info-icon tool tips' texts.
#include "dlgcontrols.h"
#include "infoicons.h"
#include "messagetables.h"
#include "pagecontext.h"
#include "qxvlibws_ids.h"
#include "winformat.h"
#include "wstr.h"

namespace {

// Adds one tool for rect, in window's client coordinates. The text is unfolded in place, so it
// must be writable.
void RegisterTool(HWND tooltip, HWND window, const RECT& rect, LPWSTR text) {
  if (!tooltip) return;
  UnfoldLineBreaks(text);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  // With this flag the tool tip control subclasses the window and sees its mouse messages itself,
  // so no caller has to relay them.
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = window;
  ti.rect = rect;
  ti.lpszText = text;
  // Without a maximum width a tool tip shows its text on a single line and ignores line breaks.
  SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 1024);
  SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  // The delays belong to the whole tool tip control, not to this tool: the tip appears at once and
  // stays for 30000 ms, or 30 seconds.
  SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
  SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
}

}  // namespace

// The tool covers the control's own client area. The row must be a valid index into rows, since
// just the pointer is checked.
void AddControlToolTip(HWND dialog, HWND tooltip, LPWSTR text, InfoIconEntry* rows, int row) {
  if (!tooltip || !rows) return;
  HWND control = GetDlgItem(dialog, rows[row].controlId);
  if (!control) return;
  RECT r;
  GetClientRect(control, &r);
  RegisterTool(tooltip, control, r, text);
}

void AddRectToolTip(HWND window, HWND tooltip, LPWSTR text, int left, int top, int right, int bottom) {
  RECT r{left, top, right, bottom};
  RegisterTool(tooltip, window, r, text);
}

void AddMessageToolTip(HWND window, HWND tooltip, int entry) {
  // An entry of -1 stands for no message.
  if (!tooltip || entry == -1) return;
  HGLOBAL table = GetToolChipStrTable();
  LPWSTR locked = table ? static_cast<LPWSTR>(GlobalLock(table)) : nullptr;
  if (!locked) return;
  RECT r;
  GetClientRect(window, &r);
  // The text is unfolded in the table entry itself, which the tool then shows.
  RegisterTool(tooltip, window, r, GetMessageTableEntry(locked, entry));
  GlobalUnlock(table);
}

// The rectangle is relative to the preview control's corner and is moved into dialog coordinates
// before the tool is added.
void SetPreviewToolTip(HWND dialog, HWND tooltip, int left, int top, int right, int bottom, const int* entries,
                       int count) {
  if (!tooltip || !entries || count <= 0) return;
  RECT preview{};
  GetDlgItemClientRect(dialog, IDC_SETTINGS_SUMMARY, &preview);
  // Room is 290 characters per entry plus 32 for a title in entries 151 and 152: the entries {3,
  // 151} give 580 + 32 = 612, and the allocation adds one for the null.
  int size = count * 290;
  for (int i = 0; i < count; ++i)
    if (entries[i] == 151 || entries[i] == 152) size += 32;
  LPWSTR text = static_cast<LPWSTR>(LocalAlloc(LPTR, (size + 1) * sizeof(WCHAR)));
  if (!text) return;
  const PageContext* context = GetPagePropSheetPage(dialog);
  DocDMode* dm = GetDocDMode(context);
  for (int i = 0; i < count; ++i) {
    WCHAR entry[MESSAGE_TABLE_STRIDE] = {};
    CopyMessageEntry(GetViewTipsStrTable(), entries[i], entry, MESSAGE_TABLE_STRIDE);
    if (entries[i] == 151 || entries[i] == 152) {
      WCHAR filled[322] = {};
      // The entry itself is the format and the watermark title its argument. Without a document
      // block the title is empty.
      QxvCheckedFormat(filled, 322, entry, dm ? static_cast<LPCWSTR>(dm->WmkInfo_szWmkTitle) : u"");
      AppendTextLine(text, size + 1, filled);
    } else {
      AppendTextLine(text, size + 1, entry);
    }
  }
  AddRectToolTip(dialog, tooltip, text, preview.left + left, preview.top + top, preview.left + right,
                 preview.top + bottom);
  LocalFree(text);
}
