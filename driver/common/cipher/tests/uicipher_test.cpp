// The UI cipher against the openssl command (AES-256-CBC, DES-ECB from the legacy provider) for
// each key source, the refusals of damaged ciphers, the DES limits, mode 0 and the printer's key
// information.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qxvtestprinter.h"
#include "uicipher.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Checks the cipher against results worked out a second way: the expected bytes are padded and
// keyed here, then enciphered by the openssl command. The keys come from the same key file, read
// by a parser of its own, so an error in the cipher's key lookup shows up as a mismatch. The
// fixtures set the process-wide settings before a test and put them back after it, and the printer
// tests also start without a stored key value. The openssl command and its legacy provider must be
// available.
std::string Hex(const Bytes& b) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// Takes two digits at a time; a single digit left at the end is ignored.
Bytes FromHex(const std::string& h) {
  Bytes b;
  for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return b;
}

// The key file as the tests read it: its own small parser, not the cipher's.
std::map<std::string, std::string> KeyFile() {
  // QXV_BIN_DIR must be set and name the directory of the module that holds the cipher, or the two
  // sides would read different key files.
  std::ifstream in(std::string(getenv("QXV_BIN_DIR")) + "/QXVKEYS.INI");
  std::map<std::string, std::string> rows;
  std::string line, section;
  while (std::getline(in, line)) {
    // The file may have Windows line ends; a carriage return left in place would become part of
    // the key.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    size_t eq = line.find('=');
    // Keys look like "AES/1,5200" or "Default/Key", with the text before the equals sign kept as
    // written. The end row is "AES/-1".
    rows[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
  }
  return rows;
}

Bytes Sha256(const unsigned char* data, size_t n) {
  Bytes out(32);
  unsigned int len = 0;
  EVP_Digest(data, n, out.data(), &len, EVP_sha256(), nullptr);
  return out;
}

// Runs the openssl command over the bytes and answers its output.
Bytes OpensslEnc(const std::string& args, const Bytes& in) {
  std::string dir = QxvRootDir();
  std::filesystem::create_directories(dir);
  std::string inPath = dir + "/enc.in", outPath = dir + "/enc.out";
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the command reads it.
  std::ofstream(inPath, std::ios::binary).write(reinterpret_cast<const char*>(in.data()), in.size());
  // The input is already padded in the driver's own way; without -nopad the command would add a
  // further block.
  std::string command = "openssl enc -e -nopad " + args + " -in " + inPath + " -out " + outPath + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream f(outPath, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// AES of the text as the stored form lays it out: pad bytes hold the pad count minus one.
Bytes ExpectedAes(const Bytes& material, const std::string& text) {
  Bytes plain(text.begin(), text.end());
  size_t padded = text.size() / 16 * 16 + 16;
  // "Secret-1" has 8 characters, so 8 bytes of value 7 fill the block; 16 characters get a whole
  // block of value 15.
  plain.resize(padded, static_cast<unsigned char>(padded - text.size() - 1));
  Bytes key = Sha256(material.data(), 10), iv = Sha256(material.data() + 10, 10);
  // SHA-256 gives 32 bytes, of which the AES vector takes the first 16.
  iv.resize(16);
  return OpensslEnc("-aes-256-cbc -K " + Hex(key) + " -iv " + Hex(iv), plain);
}

Bytes ExpectedDes(const Bytes& key, const std::string& text) {
  Bytes plain(text.begin(), text.end());
  // First filled to 64 with plus signs, then to 72 with bytes of value 8. The text must not be
  // over 64 long, or the first resize would cut it.
  plain.resize(64, '+');
  plain.resize(72, 8);
  return OpensslEnc("-des-ecb -provider legacy -provider default -K " + Hex(key), plain);
}

// Takes the length from the caller because a cipher may contain zero bytes.
Bytes Cipher(const char* buffer, int length) { return Bytes(buffer, buffer + length); }

// Settings and key cache belong to the process and not to the test, so TearDown puts both back;
// otherwise a test could pass or fail by what ran before it.
class UiCipher : public testing::Test {
 protected:
  void SetUp() override { SetUiEncryptionSettings({kUiCipherAes, 1, 0}); }
  void TearDown() override {
    SetUiEncryptionSettings({kUiCipherNone, 1, 0});
    ClearPrinterUiKeyCache();
  }
  std::map<std::string, std::string> keys = KeyFile();
};

// Model 4711 and key id 9 have no row of their own and must end at the end row. The second half
// covers the two sources without a table, the default key and a key text given by the caller.
TEST_F(UiCipher, AesMatchesOpensslForEveryTableRowAndTheDefaultKey) {
  struct Case {
    int keyId, modelId;
    const char* row;
  } cases[] = {
      {1, 0, "AES/1,0"},      {1, 5200, "AES/1,5200"}, {1, 5300, "AES/1,5300"}, {2, 0, "AES/2,0"},
      {2, 5200, "AES/2,5200"}, {3, 0, "AES/3,0"},       {1, 4711, "AES/-1"},     {9, 0, "AES/-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_TRUE(keys.count(c.row));
    SetUiEncryptionSettings({kUiCipherAes, c.keyId, c.modelId});
    // Lengths 0, 8, 16 and 20 give ciphers of 16, 16, 32 and 32 bytes, so the empty text and the
    // extra block after a full one are both covered.
    for (std::string text : {std::string(""), std::string("Secret-1"), std::string(16, 'x'), std::string(20, 'k')}) {
      char buffer[81] = {};
      std::memcpy(buffer, text.data(), text.size());
      int length = EncryptUiText(nullptr, buffer, sizeof buffer);
      EXPECT_EQ(Cipher(buffer, length), ExpectedAes(FromHex(keys[c.row]), text));
      EXPECT_EQ(DecryptUiText(nullptr, buffer, length, sizeof buffer), static_cast<int>(text.size()));
      // Compares up to the first zero, so this also shows that the plain text is ended properly.
      EXPECT_EQ(std::string(buffer), text);
    }
  }
  // Key id 0 without a printer: the default key's 20 digits; an explicit key text likewise.
  SetUiEncryptionSettings({kUiCipherAes, 0, 0});
  std::string digits = keys["Default/Key"];
  ASSERT_EQ(digits.size(), 20u);
  // 20 characters need 32 cipher bytes, and the last of the 33 takes the closing zero.
  char buffer[33] = "twenty characters!!!";
  int length = EncryptUiText(nullptr, buffer, sizeof buffer);
  EXPECT_EQ(length, 32);
  EXPECT_EQ(Cipher(buffer, length), ExpectedAes(Bytes(digits.begin(), digits.end()), "twenty characters!!!"));
  // The smallest buffer that holds one block and its zero.
  char own[17] = "abc";
  const char* keyText = "01234567890123456789";
  length = EncryptUiTextAesWithKey(keyText, own, sizeof own, 0, 0);
  EXPECT_EQ(Cipher(own, length), ExpectedAes(Bytes(keyText, keyText + 20), "abc"));
  EXPECT_EQ(DecryptUiTextAesWithKey(keyText, own, length, sizeof own, 0, 0), 3);
  EXPECT_STREQ(own, "abc");
}

// Key id 3 and model 5200 are set so that a form which wrongly used the configured ids would give
// a different cipher from row "1,0".
TEST_F(UiCipher, AesFormsTakeTableKeyOneInDesMode) {
  SetUiEncryptionSettings({kUiCipherDes, 3, 5200});
  char buffer[49] = "interim answer";
  int length = EncryptUiTextAes(nullptr, buffer, sizeof buffer);
  EXPECT_EQ(Cipher(buffer, length), ExpectedAes(FromHex(keys["AES/1,0"]), "interim answer"));
  EXPECT_EQ(DecryptUiTextAes(nullptr, buffer, length, sizeof buffer), 14);
  EXPECT_STREQ(buffer, "interim answer");
}

TEST_F(UiCipher, DesMatchesOpensslAndRefusesTextsItWouldCut) {
  SetUiEncryptionSettings({kUiCipherDes, 1, 5200});
  char buffer[73] = "pass word 42";
  int length = EncryptUiText(nullptr, buffer, sizeof buffer);
  ASSERT_EQ(length, 72);
  EXPECT_EQ(Cipher(buffer, length), ExpectedDes(FromHex(keys["DES/1,5200"]), "pass word 42"));
  // The cipher fills bytes 0 to 71, so the field of 73 has just this one left for the zero.
  EXPECT_EQ(buffer[72], 0);
  EXPECT_EQ(DecryptUiText(nullptr, buffer, length, sizeof buffer), 12);
  EXPECT_STREQ(buffer, "pass word 42");

  // The explicit form and the end row.
  char other[73] = "x";
  // Key id 8 is expected to have no DES row, so the end row must serve.
  EXPECT_EQ(EncryptUiTextDes(73, 8, 0, other), 72);
  EXPECT_EQ(Cipher(other, 72), ExpectedDes(FromHex(keys["DES/-1"]), "x"));

  // 64 bytes are carried whole; 65 bytes and a "+" are refused and left as they were.
  std::string sixtyFour(64, 'q');
  // 64 characters leave no room for a plus sign, so here the text ends at the padding alone.
  char full[73] = {};
  std::memcpy(full, sixtyFour.data(), 64);
  ASSERT_EQ(EncryptUiTextDes(73, 1, 0, full), 72);
  EXPECT_EQ(DecryptUiTextDes(full, 72, 73, 1, 0), 64);
  EXPECT_EQ(std::string(full), sixtyFour);
  for (std::string text : {std::string(65, 'q'), std::string("a+b")}) {
    // Larger than a DES field so that the 65 characters and a zero fit; the refusal then comes
    // from the text and not from the capacity.
    char refused[81] = {};
    std::memcpy(refused, text.data(), text.size());
    EXPECT_FALSE(CanCarryDes(refused));
    // A refused text has to stay whole, because the caller may want to store it in another form.
    EXPECT_EQ(EncryptUiTextDes(81, 1, 0, refused), 0);
    EXPECT_EQ(std::string(refused), text);
  }
  EXPECT_TRUE(CanCarryDes("plain"));
  // One byte short of the 72 that the cipher needs.
  char shortField[71] = "text";
  EXPECT_EQ(EncryptUiTextDes(71, 1, 0, shortField), 0);
  EXPECT_STREQ(shortField, "text");
}

// Each damaged cipher answers 0 with the buffer wiped, never a length past the field.
TEST_F(UiCipher, DamagedCiphersAreRefused) {
  char good[49] = "hello";
  int length = EncryptUiText(nullptr, good, sizeof good);
  // A single block, so the damage below hits the same block that holds the padding.
  ASSERT_EQ(length, 16);
  struct Case {
    const char* what;
    int length, capacity;
    int flip;  // byte to change, -1 none
  } cases[] = {
      {"zero length", 0, 49, -1},   {"negative length", -16, 49, -1}, {"above the capacity", 64, 49, -1},
      {"length above the field", 32, 16, -1}, {"not whole blocks", 15, 49, -1}, {"damaged last block", 16, 49, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Larger than the capacities in the table, so the wiped range can be compared in full for each
    // case.
    char buffer[64] = {};
    std::memcpy(buffer, good, 16);
    // Changing one cipher byte garbles the whole block when it is deciphered, and the padding
    // check has to notice it.
    if (c.flip >= 0) buffer[c.flip] = static_cast<char>(buffer[c.flip] ^ 0x5A);
    EXPECT_EQ(DecryptUiText(nullptr, buffer, c.length, c.capacity), 0);
    // The whole capacity must be zero, not just the stated length, even when that length is 0 or
    // negative.
    EXPECT_EQ(std::string(buffer, c.capacity > 0 ? c.capacity : 0), std::string(c.capacity > 0 ? c.capacity : 0, '\0'));
  }
  // A DES cipher cut short or of a partial block is refused too.
  SetUiEncryptionSettings({kUiCipherDes, 1, 0});
  char des[73] = "abc";
  ASSERT_EQ(EncryptUiText(nullptr, des, 73), 72);
  char copy[73];
  std::memcpy(copy, des, 73);
  // 71 is not a multiple of the 8-byte DES block.
  EXPECT_EQ(DecryptUiText(nullptr, copy, 71, 73), 0);
  // The refused call wiped the copy, so it is filled again before the next one.
  std::memcpy(copy, des, 73);
  // 72 bytes are whole blocks but don't fit the stated capacity of 64.
  EXPECT_EQ(DecryptUiText(nullptr, copy, 72, 64), 0);
  EXPECT_EQ(DecryptUiText(nullptr, nullptr, 72, 73), 0);
}

TEST_F(UiCipher, AesPaddingAndCapacity) {
  // 15 characters and one pad byte fill the buffer exactly, so the cipher has no zero behind it
  // and only the length is checked.
  char exact[16] = "fifteen chars!!";
  EXPECT_EQ(EncryptUiText(nullptr, exact, 16), 16);
  char tooSmall[32] = "sixteen chars!!!";
  // 16 characters need 32 bytes. With 31 the call must refuse before it writes, which the next
  // check confirms.
  EXPECT_EQ(EncryptUiText(nullptr, tooSmall, 31), 0);
  EXPECT_STREQ(tooSmall, "sixteen chars!!!");
  EXPECT_EQ(EncryptUiText(nullptr, nullptr, 32), 0);
}

// Mode 0 enciphers with the configured key; a field an older driver stored in the clear is read
// as it stands.
TEST_F(UiCipher, ModeZeroKeepsNoTextInTheClear) {
  SetUiEncryptionSettings({kUiCipherNone, 1, 0});
  char buffer[73] = "clear text";
  int length = EncryptUiText(nullptr, buffer, sizeof buffer);
  EXPECT_EQ(Cipher(buffer, length), ExpectedAes(FromHex(keys["AES/1,0"]), "clear text"));
  EXPECT_EQ(DecryptUiText(nullptr, buffer, length, sizeof buffer), 10);
  EXPECT_STREQ(buffer, "clear text");
  // 14 characters fail as a partial block; 16 and 32 are whole blocks, so they are deciphered
  // first and only the padding check shows them to be plain text.
  for (std::string legacy : {std::string("older password"), std::string(16, 'p'), std::string(32, 'z')}) {
    char field[73] = {};
    std::memcpy(field, legacy.data(), legacy.size());
    EXPECT_EQ(DecryptUiText(nullptr, field, static_cast<int>(legacy.size()), sizeof field),
              static_cast<int>(legacy.size()));
    EXPECT_EQ(std::string(field), legacy);
  }
}

// Installs the printer once for the suite, but opens it and removes its key value for each test,
// so that no test depends on what another one stored.
class PrinterKey : public UiCipher {
 protected:
  static void SetUpTestSuite() { InstallTestPrinter(u"Cipher Printer", u"Cipher Driver"); }
  void SetUp() override {
    // The base SetUp has to be called by hand, as this one overrides it; the same holds for
    // TearDown.
    UiCipher::SetUp();
    printer = OpenTestPrinter(u"Cipher Printer");
    ASSERT_NE(printer, nullptr);
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"InitDataBackup"));
  }
  void TearDown() override {
    ClosePrinter(printer);
    UiCipher::TearDown();
  }
  // Reads the value straight from the printer, past the cipher's cache; an absent value gives an
  // empty result.
  Bytes KeyInfo() {
    BYTE data[128];
    DWORD type = 0, size = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"InitDataBackup"), &type, data, sizeof data, &size) !=
        ERROR_SUCCESS)
      return {};
    return Bytes(data, data + size);
  }
  HANDLE printer = nullptr;
};

