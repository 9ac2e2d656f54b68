// The printer view and the logo. The drawing is not built yet: the view reports that it drew
// nothing and the logo draws nothing, so the pages keep their own look.
#include "ddprocexport.h"
#include "printerviewrequest.h"
#include "windows.h"

QXVDDPRC_EXPORT BOOL DrawPrinterView(HDC, const RECT*, const PrinterViewRequest*) { return FALSE; }
QXVDDPRC_EXPORT void DrawLogoImage(HDC, HWND, LPVOID, LONG) {}
