// The Basic page's decisions that do not need its window: the output paper size an apply hands
// on, whether an output method opens the user-setting dialog, and when the OHP rule asks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "basicpage.h"
#include "prsht.h"
#include "sheetcorerecords.h"
#include "sheetdata.h"
#include "sheetpaperlist.h"
#include "wstr.h"

namespace {

// A document sheet whose UI state holds an output paper list of the given forms.
struct Sheet {
  std::unique_ptr<SheetDataDocument> data = std::make_unique<SheetDataDocument>();
  std::unique_ptr<DocDMode> doc = std::make_unique<DocDMode>();
  std::vector<SheetPaperEntry> out;
  PROPSHEETPAGEW page{};
  // Holds one row more than there are forms; it stays zero behind the counted ones. The tested
  // code gets the list by way of page.lParam, the sheet data and its UI state.
  explicit Sheet(std::initializer_list<std::array<LONG, 3>> forms) : out(forms.size() + 1) {
    std::memset(data.get(), 0, sizeof *data);
    std::memset(doc.get(), 0, sizeof *doc);
    std::memset(out.data(), 0, out.size() * sizeof out[0]);
    size_t i = 0;
    for (const auto& [code, width, length] : forms) {
      out[i].head.rowSize = sizeof(SheetPaperEntry);
      out[i].head.value = code;
      out[i].code = code;
      out[i].width = width;
      out[i].length = length;
      ++i;
    }
    data->bBuilt = 1;
    data->bKind = kSheetKindDocument;
    // Points into the vector's own storage, so out must not grow after this.
    data->uiState.state.pOutPaperSizeList = reinterpret_cast<SheetPaperList*>(out.data());
    data->uiState.state.nOutPaperSizeCount = static_cast<int32_t>(forms.size());
    page.lParam = reinterpret_cast<LPARAM>(data.get());
  }
  // The pointer is good only as long as this Sheet lives.
  PageContext* context() { return &page; }
};

// Builds a paper row from zeroed memory. A half key marks the row as the double of another paper:
// A3 built with "A4" is what doubling A4 should find. Without it the half-size fields stay zero.
PaperSizeRow PaperRow(const char* key, LONG code, LONG width, LONG length, const char* half = nullptr) {
  PaperSizeRow r;
  std::memset(&r, 0, sizeof r);
  r.head.rowSize = sizeof r;
  lstrcpynA(r.head.key, key, sizeof r.head.key);
  r.head.value = code;
  r.width = width;
  r.length = length;
  if (half) {
    r.halfSizeValid = 1;
    lstrcpynA(r.halfSizeKey, half, sizeof r.halfSizeKey);
  }
  return r;
}

// Covers each source an output size can come from: the document paper passed in, a form of the
// sheet's list, or a row of the record's paper list.
TEST(BasicPageOutputPaper, TheSizeAnApplyHandsOn) {
  // Form codes stand in the sheet's list, not among the record's rows; the third is left out of
  // both to force the failing case.
  constexpr LONG kForm = 0x1001, kOtherForm = 0x1002, kMissingForm = 0x1003;
  std::vector<PaperSizeRow> rows{PaperRow("A4", 9, 2100, 2970), PaperRow("A3", 8, 2970, 4200, "A4"),
                                 PaperRow("", 0, 0, 0)};
  FeatureRecord record{};
  // The record only borrows the rows, so the vector must outlive the calls.
  record.PaperSizeList = rows.data();
  struct Case {
    // Codes 356 and 357, and code 70 with no row, expect the passed size back. Code 358 expects a
    // doubled paper: the form of 2100 by 2970 gives 2970 by 2 * 2100 = 4200, and A4 gives the A3
    // row with the same figures.
    const char* what;
    LONG paperCode, outCode;
    BOOL result;
    LONG width, length;
  } cases[] = {
      {"same as the document paper", 9, 356, TRUE, 1111, 2222},
      {"the profile's paper", 9, 357, TRUE, 1111, 2222},
      // Double size of a form: its length across, twice its width along.
      {"double a form", kForm, 358, TRUE, 2970, 4200},
      {"double a data-file paper: its double-size paper", 9, 358, TRUE, 2970, 4200},
      {"a form of the output list", 9, kOtherForm, TRUE, 1000, 1480},
      {"a form the list does not hold", 9, kMissingForm, FALSE, -1, -1},
      {"a data-file paper", kForm, 8, TRUE, 2970, 4200},
      {"a paper of no row", 9, 70, TRUE, 1111, 2222},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet sheet({{kForm, 2100, 2970}, {kOtherForm, 1000, 1480}});
    sheet.doc->nPaperSize = static_cast<int16_t>(c.paperCode);
    sheet.doc->nOutPaperSize = static_cast<int16_t>(c.outCode);
    // A size that no row or form has, so finding it in the result shows that it was passed
    // through.
    const LONG paper[2] = {1111, 2222};
    // Preset to -1 so that the failing case also proves that the output is left untouched.
    LONG out[2] = {-1, -1};
    EXPECT_EQ(ComputeOutputPaperSize(&record, sheet.context(), sheet.doc.get(), paper, out), c.result);
    EXPECT_EQ(out[0], c.width);
    EXPECT_EQ(out[1], c.length);
  }
}

// Method 3 wants an ID and a password, 7 and 8 want a box number, and 15 and 16 ask whatever the
// document holds. Each need counts only if the model's flag for it is on, as the rows with that
// flag at 0 show.
TEST(BasicPageOutputMethod, WhenTheUserSettingDialogOpens) {
  struct Case {
    const char* what;
    LONG method;
    LONG securePrintId, boxSave, hddSave;
    const char* id;
    const char* box;
    // Set to 1, it excuses an empty password but not a missing ID.
    int16_t popupOnDevice;
    BOOL passwordEmpty;
    BOOL opens;
  } cases[] = {
      {"secure print without its ID", 3, 1, 0, 0, "", "", 0, FALSE, TRUE},
      {"secure print without a password", 3, 1, 0, 0, "4711", "", 0, TRUE, TRUE},
      {"secure print complete", 3, 1, 0, 0, "4711", "", 0, FALSE, FALSE},
      {"the device's pop-up setting passes an empty password", 3, 1, 0, 0, "4711", "", 1, TRUE, FALSE},
      {"the device's pop-up setting still wants the ID", 3, 1, 0, 0, "", "", 1, FALSE, TRUE},
      {"a model without IDs", 3, 0, 0, 0, "", "", 1, TRUE, FALSE},
      {"box save without a box", 7, 0, 1, 0, "", "", 0, FALSE, TRUE},
      {"box save and print with a box", 8, 0, 1, 0, "", "12", 0, FALSE, FALSE},
      {"box save on a model without boxes", 7, 0, 0, 0, "", "", 0, FALSE, FALSE},
      {"hard disk save", 15, 0, 0, 1, "", "", 0, FALSE, TRUE},
      {"hard disk save and print", 16, 0, 0, 1, "", "", 0, FALSE, TRUE},
      {"hard disk save on a model without it", 15, 0, 0, 0, "", "", 0, FALSE, FALSE},
      {"normal print", 0, 1, 1, 1, "", "", 0, TRUE, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FeatureRecord record{};
    record.SecurePrintId = c.securePrintId;
    record.BoxSave = c.boxSave;
    record.HDDSave = c.hddSave;
    auto doc = std::make_unique<DocDMode>();
    // Everything a case does not name is zero, so only the listed fields can decide the answer.
    std::memset(doc.get(), 0, sizeof *doc);
    // Room for 16 characters and the terminator.
    lstrcpynW(doc->szSecurePrintId, Utf8ToUtf16(c.id).c_str(), 17);
    lstrcpynW(doc->szBoxNum, Utf8ToUtf16(c.box).c_str(), 17);
    auto dev = std::make_unique<DevOption>();
    std::memset(dev.get(), 0, sizeof *dev);
    dev->nPopupUserSettingDlg = c.popupOnDevice;
    // Whether the password is empty is passed as an argument of its own, not placed in the
    // document.
    EXPECT_EQ(OutputMethodNeedsUserSetting(&record, doc.get(), dev.get(), c.method, c.passwordEmpty), c.opens);
  }
}

// The first case meets every condition: a model with interleaving, interleaving on in the
// document, more than one copy, no collating and OHP media. Each case that expects no question
// differs from it in one value, so a failure points at the condition that broke.
TEST(BasicPageOhpRule, AsksOnlyForUncollatedCopiesOnOhpMedia) {
  std::vector<OptionRowS240> media(4);
  std::memset(media.data(), 0, media.size() * sizeof media[0]);
  // The document holds only the number; the row with that number supplies the key. Both OHP keys
  // have to count as OHP media.
  const std::pair<const char*, LONG> rows[] = {{"Plain", 256}, {"OHP", 290}, {"OHP2", 291}};
  for (size_t i = 0; i < 3; ++i) {
    media[i].head.rowSize = sizeof media[i];
    lstrcpynA(media[i].head.key, rows[i].first, sizeof media[i].head.key);
    media[i].head.value = rows[i].second;
  }
  // The fourth row carries its size and nothing else, closing the three real ones.
  media[3].head.rowSize = sizeof media[3];
  struct Case {
    const char* what;
    LONG interleave;
    int bOhp, copies, collate, mediaType;
    BOOL asks;
  } cases[] = {
      {"three uncollated copies on OHP", 1, 1, 3, 0, 290, TRUE},
      {"on the second OHP media", 1, 1, 2, 0, 291, TRUE},
      {"one copy", 1, 1, 1, 0, 290, FALSE},
      {"collated", 1, 1, 3, 1, 290, FALSE},
      {"plain paper", 1, 1, 3, 0, 256, FALSE},
      {"interleaving off in the document", 1, 0, 3, 0, 290, FALSE},
      {"a model without interleaving", 0, 1, 3, 0, 290, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FeatureRecord record{};
    record.OHP_Interleave = c.interleave;
    // Stays on in all cases, so this test does not show what happens when it is off.
    record.OHPPrint = 1;
    record.MediaTypeList = media.data();
    auto doc = std::make_unique<DocDMode>();
    std::memset(doc.get(), 0, sizeof *doc);
    doc->bOHP = static_cast<uint8_t>(c.bOhp);
    doc->nCopies = static_cast<uint16_t>(c.copies);
    doc->bCollate = static_cast<uint8_t>(c.collate);
    doc->nDefaultSource = 7;  // the automatic tray: the document's media type counts
    doc->nMediaType = static_cast<int16_t>(c.mediaType);
    EXPECT_EQ(OhpInterleaveNeedsQuestion(&record, doc.get()), c.asks);
  }
}

}  // namespace