TEST_F(PrinterKey, KeyInformationIsMadeOnceAndKeepsOldCiphersReadable) {
  // Only key id 0 uses the printer's value, so this must come before the value is made.
  SetUiEncryptionSettings({kUiCipherAes, 0, 0});
  SetUIAesKeyInfo(printer);
  Bytes first = KeyInfo();
  ASSERT_EQ(first.size(), 64u);
  char text[kUiPrinterKeyTextSize];
  ASSERT_TRUE(GetPrinterUiKeyText(printer, text));
  // The key text: pair i from bytes i and 63 - i.
  std::string expected;
  // Works out the key text from the raw value without the cipher's help, so a wrong pairing of
  // bytes shows here.
  for (int i = 0; i < 10; ++i) expected += Hex({static_cast<unsigned char>(first[i] ^ first[63 - i])});
  EXPECT_EQ(std::string(text), expected);

  char buffer[33] = "printer secret";
  int length = EncryptUiText(printer, buffer, sizeof buffer);
  // The 20 hex characters go in as characters; the ten bytes they spell would give another key.
  EXPECT_EQ(Cipher(buffer, length), ExpectedAes(Bytes(expected.begin(), expected.end()), "printer secret"));

  SetUIAesKeyInfo(printer);  // a second initialisation keeps the value
  EXPECT_EQ(KeyInfo(), first);
  // Forces the key text to be built again from the stored value, so deciphering shows that the
  // value itself is enough.
  ClearPrinterUiKeyCache();
  EXPECT_EQ(DecryptUiText(printer, buffer, length, sizeof buffer), 14);
  EXPECT_STREQ(buffer, "printer secret");
}

