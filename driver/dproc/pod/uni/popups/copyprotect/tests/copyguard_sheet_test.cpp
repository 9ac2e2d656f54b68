// The copy-guard dialog on a printer of the shipped model ("CopyProtect" TYPE2), installed with
// the driver's key file, driven by qxvui scripts: what the user sees, what the DEVMODE holds
// afterwards (read back with qxvdevmode), and the stored password checked against the openssl
// command and deciphered again by the UI cipher.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "keyedprinter.h"
#include "uicipher.h"

namespace {

using Bytes = std::vector<unsigned char>;


ToolRun RunGuard(const std::string& name, const std::string& script, const std::string& extra = "") {
  return RunTool("qxvui", std::string("--printer '") + kGuard + "' --popup RunCopyProtect2EditDialog --script " +
                              WriteRootFile(name, script) + extra);
}

// The DEVMODE a run wrote (-o), field by field as qxvdevmode prints it.
std::map<std::string, std::string> Fields(const std::string& file) {
  ToolRun r = RunTool("qxvdevmode", "dump " + file);
  EXPECT_EQ(r.code, 0) << r.out;
  std::map<std::string, std::string> fields;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (size_t eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  return fields;
}

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}
std::string Hex(const Bytes& b) {
  std::string s;
  char two[3];
  for (unsigned char c : b) {
    std::snprintf(two, sizeof two, "%02x", c);
    s += two;
  }
  return s;
}

// The key material of the model's cipher row ("UI_Encryption": key id 1, model 5200) in the
// driver's key file as the sources ship it.
Bytes ModelKeyMaterial() {
  const char* source = std::getenv("QXV_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/driver/common/cipher/QXVKEYS.INI");
  bool aes = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') aes = line.rfind("[AES]", 0) == 0;
    if (aes && line.rfind("1,5200=", 0) == 0) return FromHex(line.substr(7));
  }
  ADD_FAILURE() << "no key row 1,5200";
  return {};
}

// AES-256-CBC of the text as the openssl command makes it, padded as the stored form pads: the
// pad bytes hold the pad count less one.
Bytes OpensslAes(const std::string& text) {
  const Bytes material = ModelKeyMaterial();
  if (material.size() != 20) return {};
  Bytes key(32), iv(32);
  unsigned int n = 0;
  EVP_Digest(material.data(), 10, key.data(), &n, EVP_sha256(), nullptr);
  EVP_Digest(material.data() + 10, 10, iv.data(), &n, EVP_sha256(), nullptr);
  iv.resize(16);
  Bytes plain(text.begin(), text.end());
  const size_t padded = text.size() / 16 * 16 + 16;
  plain.resize(padded, static_cast<unsigned char>(padded - text.size() - 1));
  const std::string in = QxvRootDir() + "/guard.in", out = QxvRootDir() + "/guard.out";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(plain.data()), plain.size());
  const std::string command = "openssl enc -e -nopad -aes-256-cbc -K " + Hex(key) + " -iv " + Hex(iv) + " -in " + in +
                              " -out " + out + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream f(out, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(CopyGuardDialog, PasswordCopyStoresTheCipherOfThePasswordAndNeverItsText) {
  InstallGuardPrinter();
  const std::string dir = QxvRootDir() + "/guard", dm = QxvRootDir() + "/guard.dm";
  // The model's password rule takes digits only: the letters of "Bar2024" do not go in.
  ToolRun r = RunGuard("cg.txt",
                       "dialog 215\n"
                       "  choose 3175 1\n"
                       "  type 3174 Bar2024\n"
                       "  state 3174\n"
                       "  png type.png\n"
                       "  tab 1\n"
                       "  png detail.png\n"
                       "  ok\n",
                       " --png " + dir + " -o " + dm);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 215 \"Copy Guard\"\ndialog 213\n")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3174), "\"2024\" enabled")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nCSE_CopyProtectOp: 1 -> 2\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nCopyPasswordLen: (changed)\n")) << r.out;

  std::map<std::string, std::string> f = Fields(dm);
  EXPECT_EQ(f["nCopyPasswordLen"], "16");
  const Bytes stored = FromHex(f["byCopyPassword"]);
  ASSERT_EQ(stored.size(), 73u);
  Bytes expected = OpensslAes("2024");
  ASSERT_EQ(expected.size(), 16u);
  expected.resize(73, 0);  // zero-filled behind the cipher
  EXPECT_EQ(Hex(stored), Hex(expected));
  EXPECT_EQ(f["byCopyPassword"].find(Hex(Bytes{'2', '0', '2', '4'})), std::string::npos);

  // The UI cipher reads it back.
  SetUiEncryptionSettings({kUiCipherAes, 1, 5200});
  char text[74] = {};
  std::memcpy(text, stored.data(), 16);
  EXPECT_EQ(DecryptUiText(nullptr, text, 16, 73), 4);
  EXPECT_STREQ(text, "2024");
  SetUiEncryptionSettings({kUiCipherNone, 1, 0});

  for (const char* png : {"type.png", "detail.png", "dialog-215.png"})
    EXPECT_EQ(RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + dir + "/" + png + " 2>&1").code, 0) << png;
}

