// Page procedures of other models of the family that no sheet of this driver adds: one body that
// takes the four arguments of a dialog procedure and answers 0 to every message.
#include "exportdecl.h"
#include "windows.h"

namespace {
INT_PTR InertPageBody(HWND, UINT, WPARAM, LPARAM) { return 0; }
}  // namespace

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocCoverPageProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return InertPageBody(w, m, wp, lp);
}
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocCoverPageProc_T2(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return InertPageBody(w, m, wp, lp);
}
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocFaxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return InertPageBody(w, m, wp, lp);
}
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocFinishingProc_T1(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return InertPageBody(w, m, wp, lp);
}
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocQualityProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return InertPageBody(w, m, wp, lp);
}
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocQualityPrnMonoProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return InertPageBody(w, m, wp, lp);
}
QXVUIPRC_EXPORT INT_PTR CALLBACK FPB_Request_Abbr(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return InertPageBody(w, m, wp, lp);
}
