// The colour adjustment dialog (template 228 with its pages 230 and 231) and the colour
// configuration detail dialog (229) on printers of models compiled for "Dlg_ColorAdjust" TYPE3,
// with and without "CCD_RGBDevLink" and "EntryColorConf", driven by qxvui scripts: the pages on
// their tabs, the detail button of configuration 103, what the detail dialog shows and leaves in
// the DEVMODE, Defaults, Cancel and the printer-default buttons without the printer's lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "colourprinters.h"
#include "qxvtesttool.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

namespace {

std::string FullPrinter() { return VariantPrinter("QXV Adjust Detail", {ColorAdjustTypeLine(3)}); }

// Without device links and without the printer's colour configurations.
std::string NoDevLinkPrinter() {
  return VariantPrinter("QXV Adjust NoLink",
                        {ColorAdjustTypeLine(3), {"CCD_RGBDevLink", "CCD_RGBDevLink               \"Disable\""},
                         {"EntryColorConf", "EntryColorConf               \"Disable\""}});
}

// The printer's default DEVMODE with some keys of its settings document changed, read back.
std::string DocumentWith(const std::string& printer, const std::string& tag,
                         const std::map<std::string, std::string>& keys) {
  const std::string root = QxvRootDir();
  const std::string base = root + "/" + tag + "-base.dm", ini = root + "/" + tag + ".ini", out = root + "/" + tag + ".dm";
  EXPECT_EQ(RunTool("qxvdevmode", "default --printer '" + printer + "' -o '" + base + "'").code, 0);
  EXPECT_EQ(RunTool("qxvsettings", "oemdev write --devmode '" + base + "' -o '" + ini + "'").code, 0);
  std::ifstream in(ini);
  std::stringstream edited;
  std::string line;
  int changed = 0;
  while (std::getline(in, line)) {
    const auto it = keys.find(line.substr(0, line.find('=')));
    if (it != keys.end()) {
      line = it->first + "=" + it->second + "\r";
      ++changed;
    }
    edited << line << "\n";
  }
  in.close();
  EXPECT_EQ(changed, static_cast<int>(keys.size()));
  std::ofstream(ini, std::ios::binary) << edited.str();
  EXPECT_EQ(RunTool("qxvsettings", "oemdev read '" + ini + "' --devmode '" + base + "' -o '" + out + "'").code, 0);
  return out;
}

ToolRun RunAdjust(const std::string& printer, const std::string& name, const std::string& script,
                  const std::string& devmode = "") {
  return RunTool("qxvui", "--printer '" + printer + "' --popup RunColorAdjustDialog --script " +
                              WriteRootFile(name, script) + (devmode.empty() ? "" : " --devmode '" + devmode + "'"));
}

// Every line qxvui printed for the control, in order.
std::vector<std::string> ControlLines(const std::string& out, int id) {
  std::vector<std::string> lines;
  const std::string head = "control " + std::to_string(id) + " ";
  for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1))
    lines.push_back(out.substr(at, out.find('\n', at) - at));
  return lines;
}

