// The drawing hooks over a recording core: suppression, page, face and sheet counting, the
// document name, every private escape with short buffers, the escape handle, and the settings
// escapes with and without the user-interface library's exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "docdefaults.h"
#include "drawhooks.h"
#include "qxvroot.h"
#include "rulesupport.h"
#include "testsupport.h"
#include "winhandle.h"
#include "winmodule.h"
#include "winsync.h"

using namespace jobcmdtest;

namespace {

// Runs the drawing hooks and private escapes against a device block whose core functions only
// record their names. The fixture builds the block, ties a surface to it and empties the record,
// so each test starts from known state. Tests then call a hook directly, or an escape through the
// helper, and compare the answer, the fields of the device block and the recorded names. Reading
// the record also empties it, so each comparison covers only the calls since the previous one. The
// settings test at the end needs no fixture and calls the library dispatcher directly.
class Hooks : public DocumentCallTest {
 protected:
  void SetUp() override {
    // A fatal failure inside BeginCall returns only from BeginCall. The macro makes SetUp return
    // as well, and gtest then skips the test body, which would otherwise use blocks that were not
    // set up.
    ASSERT_NO_FATAL_FAILURE(BeginCall());
    publicDM.dmOrientation = 2;
    EnableRenderingState(Pdev(), RecordingCoreTable());
    surface.dhpdev = &devobj;
    RecordedCoreCalls().clear();
  }
  void TearDown() override { EndCall(); }
  OemPdev* Pdev() { return reinterpret_cast<OemPdev*>(pdev); }
  // The output is prefilled with 0xEE, so a test can tell a refused escape that wrote nothing from
  // one that wrote part of its answer. With outSize 0 the hook receives a null output pointer,
  // although the local buffer still has one byte.
  ULONG Escape(ULONG code, std::vector<BYTE> in, ULONG outSize, std::vector<BYTE>* out = nullptr) {
    std::vector<BYTE> buffer(outSize ? outSize : 1, 0xEE);
    ULONG answer = OEMEscape(&surface, code, (ULONG)in.size(), in.empty() ? nullptr : in.data(), outSize,
                             outSize ? buffer.data() : nullptr);
    if (out) *out = buffer;
    return answer;
  }
  static std::vector<BYTE> Word(uint32_t v) {
    std::vector<BYTE> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> calls = RecordedCoreCalls();
    RecordedCoreCalls().clear();
    return calls;
  }

