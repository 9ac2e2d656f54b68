// The page procedures that no sheet of this system adds but that other libraries may bind by
// name: one body for all of them, which does nothing and answers 0 whatever it is sent.
#include "exportdecl.h"
#include "windows.h"

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocCoverPageProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The others are the same function under their own names.
#define SAME_BODY(name)                                                  \
  QXVUIPRC_EXPORT INT_PTR CALLBACK name(HWND, UINT, WPARAM, LPARAM) \
      __attribute__((alias("Prc_DocCoverPageProc")));
SAME_BODY(Prc_DocCoverPageProc_T2)
SAME_BODY(Prc_DocFaxProc)
SAME_BODY(Prc_DocFinishingProc_T1)
SAME_BODY(Prc_DocQualityProc)
SAME_BODY(Prc_DocQualityPrnMonoProc)
SAME_BODY(FPB_Request_Abbr)
#undef SAME_BODY