// The per-user cache of the printer's colour lists, written as a printer that answered would
// have left it: two tone curves ("Curve A" 7, "Curve B" 9), no other printer entries, the
// defaults below and the engine screens with image "Dot 2" and text-and-graphics "Line 2"
// missing (-2). The key is the one the driver builds: the model's vendor name, the printer's
// driver and the printer.
void WriteColourCache(const std::string& printer) {
  const std::u16string name = Utf8ToUtf16(printer);
  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &handle, nullptr));
  DWORD needed = 0;
  GetPrinterW(handle, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(handle, 2, info.data(), needed, &needed));
  const std::u16string root = u"Software\\TERVANE\\" +
                              std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDriverName) + u"\\" +
                              name + u"\\Printer Resident";
  ClosePrinter(handle);
  auto put = [&](const std::u16string& sub, const std::u16string& value, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (root + sub).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, value.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  };
  auto number = [&](const std::u16string& sub, const std::u16string& value, int32_t n) {
    put(sub, value, REG_DWORD, &n, sizeof n);
  };
  auto text = [&](const std::u16string& value, const std::u16string& t) {
    put(u"", value, REG_SZ, t.c_str(), static_cast<DWORD>((t.size() + 1) * 2));
  };
  // A list image: 51 entries of 146 bytes, the number at +48 and the name at +50.
  auto list = [&](const std::u16string& sub, const std::u16string& count, const std::u16string& entries,
                  const std::vector<std::pair<int16_t, std::u16string>>& rows) {
    std::vector<BYTE> image(51 * 146, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
      BYTE* entry = image.data() + (i + 1) * 146;
      std::memcpy(entry + 48, &rows[i].first, 2);
      std::memcpy(entry + 50, rows[i].second.c_str(), rows[i].second.size() * 2);
    }
    number(sub, count, static_cast<int32_t>(rows.size()));
    put(sub, entries, REG_BINARY, image.data(), static_cast<DWORD>(image.size()));
  };
  list(u"\\Color Configurations", u"ColorConfigNum", u"ColorConfigList", {});
  list(u"\\RGB Source Profiles", u"RGBSrcProfileNum", u"RGBSrcProfileList", {});
  list(u"\\Destination Profiles", u"CMProfileNum", u"CMProfileList", {});
  list(u"\\RGB DeviceLink Profiles", u"CMYKProfileNum", u"CMYKProfileList", {});
  list(u"\\ToneCurves", u"ToneCurvesNum", u"ToneCurvesList", {{7, u"Curve A"}, {9, u"Curve B"}});
  text(u"ColorConfigDefaultFileName", u"Office");
  number(u"", u"CPRGBDefaultProfileColorConv", 2);
  text(u"CPRGBDefaultProfileName", u"Not on the printer");
  number(u"", u"CPRGBDefaultProfileImage", 3);
  number(u"", u"CPRGBDefaultProfileGraphics", 4);
  number(u"", u"CPRGBDefaultProfileText", 3);
  number(u"", u"CPDefaultDestProfileMethod", 1);
  text(u"CPDefaultDestProfileFileName", u"");
  for (const char16_t* link : {u"CPDefaultDevLinkNameImage", u"CPDefaultDevLinkNameGraphics", u"CPDefaultDevLinkNameText"})
    text(link, u"");
  text(u"ToneCurvesDefaultFileName", u"Curve B");
  number(u"", u"CCDefaultReplaceColorMode", 1);
  const std::pair<const char16_t*, int32_t> screens[] = {
      {u"ESAvlImgDot2", -2},      {u"ESAvlImgLine1", 1},      {u"ESAvlImgLine2", 1},
      {u"ESAvlImgStochastic", 1}, {u"ESAvlTxtGraphDot2", 1},  {u"ESAvlTxtGraphLine1", 1},
      {u"ESAvlTxtGraphLine2", -2}, {u"ESAvlTxtGraphStochastic", 1}};
  for (const auto& [value, n] : screens) number(u"\\Engine Screen", value, n);
}

// The texts qxvui saw the control draw, in order.
std::vector<std::string> DrawnTexts(const std::string& out, int id) {
  std::vector<std::string> texts;
  const std::string head = "drawn " + std::to_string(id) + " \"";
  for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
    const size_t from = at + head.size();
    texts.push_back(out.substr(from, out.find('\n', from) - from - 1));
  }
  return texts;
}

