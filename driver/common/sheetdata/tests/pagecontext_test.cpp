// Page-context accessors over the document, printer and standalone sheet kinds, the empty and
// the null context, and the pop-up parameter record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sheetcorerecords.h"
#include "pagecontext.h"
#include "perpage.h"
#include "qxvui.h"

namespace {

// A document record with the core's records behind it, and a printer record pointing at it.
struct Sheets {
  std::unique_ptr<SheetDataDocument> doc = std::make_unique<SheetDataDocument>();
  std::unique_ptr<SheetDataPrinter> prn = std::make_unique<SheetDataPrinter>();
  sheetcore::UIPSParam sheetParam{};
  sheetcore::CUIPParam commonParam{};
  DocDMode coreBlock{};
  DEVMODEW publicDm{};
  PROPSHEETPAGEW docPage{};
  PROPSHEETPAGEW prnPage{};

  explicit Sheets(DWORD flags) {
    // Both records start as zero bytes, so a member that is not filled below reads as 0 or null in
    // the tests.
    std::memset(doc.get(), 0, sizeof *doc);
    std::memset(prn.get(), 0, sizeof *prn);
    doc->bBuilt = 1;
    doc->bKind = kSheetKindDocument;
    // The handles are mere markers that the tests compare; the printer record gets a different
    // one, so a result shows which record it came from.
    sheetParam.hPrinter = reinterpret_cast<HANDLE>(0x1234);
    sheetParam.pOEMDM = &coreBlock;
    sheetParam.dwFlags = flags;
    commonParam.pPublicDM = &publicDm;
    // The records point at members of this same object, so a Sheets must stay where it was built:
    // moving it would leave these pointers on the old object.
    doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&sheetParam);
    doc->pOemCUIPParam = reinterpret_cast<_OEMCUIPPARAM*>(&commonParam);
    doc->dwHFImageMode = 7;
    prn->bBuilt = 1;
    prn->bKind = kSheetKindPrinter;
    prn->hPrinter = reinterpret_cast<HANDLE>(0x5678);
    prn->pDocument = doc.get();
    prn->dwHFImageMode = 9;
    // A page carries its record in lParam, which is how an accessor given only the page finds the
    // document or the printer.
    docPage.lParam = reinterpret_cast<LPARAM>(doc.get());
    prnPage.lParam = reinterpret_cast<LPARAM>(prn.get());
  }
};

TEST(PageContext, DocumentSheetReachesTheCoreRecords) {
  Sheets s(0);
  // Reads the record's first two bytes as one 16-bit word, which ties the test to the order of the
  // leading members.
  EXPECT_EQ(uint16_t(*reinterpret_cast<uint16_t*>(s.doc.get())), kSheetDataDocumentWord);
  EXPECT_EQ(IsStandaloneContext(&s.docPage), 0);
  EXPECT_EQ(GetSheetKindValue(&s.docPage), 1);
  EXPECT_EQ(GetDocDMode(&s.docPage), &s.coreBlock);
  // This accessor takes the record instead of the page; both routes must end at the same private
  // block.
  EXPECT_EQ(GetSheetParamOEMDM(s.doc.get()), &s.coreBlock);
  EXPECT_EQ(GetSheetPrinterHandle(&s.docPage), reinterpret_cast<HANDLE>(0x1234));
  EXPECT_EQ(GetPublicDevMode(&s.docPage), &s.publicDm);
  EXPECT_EQ(GetDevOption(&s.docPage), &s.doc->devOption);
  EXPECT_EQ(GetSheetUiState(&s.docPage), &s.doc->uiState.state);
  EXPECT_EQ(GetDialogBackupDMode(&s.docPage), &s.doc->dialogBackupDocDMode);
  EXPECT_EQ(GetSheetDeviceTrayInfo(&s.docPage), s.doc->deviceTray);
  EXPECT_EQ(GetHFImageMode(&s.docPage), 7u);
  // The change mark is separate from the mode value and starts at 0 from the cleared record.
  MarkHFImageModeChanged(&s.docPage);
  EXPECT_EQ(s.doc->bHFImageModeChanged, 1u);
}