TEST_F(PrinterKey, ShortValueIsReplacedAndOtherKeyIdsWriteNothing) {
  SetUiEncryptionSettings({kUiCipherAes, 1, 0});
  SetUIAesKeyInfo(printer);
  // With key id 1 the call must leave the printer without a value.
  EXPECT_TRUE(KeyInfo().empty());
  char text[kUiPrinterKeyTextSize];
  EXPECT_FALSE(GetPrinterUiKeyText(printer, text));

  SetUiEncryptionSettings({kUiCipherAes, 0, 0});
  // 41 bytes is the longest value that still counts as too short.
  BYTE shortInfo[41] = {1, 2, 3};
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"InitDataBackup"), REG_BINARY, shortInfo, 41),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(GetPrinterUiKeyText(printer, text));  // too short: the default key serves
  char buffer[17] = "x";
  int length = EncryptUiText(printer, buffer, sizeof buffer);
  std::string digits = keys["Default/Key"];
  EXPECT_EQ(Cipher(buffer, length), ExpectedAes(Bytes(digits.begin(), digits.end()), "x"));
  // The short value counts as absent, so this call must put a full one of 64 bytes in its place.
  SetUIAesKeyInfo(printer);
  Bytes made = KeyInfo();
  EXPECT_EQ(made.size(), 64u);
  EXPECT_NE(made, Bytes(64, 0));
  // The earlier FALSE must not have been remembered: the new value is used without clearing the
  // cache.
  EXPECT_TRUE(GetPrinterUiKeyText(printer, text));
}

}  // namespace