TEST(ColorAdjustDialog, ShowsBothPagesAndConfiguration103EnablesTheDetailDialogWhoseChangesCancelUndoes) {
  const std::string printer = FullPrinter();
  for (const std::string end : {"ok", "cancel"}) {
    SCOPED_TRACE(end);
    ToolRun r = RunAdjust(printer, "adjust-" + end + ".txt",
                          "dialog 228\n"
                          "  state 3418\n  state 3393\n  state 3451\n"
                          "  choose 3393 2\n"
                          "  state 3451\n"
                          "  click 3451\n"
                          "  tab 1\n"
                          "  state 3448\n  state 3449\n  drawn 3448\n"
                          "  " + end + "\n"
                          "dialog 229\n"
                          "  state 3400\n  state 3405\n  state 3413\n  drawn 3430\n  drawn 3400\n"
                          "  choose 3405 2\n"
                          "  ok\n");
    EXPECT_EQ(r.code, 0) << r.out;
    // The colour mode is not 1: the dialog opens on the configuration page.
    EXPECT_TRUE(Has(ControlLine(r.out, 3418), "items 2 selected 0")) << r.out;
    // No printer lists: the three configurations of the data file, "Printer Default" chosen.
    EXPECT_TRUE(Has(ControlLine(r.out, 3393), "items 3 selected 0 enabled")) << r.out;
    const std::vector<std::string> detail = ControlLines(r.out, 3451);
    ASSERT_EQ(detail.size(), 2u) << r.out;
    EXPECT_TRUE(Has(detail[0], "disabled")) << r.out;
    EXPECT_TRUE(Has(detail[1], " enabled")) << r.out;
    // The tone-curve page, shown by its tab, takes input; its list holds the fixed entry.
    EXPECT_TRUE(Has(ControlLine(r.out, 3448), "items 1 selected 0 enabled")) << r.out;
    EXPECT_TRUE(Has(ControlLine(r.out, 3449), " enabled")) << r.out;
    // The detail dialog: fourteen information rows, the three conversions, the device links shown.
    EXPECT_TRUE(Has(ControlLine(r.out, 3400), "items 14 ")) << r.out;
    EXPECT_TRUE(Has(ControlLine(r.out, 3405), "items 3 selected 0 enabled")) << r.out;
    EXPECT_FALSE(Has(ControlLine(r.out, 3413), "hidden")) << r.out;
    // The fixed first entries carry the names the data file gives them.
    EXPECT_EQ(DrawnTexts(r.out, 3448), std::vector<std::string>{"Not Set"}) << r.out;
    EXPECT_EQ(DrawnTexts(r.out, 3430), std::vector<std::string>{"Printer Setting"}) << r.out;
    // Without the printer's lists the information list shows the driver's defaults (a row's
    // text, then its default; the group rows and the empty defaults draw one text).
    EXPECT_EQ(DrawnTexts(r.out, 3400),
              (std::vector<std::string>{"RGB Conversion", "Off", "RGB Source Pr...", "Printer Setting",
                                        "Rendering Intent", "Images", "Perceptual", "Graphics", "Perceptual", "Text",
                                        "Perceptual", "Destination Profile", "Printer Setting", "Selected Pro...",
                                        "Printer Setting", "Device Link Prof...", "Images", "Printer Setting",
                                        "Graphics", "Printer Setting", "Text", "Printer Setting", "Tone Curve",
                                        "Not Set", "Alternate Colours", "On"}))
        << r.out;
    if (end == "ok") {
      EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
      EXPECT_TRUE(Has(r.out, "ColAdj_ColConfInfo.nIndex: 101 -> 103\n")) << r.out;
      EXPECT_TRUE(Has(r.out, "ColAdj_ColConfInfo.szName:  -> Manual\n")) << r.out;
      EXPECT_TRUE(Has(r.out, "nCCD_RGBConv: 1 -> 3\n")) << r.out;
    } else {
      // The detail dialog edited the same block: the adjustment dialog's Cancel undoes it too.
      EXPECT_TRUE(Has(r.out, "result IDCANCEL\n")) << r.out;
      EXPECT_FALSE(Has(r.out, "nCCD_RGBConv")) << r.out;
      EXPECT_FALSE(Has(r.out, "ColAdj_ColConfInfo")) << r.out;
    }
  }
}

