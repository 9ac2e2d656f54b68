// The preview pane: the owner-drawn view control of every page, showing the page picture, the
// quality picture or the device library's printer view.
#pragma once

#include "pagecontext.h"
#include "windows.h"

// Source flag of PaintPreviewPane: draw the view snapshot a running pop-up left.
constexpr DWORD kPreviewFromSnapshot = 0x10000;

// What the pane of a page shows for the sheet's view mode and the model.
enum class PaneKind { PagePicture, QualityPicture, PrinterView };
PaneKind ChoosePaneKind(LONG pageId, const PageContext* context);

void PaintPreviewPane(LONG pageId, HWND window, HDC dc, const RECT* item, const PageContext* context, DWORD source);
// The quality picture of nColorMatch, centred on white inside the frame.
void DrawQualityView(HDC dc, const RECT* rect, const PageContext* context, BOOL fromSnapshot);
