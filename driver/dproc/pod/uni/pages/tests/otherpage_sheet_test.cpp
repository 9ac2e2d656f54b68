// The Other page and the version dialog on the sheet of a printer of the shipped model, driven
// by qxvui scripts: what the user clicks and what the DEVMODE the sheet leaves holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sheetscripts.h"

namespace {

namespace fs = std::filesystem;

// Entry `number` of the shipped model's "MessageStr" section, read from its source (a key's first
// run of digits is its number), so that a message box is checked against the text the model
// gives that number.
std::string ModelMessage(int number) {
  const char* root = std::getenv("QXV_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/data/model/QXVDDPRC/messages_main.txt");
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (line.rfind("section ", 0) == 0) inSection = line.rfind("section MessageStr ", 0) == 0;
    if (!inSection || line.empty() || line[0] == '#') continue;
    const size_t digits = line.find_first_of("0123456789");
    const size_t open = line.find('"');
    if (digits == std::string::npos || open == std::string::npos || digits > open) continue;
    if (std::atoi(line.c_str() + digits) != number) continue;
    return line.substr(open + 1, line.rfind('"') - open - 1);
  }
  ADD_FAILURE() << "the shipped model has no message " << number;
  return "";
}

TEST(OtherPageSheet, ACheckBoxAndTheVersionDialogReachTheDevmodeAndThePictures) {
  InstallDemoPrinter();
  const std::string dir = QxvRootDir() + "/other";
  ToolRun r = RunSheet("other.txt",
                       "sheet\n"
                       "  page 206\n"
                       "  click 2261\n"
                       "  click 1865\n"
                       "  press ok\n"
                       "dialog 186\n"
                       "  state 1170\n"
                       "  state 2227\n"
                       "  ok\n",
                       dir);
  EXPECT_EQ(r.code, 0) << r.out;
  // The dialog opened over the page and was closed by its OK; the sheet's OK stored the change.
  EXPECT_TRUE(Has(r.out, "dialog 206 \"Other\"\ndialog 186 \"Version Information\"\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "bPPTRmvWhiteBkg: 1 -> 0\n")) << r.out;
  // The apply hands the core its print-quality item by the model's resolution: the user's
  // resolution stays.
  EXPECT_FALSE(Has(r.out, "dmPrintQuality")) << r.out;
  EXPECT_FALSE(Has(r.out, "dmYResolution")) << r.out;
  // The driver version follows the version word; the list names the three versions, each
  // after a tab.
  EXPECT_TRUE(Has(r.out, "control 1170 Static \"Version 1.2.6\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "Core\t: 2.05.59-0.04\r\nSub\t: 1.0.0\r\nQDT\t: 6.20.6.20.6.20.EN.")) << r.out;
  EXPECT_FALSE(Has(r.out, "qxvui: ")) << r.out;
  for (const char* name : {"page-206.png", "dialog-186.png"}) {
    ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + dir + "/" + name + " 2>&1");
    EXPECT_EQ(m.code, 0) << name << ": " << m.out;
  }
}

TEST(OtherPageSheet, TheChecksAndTheBlankRatioChangeTheirFieldsAndCancelKeepsThem) {
  InstallDemoPrinter();
  ToolRun r = RunSheet("checks.txt",
                       "sheet\n"
                       "  page 206\n"
                       "  click 2261\n"
                       "  click 2261\n"
                       "  click 1218\n"
                       "  type 1880 \"ops@example.com\"\n"
                       "  press ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "bPPTRmvWhiteBkg")) << "clicked twice, unchanged: " << r.out;
  EXPECT_TRUE(Has(r.out, "bEmailNotify: 0 -> 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "ops@example.com")) << r.out;
  ToolRun cancel = RunSheet("cancel.txt", "sheet\n  page 206\n  click 2261\n  press cancel\n");
  EXPECT_TRUE(Has(cancel.out, "result IDCANCEL\n")) << cancel.out;
  EXPECT_FALSE(Has(cancel.out, "bPPTRmvWhiteBkg")) << cancel.out;
}

TEST(OtherPageSheet, ARefusedAddressKeepsThePageWithItsMessage) {
  InstallDemoPrinter();
  struct Case {
    const char* address;
    bool refused;
    const char* says;  // the message box the user sees
    int text, append;  // its text: these entries of the message table, one after the other
  } cases[] = {
      {"a@b@c", true, "messagebox \"Warning\"", 221, 0},
      {"@host", true, "messagebox \"Warning\"", 221, 0},
      {"host@", true, "messagebox \"Warning\"", 221, 0},
      {"", true, "messagebox \"Warning\" \"The setting is not complete.", 3, 110},
      {"ops@example.com", false, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    ToolRun r = RunSheet("email.txt", std::string("sheet\n"
                                                  "  page 206\n"
                                                  "  click 1218\n"
                                                  "  type 1880 \"") +
                                          c.address +
                                          "\"\n"
                                          "  page 200\n"
                                          "  state 1880\n"
                                          "  focus\n"
                                          "  press cancel\n"
                                          "messagebox 1\n");
    SCOPED_TRACE(c.address);
    EXPECT_TRUE(Has(r.out, "result IDCANCEL\n")) << r.out;
    if (c.refused) {
      // The message came and the page stayed: its address edit is there to be corrected.
      EXPECT_TRUE(Has(r.out, c.says)) << r.out;
      // Caption 1 over the entries the refusal names, and the focus on the address edit.
      const std::string text = ModelMessage(c.text) + (c.append ? ModelMessage(c.append) : "");
      EXPECT_FALSE(text.empty());
      EXPECT_TRUE(Has(r.out, "messagebox \"" + ModelMessage(1) + "\" \"" + text + "\"\n")) << r.out;
      EXPECT_TRUE(Has(r.out, std::string("control 1880 Edit \"") + c.address + "\" enabled\n")) << r.out;
      EXPECT_TRUE(Has(r.out, "control 1880 Edit \"" + std::string(c.address) + "\" enabled\nfocus 1880 Edit\n")) << r.out;
    } else {
      EXPECT_FALSE(Has(r.out, "messagebox \"Warning\"")) << r.out;
      EXPECT_TRUE(Has(r.out, "control 1880 (not found)")) << "the Basic page is shown: " << r.out;
    }
  }
}


// The pane of the Other page over the default settings and over a landscape 2-in-1 DEVMODE the
// ticket converter made: the picture follows the settings, and a read-only sheet greys the
// page's locked controls.
TEST(OtherPageSheet, ThePaneFollowsTheDevmodeAndAReadOnlySheetIsLocked) {
  InstallDemoPrinter();
  const std::string ticket = WriteRootFile(
      "twoup.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "version=\"1\">\n"
      "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>\n"
      "<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option><psf:ScoredProperty "
      "name=\"psk:PagesPerSheet\"><psf:Value xsi:type=\"xsd:integer\">2</psf:Value></psf:ScoredProperty>"
      "</psf:Option></psf:Feature>\n"
      "</psf:PrintTicket>\n");
  const std::string devmode = QxvRootDir() + "/twoup.dm";
  ToolRun made = RunTool("qxvticket", "to-devmode --printer 'QXV Demo' --ticket " + ticket + " -o " + devmode);
  ASSERT_EQ(made.code, 0) << made.out;
  const std::string plainDir = QxvRootDir() + "/pane-plain", twoUpDir = QxvRootDir() + "/pane-2up";
  const std::string script = "sheet\n  page 206\n  state 1235\n  press cancel\n";
  ToolRun plain = RunSheet("pane.txt", script, plainDir);
  ASSERT_EQ(plain.code, 0) << plain.out;
  ToolRun twoUp = RunTool("qxvui", "sheet --printer 'QXV Demo' --devmode " + devmode + " --script " +
                                       WriteRootFile("pane2.txt", script) + " --png " + twoUpDir);
  ASSERT_EQ(twoUp.code, 0) << twoUp.out;
  // Both pictures read as PNG; the pane is where they differ, and it differs.
  auto pixels = [](const std::string& png) {
    const std::string pnm = png + ".pnm";
    ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o " + pnm + " " + png + " 2>&1");
    EXPECT_EQ(m.code, 0) << m.out;
    std::ifstream in(pnm, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string a = pixels(plainDir + "/page-206.png"), b = pixels(twoUpDir + "/page-206.png");
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  EXPECT_GT(differing, 300u) << "the 2-in-1 picture shows another sheet and content";
  // No icon at the page's top-left corner: without a hint the hint icon is not drawn. The
  // information icons are blue; the corner holds only the page's grey.
  int width = 0, height = 0, depth = 0, offset = 0;
  ASSERT_EQ(std::sscanf(a.c_str(), "P6 %d %d %d%n", &width, &height, &depth, &offset), 3);
  ++offset;
  int blue = 0;
  for (int y = 48; y < 80; ++y)
    for (int x = 0; x < 24; ++x) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(a.data()) + offset + (y * width + x) * 3;
      if (p[2] > 150 && p[0] < 80) ++blue;
    }
  EXPECT_EQ(blue, 0) << "a blue icon at the page's corner";

  ToolRun locked = RunTool("qxvui", "sheet --printer 'QXV Demo' --read-only --script " +
                                        WriteRootFile("locked.txt", "sheet\n  page 206\n  state 2261\n  state 1218\n"
                                                                    "  state 1865\n  state 1132\n  press ok\n"));
  EXPECT_EQ(locked.code, 0) << locked.out;
  EXPECT_TRUE(Has(locked.out, "control 2261 Button")) << locked.out;
  for (const char* id : {"2261", "1218"}) {
    const size_t at = locked.out.find(std::string("control ") + id + " ");
    ASSERT_NE(at, std::string::npos) << id;
    const std::string line = locked.out.substr(at, locked.out.find('\n', at) - at);
    EXPECT_TRUE(Has(line, "disabled")) << line;
  }
  // The easy-set group lists the printer's presets (the default entry only here) and stands on
  // it: the sheet's settings are the defaults.
  EXPECT_TRUE(Has(locked.out, "control 1132 ComboBox \"Default\" items 1 selected 0")) << locked.out;
  // The version button is not on the locked list.
  const size_t version = locked.out.find("control 1865 ");
  ASSERT_NE(version, std::string::npos);
  EXPECT_FALSE(Has(locked.out.substr(version, locked.out.find('\n', version) - version), "disabled")) << locked.out;
}

}  // namespace