TEST(ColorAdjustDialog, WithoutThePrintersListsOnlyTheFirstScreensAreFreeAndRefreshSaysThePrinterCannotBeAsked) {
  const std::string printer = FullPrinter();
  const std::string devmode = DocumentWith(printer, "screens", {{"nColAdj_ScrTextGraph", "2"}});
  ToolRun r = RunAdjust(printer, "adjust-screens.txt",
                        "dialog 228\n"
                        "  state 3445\n"
                        "  choose 3397 1\n"
                        "  state 3397\n"
                        "  choose 3445 4\n"
                        "  state 3445\n"
                        "  click 3450\n"
                        "  ok\n"
                        "messagebox 1\n"
                        "messagebox 1\n"
                        "messagebox 1\n",
                        devmode);
  EXPECT_EQ(r.code, 0) << r.out;
  // The document's restricted "Line 1" is put back to the first screen when the dialog opens.
  EXPECT_TRUE(Has(ControlLine(r.out, 3445), "selected 0")) << r.out;
  EXPECT_TRUE(Has(r.out, "nColAdj_ScrTextGraph: 2 -> 0\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Setting Not Available\" \"The screen \"Dot 2 (Resolution)\" is not downloaded"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Setting Not Available\" \"The screen \"Stochastic\" is not downloaded")) << r.out;
  // Both refusals put the first screen back.
  EXPECT_TRUE(Has(ControlLine(r.out, 3397), "selected 0")) << r.out;
  EXPECT_TRUE(Has(ControlLines(r.out, 3445).at(1), "selected 0")) << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Printer Driver\" \"The information could not be read from the printer.\""))
      << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "nColAdj_ScrImage")) << r.out;
}

TEST(ColorAdjustDialog, BlackAndWhiteOpensOnTheToneCurvePageWhosePrinterButtonWithoutListsSetsNoToneCurve) {
  const std::string printer = FullPrinter();
  const std::string devmode = DocumentWith(printer, "mono", {{"nColorMode", "1"}, {"ColAdj_ToneCrvInfo.nIndex", "102"}});
  ToolRun r = RunAdjust(printer, "adjust-mono.txt",
                        "dialog 228\n"
                        "  state 3418\n"
                        "  click 3449\n"
                        "  ok\n",
                        devmode);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3418), "items 2 selected 1")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "ColAdj_ToneCrvInfo.nIndex: 102 -> 101\n")) << r.out;
}