TEST(CopyGuardDialog, CancelRestoresEveryByteAlsoAfterSubDialogsEndedWithOk) {
  InstallGuardPrinter();
  // The dialog runs from the Stamp/Composition page: choosing password copy there asks for the
  // password. Every change in the dialog and its sub-dialogs goes with Cancel; the sheet's OK
  // then keeps only what the page itself changed.
  ToolRun r = RunTool("qxvui", std::string("sheet --printer '") + kGuard + "' --script " +
                                   WriteRootFile("cgcancel.txt",
                                                 "sheet\n"
                                                 "  page 204\n"
                                                 "  click 1164\n"
                                                 "  choose 3175 1\n"
                                                 "  press ok\n"
                                                 "dialog 215\n"
                                                 "  choose 3175 1\n"
                                                 "  type 3174 98765\n"
                                                 "  click 3182\n"
                                                 "  click 3188\n"
                                                 "  click 3191\n"
                                                 "  click 3185\n"
                                                 "  choose 3181 9\n"
                                                 "  tab 1\n"
                                                 "  choose 3197 2\n"
                                                 "  choose 3204 1\n"
                                                 "  cancel\n"
                                                 "dialog 183\n"
                                                 "  type 2109 42\n"
                                                 "  click 2168\n"
                                                 "  ok\n"
                                                 "dialog 2083\n"
                                                 "  check 2086 1\n"
                                                 "  ok\n"));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 183 ")) << r.out;
  EXPECT_TRUE(Has(r.out, "dialog 2083 ")) << r.out;
  EXPECT_TRUE(Has(r.out, "bCopyProtect: 0 -> 1\n")) << r.out;
  for (const char* field : {"nCSE_CopyProtectOp", "byCopyPassword", "nCopyPasswordLen", "bTimeDate",
                            "bDistributionNumber", "dwStartNumber",
                            "bDigit", "CP_DateTime", "nFixedStamp", "nPatternSize", "nCPE_CP_Placement"})
    EXPECT_FALSE(Has(r.out, std::string(field))) << field << "\n" << r.out;
}

TEST(CopyGuardDialog, TheTypePageIsNotLeftWithoutAPrintItemAndReChecksTheLastOneUnchecked) {
  InstallGuardPrinter();
  ToolRun r = RunGuard("cgitems.txt",
                       "messagebox 1\n"
                       "dialog 215\n"
                       "  click 3180\n"
                       "  click 3186\n"
                       "  click 3186\n"
                       "  tab 1\n"
                       "  state 3180\n"
                       "  state 3186\n"
                       "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  // One box; the serial number, unchecked last, is checked again; the stamp stays off.
  const size_t first = r.out.find("messagebox \"Printer Driver\" \"Select at least one item to print");
  EXPECT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("messagebox", first + 1), std::string::npos) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3186), "checked")) << r.out;
  EXPECT_FALSE(Has(ControlLine(r.out, 3186), "unchecked")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3180), "unchecked")) << r.out;
  EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "bSerialNo: 0 -> 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "bStamp: 1 -> 0\n")) << r.out;
}

TEST(CopyGuardDialog, ARegisteredStampIsStoredWithItsOwnNumberAndRepeatableStampLocksPatternAndEffect) {
  InstallGuardPrinter();
  ToolRun r = RunGuard("cgstamp.txt",
                       "dialog 215\n"
                       "  choose 3175 3\n"
                       "  state 3174\n"
                       "  choose 3181 8\n"
                       "  tab 1\n"
                       "  state 3207\n"
                       "  state 3210\n"
                       "  state 3197\n"
                       "  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "nCSE_CopyProtectOp: 1 -> 4\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "nFixedStamp: 1 -> 101\n")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3174), "disabled")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3207), "disabled")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3210), "disabled")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 3197), "enabled")) << r.out;
  // An empty password stores no cipher: length 0 reads as no password.
  EXPECT_FALSE(Has(r.out, "byCopyPassword")) << r.out;
}

}  // namespace