TEST(PageContext, PrinterSheetTakesSomeMembersFromItsCompanion) {
  // The flags go into the sheet parameter, which only the document record points at, so the
  // printer page can see 0x20 only through pDocument.
  Sheets s(0x20);
  EXPECT_EQ(GetSheetKindValue(&s.prnPage), 2);
  EXPECT_EQ(GetDocDMode(&s.prnPage), &s.prn->docDMode);
  EXPECT_EQ(GetDevOption(&s.prnPage), &s.prn->devOption);
  EXPECT_EQ(GetSheetUiState(&s.prnPage), &s.prn->uiState.state);
  EXPECT_EQ(GetViewSnapshotDMode(&s.prnPage), &s.prn->viewSnapshotDocDMode);
  // Handle and image mode are the printer's own, 0x5678 and 9, not the companion's 0x1234 and 7.
  EXPECT_EQ(GetSheetPrinterHandle(&s.prnPage), reinterpret_cast<HANDLE>(0x5678));
  EXPECT_EQ(GetHFImageMode(&s.prnPage), 9u);
  // From the document companion.
  EXPECT_EQ(GetDialogBackupDMode(&s.prnPage), &s.doc->dialogBackupDocDMode);
  EXPECT_EQ(GetSheetDeviceTrayInfo(&s.prnPage), s.doc->deviceTray);
  EXPECT_EQ(GetPublicDevMode(&s.prnPage), &s.publicDm);
  EXPECT_EQ(GetSheetFlags(&s.prnPage), 0x20u);
  EXPECT_EQ(GetSheetDefaultDocDMode(&s.prnPage), &s.doc->defaultDocDMode);
  EXPECT_EQ(GetSheetDocumentRecord(&s.prnPage), s.doc.get());
  EXPECT_EQ(CanChangeDocSettings(&s.prnPage), 0);
  // Without a companion those members are absent.
  s.prn->pDocument = nullptr;
  // The document record still exists here; losing the pointer to it is enough to turn the borrowed
  // members into null and the flags into 0.
  EXPECT_EQ(GetDialogBackupDMode(&s.prnPage), nullptr);
  EXPECT_EQ(GetPublicDevMode(&s.prnPage), nullptr);
  EXPECT_EQ(GetSheetFlags(&s.prnPage), 0u);
}

TEST(PageContext, PermissionsAndSheetModeFollowTheCoreFlags) {
  struct Case {
    DWORD flags;
    int doc, prn, perDocument;
  } cases[] = {
      {0x00, 1, 1, 1},
      {0x20, 0, 1, 1},   // no permission for document settings
      {0x01, 1, 0, 1},   // no permission for printer settings
      {0x40, 1, 1, 0},   // the user's default settings
      {0x50, 1, 1, 1},   // advanced settings of the user's defaults
  };
  // Each case builds fresh records. In the last one 0x50 is 0x40 plus 0x10: the added bit brings
  // back the per-document answer that 0x40 alone takes away.
  for (const Case& c : cases) {
    Sheets s(c.flags);
    // A failure prints the flags in decimal, so 0x50 appears as 80.
    EXPECT_EQ(CanChangeDocSettings(&s.docPage), c.doc) << c.flags;
    EXPECT_EQ(CanChangePrinterSettings(&s.docPage), c.prn) << c.flags;
    EXPECT_EQ(IsPerDocumentSheet(&s.docPage), c.perDocument) << c.flags;
  }
}

TEST(PageContext, NullContextAnswersNone) {
  // A null context gives INVALID_HANDLE_VALUE, while the empty standalone context tested further
  // down gives a null handle; callers have to tell the two apart.
  EXPECT_EQ(GetSheetPrinterHandle(nullptr), INVALID_HANDLE_VALUE);
  // Permissions default to granted without a context, unlike the empty standalone context, which
  // refuses document settings.
  EXPECT_EQ(CanChangeDocSettings(nullptr), 1);
  EXPECT_EQ(CanChangePrinterSettings(nullptr), 1);
  EXPECT_EQ(IsPerDocumentSheet(nullptr), 1);
  EXPECT_EQ(IsStandaloneContext(nullptr), 0);
  EXPECT_EQ(GetSheetKind(nullptr), 0);
  EXPECT_EQ(GetDocDMode(nullptr), nullptr);
  EXPECT_EQ(GetDevOption(nullptr), nullptr);
  EXPECT_EQ(GetSheetUiState(nullptr), nullptr);
  EXPECT_EQ(GetPublicDevMode(nullptr), nullptr);
  EXPECT_EQ(GetDialogBackupDMode(nullptr), nullptr);
  EXPECT_EQ(GetViewSnapshotDMode(nullptr), nullptr);
  EXPECT_EQ(GetHFImageMode(nullptr), 0u);
  EXPECT_EQ(IsPopupActive(nullptr), 0u);
  EXPECT_EQ(GetSheetParamOEMDM(nullptr), nullptr);
}