TEST(ColorAdjustDialog, DefaultsRestoreTheConfigurationAndTheToneCurveAtOnceAndRefreshThePages) {
  const std::string printer = FullPrinter();
  const std::string devmode = DocumentWith(printer, "defaults",
                                           {{"ColAdj_ColConfInfo.nIndex", "103"},
                                            {"ColAdj_ColConfInfo.szName", "Manual"},
                                            {"ColAdj_ToneCrvInfo.nIndex", "102"}});
  ToolRun r = RunAdjust(printer, "adjust-defaults.txt",
                        "dialog 228\n"
                        "  state 3393\n  state 3451\n"
                        "  click 1032\n"
                        "  state 3393\n  state 3451\n"
                        "  ok\n",
                        devmode);
  EXPECT_EQ(r.code, 0) << r.out;
  const std::vector<std::string> configs = ControlLines(r.out, 3393), detail = ControlLines(r.out, 3451);
  ASSERT_EQ(configs.size(), 2u) << r.out;
  ASSERT_EQ(detail.size(), 2u) << r.out;
  // The page was filled again: configuration 103 and its detail button, then the default.
  EXPECT_TRUE(Has(configs[0], "selected 2")) << r.out;
  EXPECT_TRUE(Has(detail[0], " enabled")) << r.out;
  EXPECT_TRUE(Has(configs[1], "selected 0")) << r.out;
  EXPECT_TRUE(Has(detail[1], "disabled")) << r.out;
  for (const char* change : {"ColAdj_ColConfInfo.nIndex: 103 -> 101\n", "ColAdj_ToneCrvInfo.nIndex: 102 -> 101\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;
}

TEST(ColorConfDetailDialog, WithoutDeviceLinksTheirGroupRowsAndConversionAreGoneAndOkTurnsTheLinkIntoOff) {
  const std::string printer = NoDevLinkPrinter();
  const std::string devmode = DocumentWith(printer, "nolink",
                                           {{"ColAdj_ColConfInfo.nIndex", "103"},
                                            {"ColAdj_ColConfInfo.szName", "Manual"},
                                            {"nCCD_RGBConv", "2"}});
  ToolRun r = RunAdjust(printer, "detail-nolink.txt",
                        "dialog 228\n"
                        "  click 3451\n"
                        "  ok\n"
                        "dialog 229\n"
                        "  state\n  drawn 3400\n"
                        "  ok\n",
                        devmode);
  EXPECT_EQ(r.code, 0) << r.out;
  // Off and source profile only; the document's device link selects the row of Off.
  EXPECT_TRUE(Has(ControlLine(r.out, 3405), "items 2 selected 0 enabled")) << r.out;
  // The information list loses its four device-link rows.
  EXPECT_TRUE(Has(ControlLine(r.out, 3400), "items 10 ")) << r.out;
  const std::vector<std::string> drawn = DrawnTexts(r.out, 3400);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Tone Curve"), 1) << r.out;
  for (const std::string& t : drawn) EXPECT_NE(t.rfind("Device Link Prof", 0), 0u) << r.out;
  for (int id : {3431, 3401, 3432, 3412, 3413, 3433, 3414, 3415, 3434, 3423, 3421})
    EXPECT_TRUE(Has(ControlLine(r.out, id), "disabled hidden")) << id << r.out;
  EXPECT_FALSE(Has(ControlLine(r.out, 3422), "hidden")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nCCD_RGBConv: 2 -> 1\n")) << r.out;
}

TEST(ColorConfDetailDialog, WithoutThePrintersListsPrinterDefaultsAndDefaultsTakeTheDriversDefaults) {
  const std::string printer = FullPrinter();
  const std::string devmode = DocumentWith(printer, "detail-defaults",
                                           {{"ColAdj_ColConfInfo.nIndex", "103"},
                                            {"ColAdj_ColConfInfo.szName", "Manual"},
                                            {"nCCD_RGBConv", "3"},
                                            {"nCCD_RGBRender_Img", "4"},
                                            {"nCCD_DestProfMethod", "2"},
                                            {"bCCD_AltCol", "0"}});
  for (const std::string button : {"3403", "1032"}) {
    SCOPED_TRACE(button);
    ToolRun r = RunAdjust(printer, "detail-defaults-" + button + ".txt",
                          "dialog 228\n"
                          "  click 3451\n"
                          "  ok\n"
                          "dialog 229\n"
                          "  state 3405\n"
                          "  click " + button + "\n"
                          "  state 3405\n  state 3416\n"
                          "  ok\n",
                          devmode);
    EXPECT_EQ(r.code, 0) << r.out;
    const std::vector<std::string> conversion = ControlLines(r.out, 3405);
    ASSERT_EQ(conversion.size(), 2u) << r.out;
    EXPECT_TRUE(Has(conversion[0], "selected 2")) << r.out;
    EXPECT_TRUE(Has(conversion[1], "selected 0")) << r.out;
    EXPECT_TRUE(Has(ControlLine(r.out, 3416), " checked")) << r.out;
    for (const char* change : {"nCCD_RGBConv: 3 -> 1\n", "nCCD_RGBRender_Img: 4 -> 3\n", "nCCD_DestProfMethod: 2 -> 0\n",
                               "bCCD_AltCol: 0 -> 1\n"})
      EXPECT_TRUE(Has(r.out, change)) << change << r.out;
  }
}

TEST(ColorAdjustDialog, WithThePrintersCachedListsOnlyTheScreensItLacksAreRefusedAndTheButtonsTakeItsDefaults) {
  const std::string printer = FullPrinter();
  WriteColourCache(printer);
  const std::string devmode = DocumentWith(printer, "cached",
                                           {{"ColAdj_ColConfInfo.nIndex", "103"},
                                            {"ColAdj_ColConfInfo.szName", "Manual"},
                                            {"nCCD_RGBConv", "3"},
                                            {"bCCD_AltCol", "1"}});
  ToolRun r = RunAdjust(printer, "adjust-cached.txt",
                        "dialog 228\n"
                        "  choose 3397 1\n"
                        "  choose 3397 2\n"
                        "  choose 3445 3\n"
                        "  choose 3445 4\n"
                        "  click 3451\n"
                        "  tab 1\n"
                        "  state 3448\n"
                        "  click 3449\n"
                        "  ok\n"
                        "dialog 229\n"
                        "  state 3422\n  drawn 3400\n"
                        "  click 3403\n"
                        "  ok\n"
                        "messagebox 1\n"
                        "messagebox 1\n",
                        devmode);
  EXPECT_EQ(r.code, 0) << r.out;
  // Image "Dot 2" and text-and-graphics "Line 2" are refused, the others taken.
  EXPECT_TRUE(Has(r.out, "The screen \"Dot 2 (Resolution)\" is not downloaded")) << r.out;
  EXPECT_TRUE(Has(r.out, "The screen \"Line 2\" is not downloaded")) << r.out;
  EXPECT_FALSE(Has(r.out, "\"Line 1\" is not downloaded")) << r.out;
  EXPECT_FALSE(Has(r.out, "\"Stochastic\" is not downloaded")) << r.out;
  EXPECT_TRUE(Has(r.out, "nColAdj_ScrImage: 0 -> 2\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nColAdj_ScrTextGraph: 0 -> 4\n")) << r.out;
  // The tone-curve lists hold the fixed entry and the two printer's curves.
  EXPECT_TRUE(Has(ControlLine(r.out, 3448), "items 3 selected 0")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3422), "items 3 selected 0")) << r.out;
  // The printer's default curve by its name, in both dialogs.
  for (const char* change : {"ColAdj_ToneCrvInfo.nIndex: 101 -> 9\n", "ColAdj_ToneCrvInfo.szName:  -> Curve B\n",
                             "CCD_ToneCrvInfo.nIndex: 101 -> 9\n", "CCD_ToneCrvInfo.szName:  -> Curve B\n",
                             // the printer's conversion, renderings and method; replace-colour mode 1
                             // turns the alternative colour off
                             "nCCD_RGBConv: 3 -> 2\n", "nCCD_DestProfMethod: 0 -> 1\n", "bCCD_AltCol: 1 -> 0\n"})
    EXPECT_TRUE(Has(r.out, change)) << change << r.out;
  // The information list shows the printer's defaults; the destination profile and the device
  // links it names are empty.
  EXPECT_EQ(DrawnTexts(r.out, 3400),
            (std::vector<std::string>{"RGB Conversion", "Device Link Profile", "RGB Source Pr...", "Not on the printer",
                                      "Rendering Intent", "Images", "Perceptual", "Graphics", "Saturation", "Text",
                                      "Perceptual", "Destination Profile", "Select Profile", "Selected Pro...",
                                      "Device Link Prof...", "Images", "Graphics", "Text", "Tone Curve", "Curve B",
                                      "Alternate Colours", "Off"}))
      << r.out;
  // The renderings of images and text are the driver's already; the source profile the printer
  // names is not in its list, so the selection stays.
  EXPECT_FALSE(Has(r.out, "nCCD_RGBRender_Img")) << r.out;
  EXPECT_TRUE(Has(r.out, "nCCD_RGBRender_Graph: 3 -> 4\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "CCD_RGBSrcProfInfo")) << r.out;
}

}  // namespace