  SURFOBJ surface{};
};

TEST_F(Hooks, SuppressionStopsDrawingButNotPages) {
  EXPECT_TRUE(OEMTextOut(&surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(OEMBitBlt(&surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(OEMRealizeBrush(nullptr, &surface, nullptr, nullptr, nullptr, 0));
  // Realizing the brush answered TRUE but adds no name here, so only the text and the bit copy
  // reach the core.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"DrvTextOut", "DrvBitBlt"}));
  EXPECT_EQ(Escape(ESCAPE_IS_SUPPRESSED, {}, 0), 0u);
  EXPECT_EQ(Escape(ESCAPE_SUPPRESS, {}, 0), 1u);
  EXPECT_EQ(Escape(ESCAPE_IS_SUPPRESSED, {}, 0), 1u);
  EXPECT_EQ(Escape(ESCAPE_IS_SUPPRESSED_2, {}, 0), 1u);
  // A suppressed hook still answers TRUE, so its caller sees success. The three drawing calls are
  // absent from the list compared below, while the page and the support query get through.
  EXPECT_TRUE(OEMTextOut(&surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(OEMCopyBits(&surface, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(OEMStrokeAndFillPath(&surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_TRUE(OEMSendPage(&surface));
  EXPECT_TRUE(OEMQueryDeviceSupport(&surface, nullptr, nullptr, 0, 0, nullptr, 0, nullptr));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"DrvSendPage", "DrvQueryDeviceSupport"}));
  // Without a saved core function nothing is drawn and the hook says so.
  Pdev()->hooks[kDrvSendPage] = nullptr;
  EXPECT_FALSE(OEMSendPage(&surface));
}

// Pages round up to faces, and faces round up to sheets when printing on both sides. With duplex 2
// and N-up kind 1, 5 pages at two to a face give 3 faces and so 2 sheets. The counts 9, 7, 10 and
// 17 for kinds 2 to 5 are one past full faces of 4, 6, 9 and 16 pages, so the last page must open
// a new face. Kinds 7 and 9 count like one page per face.
TEST_F(Hooks, PagesFacesAndSheets) {
  struct Case {
    BYTE duplex;
    BYTE nup;  // 0: one page per side, else the N-up kind
    int pages;
    LONG sheets;
    LONG faces;
  };
  const Case cases[] = {
      {1, 0, 3, 3, 3},  {1, 1, 3, 2, 2},  {1, 1, 2, 1, 1}, {2, 0, 3, 2, 3},  {2, 1, 5, 2, 3},
      {1, 2, 9, 3, 3},  {1, 3, 7, 2, 2},  {1, 4, 10, 2, 2}, {1, 5, 17, 2, 2}, {1, 7, 3, 3, 3},
      {2, 9, 4, 2, 4},
  };
  for (const Case& c : cases) {
    EnableRenderingState(Pdev(), RecordingCoreTable());
    doc.nDuplex = c.duplex;
    doc.bNup = c.nup ? 1 : 0;
    doc.nNup = c.nup;
    OEMStartDoc(&surface, nullptr, 7);
    for (int p = 0; p < c.pages; ++p) OEMStartPage(&surface);
    // The running count is checked before the document ends, because OEMEndDoc moves it to the
    // last-document fields and sets it back to zero.
    EXPECT_EQ(Pdev()->documentPages, c.pages);
    OEMEndDoc(&surface, 0);
    EXPECT_EQ(Pdev()->sheetCount, c.sheets) << (int)c.duplex << " " << (int)c.nup << " " << c.pages;
    EXPECT_EQ(Pdev()->faceCount, c.faces) << (int)c.duplex << " " << (int)c.nup << " " << c.pages;
    EXPECT_EQ(Pdev()->lastDocumentPages, c.pages);
    EXPECT_EQ(Pdev()->lastPageTotal, c.pages);
    EXPECT_EQ(Pdev()->documentPages, 0);
    EXPECT_EQ(Pdev()->pageCounter, 0);
    EXPECT_EQ(Pdev()->documentStarted, 0);
  }
  // The orientation is the 2 that SetUp put into the public block. It and the job number are still
  // readable after the document has ended.
  EXPECT_EQ(Pdev()->firstPageOrientation, 2);
  EXPECT_EQ(Pdev()->jobId, 7);
}

TEST_F(Hooks, DocumentName) {
  std::u16string longName(300, u'x');
  // Index 198 is the last character that fits. A limit one shorter would lose the y, and one
  // longer would add another x.
  longName[198] = u'y';
  OEMStartDoc(&surface, longName.data(), 1);
  EXPECT_EQ(std::u16string(Pdev()->documentName), longName.substr(0, 199));
  // A second start of the same document changes nothing.
  std::u16string other = u"Other";
  // This start comes before any OEMEndDoc, so the job number stays 1 as well as the name. The core
  // is still told, which is why the final list opens with two DrvStartDoc entries.
  OEMStartDoc(&surface, other.data(), 2);
  EXPECT_EQ(std::u16string(Pdev()->documentName), longName.substr(0, 199));
  EXPECT_EQ(Pdev()->jobId, 1);
  OEMEndDoc(&surface, 0);
  std::u16string lines = u"Minutes\nof the meeting";
  OEMStartDoc(&surface, lines.data(), 3);
  EXPECT_EQ(std::u16string(Pdev()->documentName), u"Minutes");
  // "Minutes" fills indexes 0 to 6. The rest must be zero, or the tail of the 199-character name
  // would still be in the array.
  for (int i = 7; i < 200; ++i) ASSERT_EQ(Pdev()->documentName[i], 0) << i;
  OEMEndDoc(&surface, 0);
  OEMStartDoc(&surface, nullptr, 4);
  EXPECT_EQ(std::u16string(Pdev()->documentName), u"null");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"DrvStartDoc", "DrvStartDoc", "DrvEndDoc", "DrvStartDoc", "DrvEndDoc",
                                               "DrvStartDoc"}));
}

// These copies are all or nothing: one byte too few answers 0 and leaves the 0xEE fill untouched.
// The limit of 704 is written as a number, so a change to the size the escape demands fails here.
TEST_F(Hooks, BlockCopiesWithShortBuffers) {
  std::vector<BYTE> out;
  EXPECT_EQ(Escape(ESCAPE_COPY_DOCDMODE, {}, sizeof(DocDMode) - 1, &out), 0u);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(Escape(ESCAPE_COPY_DOCDMODE, {}, sizeof(DocDMode), &out), 1u);
  EXPECT_EQ(std::memcmp(out.data(), &doc, sizeof(DocDMode)), 0);
  EXPECT_EQ(Escape(ESCAPE_COPY_OEMPDEV, {}, 703, &out), 0u);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(Escape(ESCAPE_COPY_OEMPDEV, {}, 704, &out), 1u);
  EXPECT_EQ(std::memcmp(out.data(), pdev, sizeof(OemPdev)), 0);
  EXPECT_EQ(Escape(ESCAPE_COPY_OEMPDEV, {}, 0), 0u);
  // Any other escape goes to the core unchanged.
  EXPECT_EQ(Escape(4242, Word(1), 4), 1u);
  EXPECT_EQ(Calls(), std::vector<std::string>{"DrvEscape"});
}

TEST_F(Hooks, EscapeHandleOnlyForOpenHandlesAndClosedOnce) {
  EXPECT_EQ(Pdev()->escapeHandle, reinterpret_cast<HANDLE>(-1));
  // Three bytes cannot hold a handle, so the input is refused and the field keeps -1, the value
  // for no handle.
  EXPECT_EQ(Escape(ESCAPE_SET_HANDLE, {1, 2, 3}, 0), 0u);
  EXPECT_EQ(Escape(ESCAPE_SET_HANDLE, Word(0x7654321), 0), 0u);  // no handle of the process
  EXPECT_EQ(Pdev()->escapeHandle, reinterpret_cast<HANDLE>(-1));
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  std::vector<BYTE> whole(sizeof(HANDLE));
  std::memcpy(whole.data(), &event, sizeof event);
  // Once accepted, the handle belongs to the device block. OEMEndDoc closes it, so the test must
  // not close the event itself.
  EXPECT_EQ(Escape(ESCAPE_SET_HANDLE, whole, 0), 1u);
  EXPECT_EQ(Pdev()->escapeHandle, event);
  // Without the overlay condition the end of the document keeps it.
  model.Overlay_DlgType = 1;
  doc.bCreateForm = 0;
  OEMEndDoc(&surface, 0);
  EXPECT_EQ(Pdev()->escapeHandle, event);
  DWORD flags = 0;
  // GetHandleInformation succeeds only for an open handle, so it serves as the probe for whether
  // OEMEndDoc closed it. The flags themselves are not used.
  EXPECT_TRUE(GetHandleInformation(event, &flags));
  doc.bCreateForm = 1;
  OEMEndDoc(&surface, 0);
  EXPECT_EQ(Pdev()->escapeHandle, reinterpret_cast<HANDLE>(-1));
  EXPECT_FALSE(GetHandleInformation(event, &flags));
  // The second rule of the model: overlay switch 1 or 4.
  HANDLE second = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::memcpy(whole.data(), &second, sizeof second);
  ASSERT_EQ(Escape(ESCAPE_SET_HANDLE, whole, 0), 1u);
  // bCreateForm is still 1 from the step above, yet the handle survives switch value 2. With
  // dialog type 2 only the overlay switch decides.
  model.Overlay_DlgType = 2;
  doc.nOverlay_Switch_op = 2;
  OEMEndDoc(&surface, 0);
  EXPECT_EQ(Pdev()->escapeHandle, second);
  doc.nOverlay_Switch_op = 4;
  OEMEndDoc(&surface, 0);
  EXPECT_EQ(Pdev()->escapeHandle, reinterpret_cast<HANDLE>(-1));
  EXPECT_FALSE(GetHandleInformation(second, &flags));
}

TEST_F(Hooks, QueryEscapeSupport) {
  // The pass-through escapes are withdrawn by the private block's switch.
  for (uint32_t e : {19u, 37u, 38u, 4115u, 4117u, 4568u}) {
    doc.bPassthruOff = 1;
    EXPECT_EQ(Escape(QUERYESCSUPPORT, Word(e), 0), 0u) << e;
    doc.bPassthruOff = 0;
    EXPECT_EQ(Escape(QUERYESCSUPPORT, Word(e), 0), 1u) << e;  // the recording core supports everything
  }
  // Six calls for twelve queries: with the switch on, the hook answers 0 itself and the core is
  // not asked. Reading the list also empties it for the check at the end.
  EXPECT_EQ(Calls().size(), 6u);
  // The shipped user-interface library has every settings export: each escape is supported
  // without asking the core. Empty file and printer texts are refused before the library is
  // called; the error-message escape takes no path and answers.
  for (uint32_t e = ESCAPE_SETTING_EXPORT; e <= ESCAPE_ERROR_MESSAGE; ++e) {
    EXPECT_EQ(Escape(QUERYESCSUPPORT, Word(e), 0), 1u) << e;
    EXPECT_EQ(Escape(e, std::vector<BYTE>(2 * ESCAPE_PATH_BYTES, 0), 4), e == ESCAPE_ERROR_MESSAGE ? 1u : 0u) << e;
  }
  EXPECT_TRUE(Calls().empty());
}

// The settings escapes against a library with every export but the personal-information import.
TEST(SettingsEscapes, WithAndWithoutExports) {
  HMODULE self = GetModuleHandleW(nullptr);
  const char16_t* stub = u"QXVSPRINSTSTUB.DLL";
  auto query = [&](uint32_t e) {
    return CallSprinstByEscape(self, stub, QUERYESCSUPPORT, 4, &e, 0, nullptr);
  };
  EXPECT_EQ(query(ESCAPE_SETTING_EXPORT), 1u);
  EXPECT_EQ(query(ESCAPE_SETTING_IMPORT), 1u);
  // The stub lacks this one export, so the query answers 0. Running the escape further down
  // answers 0 too, even with valid input.
  EXPECT_EQ(query(ESCAPE_PERSONAL_INFO_IMPORT), 0u);
  EXPECT_EQ(query(ESCAPE_DEFAULT_SETTING), 1u);
  EXPECT_EQ(query(ESCAPE_ERROR_MESSAGE), 1u);
  EXPECT_EQ(CallSprinstByEscape(self, u"NOSUCHLIBRARY.DLL", QUERYESCSUPPORT, 4, nullptr, 0, nullptr), 0u);

  std::string folder = QxvRootDir() + "/sprinst";
  std::filesystem::create_directories(folder);
  std::string existing = folder + "/settings.ini";
  std::FILE* f = std::fopen(existing.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // The input is two fixed fields, the file and then the printer, padded with zeros. A text as
  // long as its field or longer is cut and leaves no terminator.
  auto input = [](const std::string& file, const std::string& printer) {
    std::vector<BYTE> in(2 * ESCAPE_PATH_BYTES, 0);
    std::memcpy(in.data(), file.data(), std::min<size_t>(file.size(), ESCAPE_PATH_BYTES));
    std::memcpy(in.data() + ESCAPE_PATH_BYTES, printer.data(), std::min<size_t>(printer.size(), ESCAPE_PATH_BYTES));
    return in;
  };
  struct Case {
    std::string file;
    ULONG inSize;
    ULONG outSize;
    ULONG answer;
  };
  // The target may exist or be new, but its folder must exist. Relative paths, a folder as the
  // target and paths with ".." are refused, as are an input one byte short and an output too small
  // for the 32-bit result.
  const std::vector<Case> cases = {
      {existing, 2 * ESCAPE_PATH_BYTES, 4, 1},
      {folder + "/new.ini", 2 * ESCAPE_PATH_BYTES, 4, 1},
      {existing, 2 * ESCAPE_PATH_BYTES - 1, 4, 0},
      {existing, 2 * ESCAPE_PATH_BYTES, 3, 0},
      {"settings.ini", 2 * ESCAPE_PATH_BYTES, 4, 0},
      {folder, 2 * ESCAPE_PATH_BYTES, 4, 0},
      {folder + "/missing/new.ini", 2 * ESCAPE_PATH_BYTES, 4, 0},
      {folder + "/../sprinst/settings.ini", 2 * ESCAPE_PATH_BYTES, 4, 0},
      {std::string(5000, 'a'), 2 * ESCAPE_PATH_BYTES, 4, 0},  // a path that fills its field is not ended there
  };
  for (const Case& c : cases) {
    std::vector<BYTE> in = input(c.file, "Office Printer");
    // The buffer keeps its full length and only the size passed on is short, so the refusal has to
    // come from that size.
    in.resize(std::max<size_t>(in.size(), c.inSize));
    int32_t result = -1;
    EXPECT_EQ(CallSprinstByEscape(self, stub, ESCAPE_SETTING_EXPORT, c.inSize, in.data(), c.outSize, &result), c.answer)
        << c.file;
    if (c.answer) {
      // 14 is the length of "Office Printer". A path of 30 characters gives 1430, which shows that
      // both texts reached the library whole.
      EXPECT_EQ(result, (int32_t)(14 * 100 + c.file.size())) << c.file;
    }
  }
  std::vector<BYTE> in = input(existing, "Office Printer");
  int32_t result = 0;
  EXPECT_EQ(CallSprinstByEscape(self, stub, ESCAPE_PERSONAL_INFO_IMPORT, (ULONG)in.size(), in.data(), 4, &result), 0u);
  // The error text: the output is cleared and gets at most size - 1 characters.
  int32_t code = 3;
  char text[10];
  std::memset(text, 'Z', sizeof text);
  EXPECT_EQ(CallSprinstByEscape(self, stub, ESCAPE_ERROR_MESSAGE, 4, &code, sizeof text, text), 1u);
  // Ten bytes hold nine characters and the terminator.
  EXPECT_EQ(std::string(text), "The setti");
  EXPECT_EQ(CallSprinstByEscape(self, stub, ESCAPE_ERROR_MESSAGE, 3, &code, sizeof text, text), 0u);
}

}  // namespace
