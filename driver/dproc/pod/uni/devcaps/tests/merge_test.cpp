// Merging public DEVMODEs of other drivers, older kinds and cut-short sizes into the document
// block, and publishing the block in the public fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bindingrules.h"
#include "caps_fixture.h"
#include "devmode.h"
#include "outpaper.h"
#include "publicmerge.h"

namespace {

class Merge : public testing::Test {
 protected:
  void SetUp() override {
    ResetSwitches();
    doc = DefaultDoc();
    std::memset(&out, 0, sizeof(out));
    out.dmSize = sizeof(DEVMODEW);
  }
  FeatureRecord* rec() { return Model().record; }
  // A DEVMODE as another driver would write it: public fields only.
  static DEVMODEW Foreign(DWORD fields) {
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = 96;
    dm.dmFields = fields;
    return dm;
  }
  LONG MergeIn(const DEVMODEW& in) { return MergeDMode(rec(), &out, doc.get(), nullptr, &in, nullptr, &Model().defaultOption); }
  std::unique_ptr<DocDMode> doc;
  DEVMODEW out;
};

TEST_F(Merge, PaperSizeByIdAndBySize) {
  struct Row {
    short id, width, length;
    LONG paper, sizeWidth, sizeLength, marginTop;
  } rows[] = {
      {0, 2102, 2968, 9, 2100, 2970, 43},     // within 3 tenths of A4
      {0, 2103, 2967, 9, 2100, 2970, 43},     // both bounds included
      {0, 2104, 2966, 256, 2104, 2966, 31},   // 4 off: the user size with the custom margins
      {0, 500, 30000, 256, 1000, 12000, 31},  // clamped to the custom limits
      {11, 0, 0, 11, 1480, 2100, 40},
      {256, 2500, 3500, 256, 2500, 3500, 31},
  };
  for (const Row& r : rows) {
    doc = DefaultDoc();
    DEVMODEW in = Foreign(DM_PAPERSIZE);
    in.dmPaperSize = r.id, in.dmPaperWidth = r.width, in.dmPaperLength = r.length;
    MergeIn(in);
    SCOPED_TRACE(testing::Message() << r.id << " " << r.width << "x" << r.length);
    EXPECT_EQ(doc->nPaperSize, r.paper);
    EXPECT_EQ(doc->sizPaper_cx, r.sizeWidth);
    EXPECT_EQ(doc->sizPaper_cy, r.sizeLength);
    EXPECT_EQ(doc->rcMargin_top, r.marginTop);
    EXPECT_EQ(doc->sizOutPaper_cx, r.sizeWidth);  // the output follows while it is "same as input"
    EXPECT_EQ(out.dmPaperSize, r.paper);
    if (r.paper == 256) {
      EXPECT_EQ(doc->sizInUserDefPaperMM_cx, r.sizeWidth);
      EXPECT_EQ(doc->sizInUserDefPaperIN_cx, PaperLengthInInches(rec(), r.sizeWidth));
    }
  }
}

TEST_F(Merge, TheSamePaperAgainKeepsItsSizeButTheUserSizeIsReapplied) {
  doc->nPaperSize = 9, doc->sizPaper_cx = 1234, doc->rcMargin_left = 7;
  DEVMODEW in = Foreign(DM_PAPERSIZE);
  in.dmPaperSize = 9;
  MergeIn(in);
  EXPECT_EQ(doc->sizPaper_cx, 1234);
  EXPECT_EQ(doc->rcMargin_left, 7);
  doc->nPaperSize = 256, doc->sizPaper_cx = 1234;
  in.dmPaperSize = 256, in.dmPaperWidth = 1500, in.dmPaperLength = 2000;
  MergeIn(in);
  EXPECT_EQ(doc->sizPaper_cx, 1500);
  EXPECT_EQ(doc->rcMargin_left, 30);
  // An id the printer does not offer changes nothing of the paper.
  in.dmPaperSize = 3000;
  MergeIn(in);
  EXPECT_EQ(doc->nPaperSize, 256);
}

TEST_F(Merge, FieldsOfAForeignDevModeMergedOneByOne) {
  DEVMODEW in = Foreign(DM_ORIENTATION | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION |
                        DM_MEDIATYPE | DM_COLLATE);
  in.dmOrientation = 2, in.dmCopies = 12, in.dmDefaultSource = 257;
  in.dmPrintQuality = 1200, in.dmYResolution = 1200, in.dmMediaType = 4, in.dmCollate = 1;
  MergeIn(in);
  EXPECT_EQ(doc->nOrientation, 2);
  EXPECT_EQ(doc->nCopies, 12);
  EXPECT_EQ(doc->nDefaultSource, 257);
  EXPECT_EQ(doc->nResoH, 1200);
  EXPECT_EQ(doc->nResoHV, 1200);
  EXPECT_EQ(doc->nMediaType, 4);
  EXPECT_EQ(out.dmCollate, 1);
  EXPECT_EQ(out.dmOrientation, 2);
  EXPECT_EQ(out.dmCopies, 12);
  EXPECT_EQ(out.dmMediaType, 4u);

  // Values the model does not offer are left out, field by field; the others still merge.
  DEVMODEW stale = Foreign(DM_ORIENTATION | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION |
                           DM_MEDIATYPE | DM_COLLATE);
  stale.dmOrientation = 3, stale.dmCopies = 5000, stale.dmDefaultSource = 999;
  stale.dmPrintQuality = 300, stale.dmYResolution = 300, stale.dmMediaType = 77, stale.dmCollate = 5;
  MergeIn(stale);
  EXPECT_EQ(doc->nOrientation, 2);
  EXPECT_EQ(doc->nCopies, 999);  // the "Copies" maximum
  EXPECT_EQ(doc->nDefaultSource, 257);
  EXPECT_EQ(doc->nResoH, 1200);
  EXPECT_EQ(doc->nMediaType, 4);
  EXPECT_EQ(out.dmCollate, 1);
  for (short copies : {0, -4}) {
    DEVMODEW c = Foreign(DM_COPIES);
    c.dmCopies = copies;
    MergeIn(c);
    EXPECT_EQ(doc->nCopies, 1);
  }
  // The pair 600 x 600 has a colour and a black-and-white row: a colour document (at 1200 dpi
  // now) takes the colour one.
  DEVMODEW r = Foreign(DM_PRINTQUALITY);
  r.dmPrintQuality = 600, r.dmYResolution = 600;
  MergeIn(r);
  EXPECT_EQ(doc->nResoH, 600);
  EXPECT_EQ(doc->nResoHV, 600);
  EXPECT_EQ(doc->byResolution, 0);
}

// Every move between the resolution rows of the shipped model: the rows that share a pair differ
// in colour depth, and the merge keeps the document's depth where the new pair offers it.
TEST(MergeShippedModel, ResolutionRowsKeepTheColourDepth) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  std::u16string path;
  for (char c : std::string(bin ? bin : ".") + "/QXVDDPRC.QDT") path += static_cast<char16_t>(c);
  DriverDataFile* file = OpenDriverDataFileW(path.c_str());
  ASSERT_NE(file, nullptr);
  FeatureRecord* record = LoadFeatureRecord(file);
  ASSERT_NE(record, nullptr);
  DevOption option = BuiltinDevOption();
  auto rowOf = [&](SHORT h, SHORT v, SHORT depth) -> const ResolutionRow* {
    for (const ResolutionRow* r = record->ResolutionList; r && r->head.key[0]; ++r)
      if (r->horizontal == h && r->vertical == v && r->colorDepth == depth) return r;
    return nullptr;
  };
  // The model's rows: 600 and 1200 dpi, 1200 x 2400 dpi in colour, 600 dpi black and white.
  struct Res {
    SHORT h, v, depth;
  };
  const Res kRows[] = {{600, 600, 24}, {1200, 1200, 24}, {1200, 2400, 24}, {600, 600, 1}};
  for (const Res& r : kRows) ASSERT_NE(rowOf(r.h, r.v, r.depth), nullptr) << r.h << "x" << r.v << "/" << r.depth;
  const struct Case {
    Res from;
    SHORT h, v;  // the public DEVMODE's pair
    Res to;
  } cases[] = {
      {{1200, 1200, 24}, 600, 600, {600, 600, 24}},    // a colour job stays in colour
      {{1200, 2400, 24}, 600, 600, {600, 600, 24}},
      {{600, 600, 24}, 1200, 1200, {1200, 1200, 24}},
      {{600, 600, 24}, 1200, 2400, {1200, 2400, 24}},
      {{600, 600, 1}, 1200, 1200, {1200, 1200, 24}},    // no black-and-white 1200 row: the pair's own
      {{600, 600, 1}, 1200, 2400, {1200, 2400, 24}},
      {{600, 600, 1}, 600, 600, {600, 600, 1}},        // the same pair changes nothing
      {{600, 600, 24}, 600, 600, {600, 600, 24}},
      {{1200, 1200, 24}, 300, 300, {1200, 1200, 24}},  // a pair the model does not offer
      {{1200, 1200, 24}, 2400, 1200, {1200, 1200, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.h << "x" << c.from.v << "/" << c.from.depth << " <- " << c.h << "x"
                                    << c.v);
    const ResolutionRow* from = rowOf(c.from.h, c.from.v, c.from.depth);
    const ResolutionRow* to = rowOf(c.to.h, c.to.v, c.to.depth);
    auto doc = DefaultDoc();
    doc->nResoH = from->horizontal, doc->nResoV = from->vertical, doc->nResoHV = from->third;
    doc->byResolution = static_cast<uint8_t>(from->head.value);
    DEVMODEW out{};
    out.dmSize = sizeof(DEVMODEW);
    DEVMODEW in{};
    in.dmSpecVersion = DM_SPECVERSION;
    in.dmSize = sizeof(DEVMODEW);
    in.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
    in.dmPrintQuality = c.h, in.dmYResolution = c.v;
    MergeDMode(record, &out, doc.get(), nullptr, &in, nullptr, &option);
    // Packed fields are read into values before they are compared.
    EXPECT_EQ(int{doc->nResoH}, int{to->horizontal});
    EXPECT_EQ(int{doc->nResoV}, int{to->vertical});
    EXPECT_EQ(int{doc->nResoHV}, int{to->third});
    EXPECT_EQ(LONG{doc->byResolution}, LONG{to->head.value}) << to->head.key;
    EXPECT_EQ(int{out.dmPrintQuality}, int{to->horizontal});
  }
  FreeFeatureRecord(record);
  CloseDriverDataFile(file);
}

TEST_F(Merge, CutShortDevModesAreReadOnlyAsFarAsTheirSize) {
  // The members after dmSize would say "A5, media 4, tray 257"; the size ends before them.
  DEVMODEW full = Foreign(DM_ORIENTATION | DM_PAPERSIZE | DM_MEDIATYPE | DM_DEFAULTSOURCE);
  full.dmOrientation = 2, full.dmPaperSize = 11, full.dmMediaType = 4, full.dmDefaultSource = 257;
  struct Row {
    size_t size;
    bool orientation, paper, media, tray;
  } rows[] = {
      {offsetof(DEVMODEW, dmFields) + 2, false, false, false, false},
      {offsetof(DEVMODEW, dmPaperSize), true, false, false, false},
      {offsetof(DEVMODEW, dmPrintQuality), true, true, false, true},
      {offsetof(DEVMODEW, dmMediaType), true, true, false, true},
      {sizeof(DEVMODEW), true, true, true, true},
  };
  for (const Row& r : rows) {
    doc = DefaultDoc();
    // A buffer of exactly dmSize bytes: a read past it is caught by the sanitized build.
    auto* bytes = static_cast<BYTE*>(std::malloc(r.size));
    std::memcpy(bytes, &full, r.size);
    reinterpret_cast<DEVMODEW*>(bytes)->dmSize = static_cast<WORD>(r.size);
    MergeDMode(rec(), &out, doc.get(), nullptr, reinterpret_cast<DEVMODEW*>(bytes), nullptr, nullptr);
    std::free(bytes);
    SCOPED_TRACE(r.size);
    EXPECT_EQ(doc->nOrientation == 2, r.orientation);
    EXPECT_EQ(doc->nPaperSize == 11, r.paper);
    EXPECT_EQ(doc->nMediaType == 4, r.media);
    EXPECT_EQ(doc->nDefaultSource == 257, r.tray);
  }
}

TEST_F(Merge, DuplexIntoBindingPositions) {
  rec()->BindingEdge = 0;
  rec()->FeedDirection = 0;
  struct Row {
    LONG paper, orientation, nNup, before, bookletPrint;
    short dmDuplex, dmOrientation;
    LONG duplexAfter, bindingAfter;
  } rows[] = {
      {9, 1, 0, 1, 1, 3, 1, 2, 17},   // short edge, portrait, automatic edge 15: top binding
      {1, 1, 0, 1, 1, 3, 1, 2, 14},   // Letter's automatic edge is already 17: stays automatic
      {9, 1, 0, 1, 1, 2, 1, 2, 14},   // long edge, automatic 15 is what is wanted
      {9, 2, 0, 1, 1, 2, 2, 2, 14},   // landscape long edge: the automatic top edge is wanted
      {9, 1, 1, 1, 1, 3, 1, 2, 15},   // 2-up turns the sheet: left wanted, the automatic edge is top
      {9, 1, 0, 2, 1, 1, 1, 1, 14},   // one-sided
      {9, 1, 0, 3, 1, 2, 1, 3, 14},   // a booklet kind is kept while the booklet rule does not hold
      {9, 1, 0, 3, 0, 1, 1, 1, 14},   // the booklet rule: one-sided ends the booklet
  };
  for (const Row& r : rows) {
    doc = DefaultDoc();
    doc->nPaperSize = static_cast<int16_t>(r.paper);
    doc->nOrientation = static_cast<uint8_t>(r.orientation);
    doc->bNup = r.nNup != 0;
    doc->nNup = static_cast<uint8_t>(r.nNup ? r.nNup : 1);
    doc->nDuplex = static_cast<uint8_t>(r.before);
    doc->nBinding = 14;
    rec()->BookletPrint = r.bookletPrint;
    DEVMODEW in = Foreign(DM_DUPLEX);
    in.dmDuplex = r.dmDuplex, in.dmOrientation = r.dmOrientation;
    MergeIn(in);
    SCOPED_TRACE(testing::Message() << r.paper << " " << r.orientation << " " << r.nNup << " " << r.dmDuplex);
    EXPECT_EQ(doc->nDuplex, r.duplexAfter);
    EXPECT_EQ(doc->nBinding, r.bindingAfter);
  }
}

TEST_F(Merge, FourEdgeBindingModels) {
  rec()->BindingEdge = 1;
  struct Row {
    LONG orientation, nNup, before;
    short dmDuplex;
    LONG after;
  } rows[] = {
      {1, 0, 15, 2, 0}, {1, 0, 1, 2, 1}, {2, 0, 0, 2, 2}, {1, 1, 0, 2, 2}, {1, 0, 0, 3, 6},
      {2, 0, 0, 3, 4},  {2, 0, 5, 3, 5}, {1, 0, 3, 1, 1},
  };
  for (const Row& r : rows) {
    doc = DefaultDoc();
    doc->nOrientation = static_cast<uint8_t>(r.orientation);
    doc->bNup = r.nNup != 0;
    doc->nNup = static_cast<uint8_t>(r.nNup ? r.nNup : 1);
    doc->nBinding = static_cast<uint8_t>(r.before);
    DEVMODEW in = Foreign(DM_DUPLEX);
    in.dmDuplex = r.dmDuplex;
    MergeIn(in);
    // The sheet-class rewrite runs after the duplex step.
    EXPECT_EQ(doc->nBinding, r.after) << r.orientation << " " << r.nNup << " " << r.before << " " << r.dmDuplex;
  }
}

TEST_F(Merge, PublishedFields) {
  doc->nTTFont = 1, doc->nResoV = 1200, doc->nOrientation = 2, doc->nCopies = 3;
  doc->nDuplex = 2, doc->nBinding = 15;
  UpdateCmnDModeArea(rec(), &out, doc.get(), nullptr, nullptr, u"A printer whose name is longer than thirty-one");
  EXPECT_EQ(std::u16string(out.dmDeviceName), u"A printer whose name is longer ");
  EXPECT_EQ(out.dmColor, DMCOLOR_MONOCHROME);  // "DevInfo" "dmColor" is not colour
  EXPECT_EQ(out.dmTTOption, DMTT_DOWNLOAD);
  EXPECT_EQ(out.dmYResolution, 1200);
  EXPECT_EQ(out.dmDuplex, DMDUP_HORIZONTAL);  // left binding on a landscape sheet: short edge
  EXPECT_TRUE(out.dmFields & DM_COLLATE);
  doc->nTTFont = 7;
  out.dmTTOption = 9;
  UpdateCmnDModeArea(rec(), &out, doc.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(out.dmTTOption, 9);

  // Form name: cleared for a paper the catalogue does not have, set with a device block and a
  // context.
  out.dmFields |= DM_FORMNAME;
  doc->nPaperSize = 3000;
  UpdateCmnDModeArea(rec(), &out, doc.get(), nullptr, nullptr, nullptr);
  EXPECT_FALSE(out.dmFields & DM_FORMNAME);
  EXPECT_EQ(out.dmFormName[0], 0);
  DevDMode dev{};
  ResetDevDMode(&dev);
  int context = 0;
  doc->nPaperSize = 8;
  UpdateCmnDModeArea(rec(), &out, doc.get(), &dev, &context, nullptr);
  EXPECT_EQ(std::u16string(out.dmFormName), u"A3");
}

TEST_F(Merge, DuplexPublishedFromTheDefaultImageUnderTheExcelRule) {
  auto image = DefaultDoc();
  image->nDuplex = 2, image->nBinding = 17, image->nOrientation = 1;
  DEVMODEW expected{};
  UpdateCmnDuplex(rec(), &expected, image.get(), TRUE, image.get(), FALSE);
  for (int duplex : {1, 2, 3}) {
    for (int binding : {14, 15, 17}) {
      doc->nDuplex = static_cast<uint8_t>(duplex);
      doc->nBinding = static_cast<uint8_t>(binding);
      DEVMODEW dm{};
      UpdateCmnDuplex(rec(), &dm, doc.get(), TRUE, image.get(), FALSE);
      EXPECT_EQ(dm.dmDuplex, expected.dmDuplex);
    }
  }
  EXPECT_EQ(expected.dmDuplex, DMDUP_HORIZONTAL);
  // The keep rule: an N-up two-sided block with an explicit edge keeps the public value.
  doc->nDuplex = 2, doc->bNup = 1, doc->nNup = 2, doc->nBinding = 15;
  DEVMODEW kept{};
  kept.dmDuplex = 77;
  EXPECT_FALSE(UpdateCmnDuplex(rec(), &kept, doc.get(), FALSE, nullptr, TRUE));
  EXPECT_EQ(kept.dmDuplex, 77);
}

TEST(MergeExports, VersionAndReset) {
  EXPECT_EQ(Prc_GetDriverVersion(), 0x0100);
  // Reset works on a copy of the process's default image.
  auto before = DefaultDoc();
  std::memcpy(before.get(), &DefaultDocDMode(), sizeof(DocDMode));
  DocDMode doc{};
  EXPECT_EQ(Prc_ResetDocDMode(nullptr, &doc, nullptr, nullptr), 1);
  EXPECT_EQ(std::memcmp(&doc, &DefaultDocDMode(), sizeof(DocDMode)), 0);
  EXPECT_EQ(std::memcmp(before.get(), &DefaultDocDMode(), sizeof(DocDMode)), 0);
  EXPECT_EQ(Prc_ResetDocDMode(nullptr, nullptr, nullptr, nullptr), 1);
}

}  // namespace