// An empty modeless dialog (a dialog window has the DWL_USER slot).
HWND CreateEmptyDialog() {
  // A dialog template must be DWORD-aligned. The header takes 9 words, and the three zero words
  // after it mean no menu, the default class and no title, so 16 words are enough.
  alignas(4) static WORD tmpl[16] = {};
  auto* t = reinterpret_cast<DLGTEMPLATE*>(tmpl);
  t->style = WS_POPUP;
  t->cx = 50;
  t->cy = 30;
  // The procedure answers FALSE to every message, leaving them to the default handling, and
  // without WS_VISIBLE the dialog stays hidden.
  return CreateDialogIndirectParamW(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
}

TEST(PageContext, WindowWithoutContextGetsTheEmptyStandaloneContext) {
  HWND w = CreateEmptyDialog();
  ASSERT_NE(w, nullptr);
  // Nothing has been stored in the new dialog's DWL_USER slot yet, so the lookup has to fall back
  // to the empty context.
  PageContext* ctx = GetPagePropSheetPage(w);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(IsStandaloneContext(ctx), 1);
  EXPECT_EQ(GetDocDMode(ctx), nullptr);
  EXPECT_EQ(GetDevOption(ctx), nullptr);
  EXPECT_EQ(GetPublicDevMode(ctx), nullptr);
  EXPECT_EQ(GetSheetPrinterHandle(ctx), nullptr);
  EXPECT_EQ(CanChangeDocSettings(ctx), 0);
  EXPECT_EQ(IsPerDocumentSheet(ctx), 1);
  // The scratch members survive from one use of the empty context to the next, while the page
  // record itself is cleared again.
  SheetUiState* ui = GetSheetUiState(ctx);
  ASSERT_NE(ui, nullptr);
  ui->nPageCount = 42;
  // An arbitrary non-zero value, written so that the clearing done by the next lookup can be seen.
  ctx->dwFlags = 99;
  PageContext* again = GetPagePropSheetPage(w);
  EXPECT_EQ(again->dwFlags, 0u);
  EXPECT_EQ(GetSheetUiState(again)->nPageCount, 42);
  // The scratch state outlives this test, so the 42 is taken back before other tests can meet it.
  ui->nPageCount = 0;

  // A page that keeps its record in DWL_USER gets it back.
  Sheets s(0);
  // The slot holds a bare pointer to a local page, so the window is destroyed before that page
  // goes out of scope.
  SetWindowLongPtrW(w, DWL_USER, reinterpret_cast<LONG_PTR>(&s.docPage));
  EXPECT_EQ(GetPagePropSheetPage(w), &s.docPage);
  DestroyWindow(w);
}

TEST(PageContext, PopupActiveTakesTheViewSnapshot) {
  Sheets s(0);
  // 17 and then 3 tell the copy from the live block: the snapshot must keep 17 after the block has
  // moved on to 3.
  s.coreBlock.nCopies = 17;
  SetPopupActive(&s.docPage, 1);
  EXPECT_EQ(IsPopupActive(&s.docPage), 1u);
  EXPECT_EQ(s.doc->viewSnapshotDocDMode.nCopies, 17);
  s.coreBlock.nCopies = 3;
  SetPopupActive(&s.docPage, 0);
  EXPECT_EQ(IsPopupActive(&s.docPage), 0u);
  EXPECT_EQ(s.doc->viewSnapshotDocDMode.nCopies, 17);  // clearing the flag takes no snapshot
}

TEST(PageContext, CurrentPerPageEntriesFollowTheListNumber) {
  Sheets s(0);
  PerPageEntryList* list = CreatePerPageEntryList();
  PerPageEntry entry{};
  entry.szPageRange[0] = u'1';
  entry.bEntrySet = 1;
  ASSERT_EQ(AppendPerPageEntry(list, &entry), 1);
  // List numbers count from 1 while the array counts from 0, so slot 2 belongs to list number 3.
  s.doc->uiState.state.pPerPageLists[2] = list;
  s.coreBlock.CoverMFP_nPerPageList = 3;
  EXPECT_EQ(HasCurrentPerPageEntries(&s.docPage, 0), 0);  // per-page settings off
  s.coreBlock.CoverMFP_bUsePerPageSet = 1;
  // The answer must equal that of the list itself; the next check rules out that both are merely
  // 0.
  EXPECT_EQ(HasCurrentPerPageEntries(&s.docPage, 0), HasPerPageEntries(list, 0));
  EXPECT_NE(HasCurrentPerPageEntries(&s.docPage, 0), 0);
  s.coreBlock.CoverMFP_nPerPageList = 4;  // no list kept for that number
  EXPECT_EQ(HasCurrentPerPageEntries(&s.docPage, 0), 0);
  // A number well beyond the kept list must also answer 0.
  s.coreBlock.CoverMFP_nPerPageList = 11;
  EXPECT_EQ(HasCurrentPerPageEntries(&s.docPage, 0), 0);
  // The list was created by this test and is released here, after the last lookup that goes
  // through the record.
  FreePerPageEntryList(list);
}

TEST(PopupParam, RecordChecksAndItems) {
  PopupParam p;
  // The 0xAB fill makes any write by a refused initialization visible in the byte comparison
  // below.
  std::memset(&p, 0xAB, sizeof p);
  PopupParam untouched = p;
  EXPECT_EQ(InitPopupParam(&p, 1, 11), 0);
  EXPECT_EQ(std::memcmp(&p, &untouched, sizeof p), 0);
  EXPECT_EQ(InitPopupParam(&p, 0, 4), 0);
  EXPECT_EQ(InitPopupParam(nullptr, 1, 4), 0);
  ASSERT_EQ(InitPopupParam(&p, 1, 4), 1);
  // Compared as bytes in memory order, so the check does not depend on how the number would be
  // written.
  EXPECT_EQ(std::memcmp(&p.dwMagic, "PPOP", 4), 0);

  int block = 0;
  EXPECT_EQ(SetPopupParamData(&p, 0, &block), 0);
  EXPECT_EQ(SetPopupParamData(&p, 1, nullptr), 0);
  ASSERT_EQ(SetPopupParamData(&p, 1, &block), 1);
  // Selector 0 finds the block stored under 1, although storing under 0 was refused; 2 matches
  // nothing.
  EXPECT_EQ(GetPopupParamData(&p, 0), &block);
  EXPECT_EQ(GetPopupParamData(&p, 1), &block);
  EXPECT_EQ(GetPopupParamData(&p, 2), nullptr);

  // With a count of 4 the valid indexes are 0 to 3, so this is the last one.
  EXPECT_EQ(SetPopupParamItem(&p, 3, 77), 1);
  EXPECT_EQ(SetPopupParamItem(&p, 4, 77), 0);  // not below the count
  EXPECT_EQ(SetPopupParamItem(&p, 0, 0), 0);   // a value of 0 is "not set"
  EXPECT_EQ(GetPopupParamItem(&p, 3), 77u);
  // An index out of range reads as 0, the same as an item that was not set, which is why storing 0
  // is refused.
  EXPECT_EQ(GetPopupParamItem(&p, 4), 0u);

  // 0 accepts the record without asking for a particular number, 1 matches it and 2 does not.
  EXPECT_EQ(CheckPopupParam(&p, 0), &p);
  EXPECT_EQ(CheckPopupParam(&p, 1), &p);
  EXPECT_EQ(CheckPopupParam(&p, 2), nullptr);
  EXPECT_EQ(CheckPopupParam(nullptr, 0), nullptr);
  // A zeroed buffer does not carry the PPOP mark and must be refused.
  int notARecord[16] = {};
  EXPECT_EQ(CheckPopupParam(notARecord, 0), nullptr);
}

TEST(PopupParam, PopupWindowMark) {
  HWND w = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The window must read as unmarked first, or the check after marking would prove nothing.
  EXPECT_EQ(IsPopupWindow(w), 0);
  MarkPopupWindow(w);
  EXPECT_EQ(IsPopupWindow(w), 1);
  EXPECT_EQ(IsPopupWindow(nullptr), 0);
  DestroyWindow(w);
}

}  // namespace
