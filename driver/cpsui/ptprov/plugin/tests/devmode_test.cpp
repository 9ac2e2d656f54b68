// The private device mode through the driver core: sizes, defaults, and DEVMODEs of other
// models, with stale checksums or cut short, merged without a crash and without taking their
// settings.
#include <cstring>

#include "fixture.h"
#include "privatedevmode.h"

namespace {

class DevModeTest : public PluginTest {};

// Ties three things together: the size the plug-in reports, the block it fills in, and the public
// fields that repeat the block's values. The whole buffer is the public DEVMODEW, 16 more bytes
// and the 11312 bytes of the plug-in's block.
TEST_F(DevModeTest, SizeAndDefaultCarryAValidBlock) {
  EXPECT_EQ(core->PluginSize(), 11312u);
  std::vector<BYTE> dm = Default();
  ASSERT_EQ(dm.size(), sizeof(DEVMODEW) + 16 + 11312);
  DocDMode* block = Block(dm);
  ASSERT_TRUE(block);
  EXPECT_TRUE(VerifyDModeChecksum(block));
  EXPECT_EQ(std::string(block->szModelId), "DQM5200");
  const DocDMode& image = DefaultDocDMode();  // this process's image, read from no data file
  EXPECT_EQ(block->dwSize, image.dwSize);
  DEVMODEW* pub = Public(dm);
  EXPECT_EQ(pub->dmPaperSize, block->nPaperSize);
  EXPECT_EQ(pub->dmPrintQuality, block->nResoH);
  EXPECT_EQ(pub->dmYResolution, block->nResoV);
  EXPECT_TRUE(pub->dmFields & DM_COLLATE);  // not NT 4
  EXPECT_EQ(pub->dmICMMethod, (DWORD)DMICMMETHOD_NONE);
}

// A DEVMODE whose block is not this model's, or not intact, is taken as the defaults; its
// public fields still count.
TEST_F(DevModeTest, ForeignAndDamagedBlocksConvertToTheDefaults) {
  // Each case plants 7 copies in the private block while the public part says 3. A result of 3
  // with the model's own id and a valid checksum shows that the damaged block was not carried
  // over.
  std::vector<BYTE> base = Default();
  const std::vector<BYTE> reference = base;
  struct Case {
    const char* what;
    // Damages a fresh copy of the reference in place.
    void (*damage)(std::vector<BYTE>&);
  } cases[] = {
      {"other model", [](std::vector<BYTE>& d) {
         DocDMode* b = Block(d);
         std::strcpy(b->szModelId, "DQM9999");
         b->nCopies = 7;
         // The checksum is made good again, so that the foreign model id is the one thing left to
         // reject.
         UpdateDModeChecksum(b);
       }},
      {"stale checksum", [](std::vector<BYTE>& d) { Block(d)->nCopies = 7; }},
      {"wrong signature", [](std::vector<BYTE>& d) {
         DocDMode* b = Block(d);
         b->signature[0] = 'X';
         b->nCopies = 7;
         UpdateDModeChecksum(b);
       }},
      {"driver extra does not add up", [](std::vector<BYTE>& d) {
         // The block itself stays intact here; the size stated in the public part is what no
         // longer fits.
         Public(d)->dmDriverExtra -= 4;
         Block(d)->nCopies = 7;
         UpdateDModeChecksum(Block(d));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> in = reference, out;
    c.damage(in);
    Public(in)->dmCopies = 3;
    ASSERT_EQ(core->MergeDevMode(base, in.data(), in.size(), &out), S_OK);
    DocDMode* b = Block(out);
    ASSERT_TRUE(b);
    EXPECT_TRUE(VerifyDModeChecksum(b));
    EXPECT_EQ(b->nCopies, 3) << "the public copies count";
    EXPECT_EQ(std::string(b->szModelId), "DQM5200");
  }
}

TEST_F(DevModeTest, TruncatedAndTinyDevModesDoNotCrash) {
  std::vector<BYTE> base = Default(), out;
  std::vector<BYTE> in = base;
  // The cuts go from one byte missing, through the middle and the first 20 bytes after the public
  // part, down to 100 and 60 bytes, which end inside the public DEVMODEW itself. Each must still
  // give a block with a valid checksum.
  for (size_t cut : {in.size() - 1, in.size() / 2, sizeof(DEVMODEW) + 20, sizeof(DEVMODEW), (size_t)100, (size_t)60}) {
    SCOPED_TRACE(cut);
    std::vector<BYTE> piece(in.begin(), in.begin() + cut);
    ASSERT_EQ(core->ConvertDevMode(piece.data(), piece.size(), &out), S_OK);
    EXPECT_TRUE(VerifyDModeChecksum(Block(out)));
  }
  // No input at all is accepted too and gives a DEVMODE of the full size.
  ASSERT_EQ(core->ConvertDevMode(nullptr, 0, &out), S_OK);
  EXPECT_EQ(out.size(), base.size());
}

TEST_F(DevModeTest, PublicFieldsAreCorrectedOnTheWay) {
  std::vector<BYTE> base = Default();
  struct Case {
    const char* what;
    DWORD field;
    short copies, source, orientation;
    WORD wantCopies;
    short wantSource;
  } cases[] = {
      {"copies 0 gives 1", DM_COPIES, 0, 7, 1, 1, 7},
      {"copies above the maximum", DM_COPIES, 32000, 7, 1, 9999, 7},
      {"a PI tray is not a document source", DM_DEFAULTSOURCE, 1, 1001, 1, 0, 7},
      {"the LCT stays", DM_DEFAULTSOURCE, 1, 1000, 1, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> in = base, out;
    DEVMODEW* pub = Public(in);
    // Marks just the field under test and the orientation as set, so the other public values in
    // the buffer are not offered as changes.
    pub->dmFields = c.field | DM_ORIENTATION;
    pub->dmCopies = c.copies;
    pub->dmDefaultSource = c.source;
    pub->dmOrientation = c.orientation;
    ASSERT_EQ(core->MergeDevMode(base, in.data(), in.size(), &out), S_OK);
    DocDMode* b = Block(out);
    if (c.field == DM_COPIES) {
      EXPECT_GE(b->nCopies, 1);
      if (c.copies == 0) {
        EXPECT_EQ(b->nCopies, c.wantCopies);
      }
      if (c.copies > 9999) {
        EXPECT_LT(b->nCopies, 32000);
      }
    } else {
      EXPECT_EQ(b->nDefaultSource, c.wantSource);
      // The corrected source must be written back to the public part as well, or the two halves of
      // the DEVMODE would disagree: 1001 becomes 7 in both, while 1000 stays in both.
      EXPECT_EQ(Public(out)->dmDefaultSource, c.wantSource);
    }
  }
}

// An id-less paper matches a model paper within 3 tenths of a millimetre.
TEST_F(DevModeTest, PaperWithoutIdMatchesBySizeWithinThreeTenths) {
  std::vector<BYTE> base = Default();
  struct Case {
    short width, length;
    short want;
  } cases[] = {{2100, 2972, 0}, {2100, 2970, 0}, {2100, 3001, DMPAPER_USER}};
  // A4 is 2970 tenths of a millimetre long. A length of 2972 is 2 away and matches; 3001 is 31
  // away and becomes a user-defined size. A want of 0 stands for some model paper, whose id is not
  // pinned down.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<BYTE> in = base, out;
    DEVMODEW* pub = Public(in);
    pub->dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    pub->dmPaperSize = 0;
    pub->dmPaperWidth = c.width;
    pub->dmPaperLength = c.length;
    ASSERT_EQ(core->MergeDevMode(base, in.data(), in.size(), &out), S_OK);
    SHORT got = Block(out)->nPaperSize;
    if (c.want == DMPAPER_USER) {
      EXPECT_EQ(got, DMPAPER_USER);
    } else {
      EXPECT_NE(got, DMPAPER_USER);
      EXPECT_NE(got, 0);
    }
  }
}

// Uses the plug-in interface directly and opens a core of its own. Modes 0 and 5 and a missing
// parameter block must fail, as must asking for defaults without a buffer to put them in. The size
// request needs no buffer and answers in cbBufSize, which is cleared first so that an old value
// cannot pass.
TEST(DevModeCalls, BadModesAndMissingParametersFail) {
  InstallTestPrinter();
  HRESULT hr;
  auto c = QxvDriverCore::Open(kTestPrinter, &hr);
  ASSERT_TRUE(c);
  OEMDMPARAM p{};
  EXPECT_EQ(c->UI()->DevMode(0, &p), E_FAIL);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(c->UI()->DevMode(5, &p), E_FAIL);
  EXPECT_EQ(c->UI()->DevMode(OEMDM_SIZE, nullptr), E_FAIL);
  EXPECT_EQ(c->UI()->DevMode(OEMDM_DEFAULT, &p), E_FAIL);  // no output block
  p.cbBufSize = 0;
  EXPECT_EQ(c->UI()->DevMode(OEMDM_SIZE, &p), S_OK);
  EXPECT_EQ(p.cbBufSize, 11312u);
}

}  // namespace
