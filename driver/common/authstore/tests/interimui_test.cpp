// The middle-server input record and the device-information cache over setting records laid out
// byte by byte from their stored layout (not through the structs), a hostile record among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "authstore.h"
#include "controlinfo.h"
#include "interimui.h"
#include "qxvtestprinter.h"
#include "uicipher.h"

namespace {

// Builds setting records as raw bytes, hands them to the code under test through a struct pointer
// and checks what comes back. Two paths start from such a record: one turns the field defaults
// into enciphered interim entries read by slot, the other packs the record into the registry value
// "ControlInfo" and unpacks it again. Both take the printer handle and rely on the process-wide
// cipher settings, which the fixture sets before each test and resets afterwards. A separate group
// of checks judges typed input against the rules held in a field definition.
constexpr char16_t kCompany[] = u"QXV Test Company";

// Writes a setting record by its byte offsets.
class SettingWriter {
 public:
  // The size leaves room for 100 fields: 36 + 100 * 9028 = 902836, which is where the trailer
  // starts. The zero fill supplies the terminators that Text does not write.
  SettingWriter() : bytes(903772, 0) {}
  void Header(const char* text) { Text(0, text, 32); }
  void Count(int16_t n) { std::memcpy(&bytes[32], &n, 2); }
  void Trailer(const char* text) { Text(902836, text, 48); }
  size_t Field(int i) const { return 36 + 9028 * static_cast<size_t>(i); }
  // Sets only the part common to all kinds; the data from offset 364 on depends on the kind and is
  // written by the caller. A second Define with a shorter text leaves the tail of the first one in
  // place.
  void Define(int i, int kind, const char* label, const char* id, int display = 1, int input = 1) {
    size_t f = Field(i);
    Text(f + 1, label, 64);
    Text(f + 321, id, 32);
    bytes[f + 353] = static_cast<BYTE>(display);
    bytes[f + 354] = static_cast<BYTE>(input);
    bytes[f + 363] = static_cast<BYTE>(kind);
  }
  // A text as long as its field or longer fills it without a terminator, which several tests use
  // on purpose.
  void Text(size_t at, const char* text, size_t size) { std::memcpy(&bytes[at], text, strnlen(text, size)); }
  void Fill(size_t at, char c, size_t n) { std::memset(&bytes[at], c, n); }
  void Byte(size_t at, int v) { bytes[at] = static_cast<BYTE>(v); }
  void Int32(size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); }
  void Int16(size_t at, int16_t v) { std::memcpy(&bytes[at], &v, 2); }
  // The pointer looks into the writer's own buffer, so bytes written later show through it and it
  // must not outlive the writer.
  const MsSettingRecord* Record() const { return reinterpret_cast<const MsSettingRecord*>(bytes.data()); }
  std::vector<BYTE> bytes;
};

class Interim : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallTestPrinter(u"Interim Printer", u"Interim Driver"); }
  void SetUp() override {
    printer = OpenTestPrinter(u"Interim Printer");
    ASSERT_NE(printer, nullptr);
    // Slots are written and read under the same process-wide key choice, so it must be set before
    // a test stores anything.
    SetUiEncryptionSettings({kUiCipherAes, 1, 0});
  }
  void TearDown() override {
    ClosePrinter(printer);
    SetUiEncryptionSettings({kUiCipherNone, 1, 0});
  }
  std::string Read(const InterimUiEntry& e, InterimSlot slot) {
    char out[512];
    EXPECT_TRUE(ReadInterimText(printer, &e, slot, out, sizeof out));
    return out;
  }
  // The offset counts from the start of the entry, not of its value; the two bytes are copied out
  // so that no alignment is assumed.
  uint16_t Length(const InterimUiEntry& e, int at) {
    uint16_t n = 0;
    std::memcpy(&n, reinterpret_cast<const BYTE*>(&e) + at, 2);
    return n;
  }
  HANDLE printer = nullptr;
};

TEST_F(Interim, DefaultsOfEveryKind) {
  SettingWriter w;
  w.Header("DQM5200 middle server header text!");
  w.Trailer("closing words");
  w.Count(7);
  w.Define(0, 1, "Name", "F-NAME");
  w.Text(w.Field(0) + 364, "hello", 256);
  w.Define(1, 2, "Copies", "F-NUM");
  w.Int32(w.Field(1) + 624, -42);
  w.Define(2, 4, "When", "F-DATE");
  size_t d = w.Field(2) + 706;
  // Each part out of range is moved to the nearest limit: year 12000 becomes 9999, month 13
  // becomes 12, day 0 becomes 1 and minute 75 becomes 59. In the zone "+5" loses its sign and "20"
  // minutes becomes "30".
  w.Int16(d, 12000);
  w.Text(d + 2, "13", 8);
  w.Text(d + 10, "0", 8);
  w.Text(d + 18, "7", 8);
  w.Text(d + 26, "75", 8);
  w.Text(d + 34, "+5", 8);
  w.Text(d + 42, "20", 8);
  w.Byte(d + 50, 4);
  w.Define(3, 4, "Zone", "F-ZONE");
  // A zone of minus thirty minutes has no hour digit to carry the sign, so "0" and "-30" must come
  // back as "-0" and "30".
  w.Text(w.Field(3) + 706 + 34, "0", 8);
  w.Text(w.Field(3) + 706 + 42, "-30", 8);
  w.Define(4, 6, "Tray", "F-LIST");
  size_t l = w.Field(4) + 1014;
  // The default names no item of the list, so the entry must end up with selection byte 0 and an
  // empty text.
  w.Text(l, "NOSUCH", 32);
  w.Byte(l + 33, 2);
  w.Text(l + 34, "A4", 32);
  w.Text(l + 34 + 168, "LETTER", 32);
  w.Define(5, 7, "Hidden", "F-SEVEN");
  w.Define(6, 6, "Tray 2", "F-LIST2");
  l = w.Field(6) + 1014;
  // The default differs from the second item only in case; it must match, and the stored text
  // takes the item's spelling "LETTER".
  w.Text(l, "letter", 32);
  w.Byte(l + 33, 2);
  w.Text(l + 34, "A4", 32);
  w.Text(l + 34 + 168, "LETTER", 32);

  ASSERT_TRUE(RebuildInterimUi(printer, kCompany, w.Record()));
  InterimUiRecord r{}, tmp{};
  ASSERT_TRUE(ReadInterimUi(printer, kCompany, &r));
  ASSERT_TRUE(ReadInterimUiTmp(printer, kCompany, &tmp));
  // A rebuild writes the record and its temporary twin alike, so the two must agree byte for byte.
  EXPECT_EQ(std::memcmp(&r, &tmp, sizeof r), 0);
  EXPECT_EQ(r.revision, 0u);
  EXPECT_EQ(r.count, 7);
  // The header fills all 32 source bytes; the copy gives up the last one for its terminator and
  // keeps 31 characters.
  EXPECT_EQ(std::string(r.header), std::string("DQM5200 middle server header te"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.trailer), 13), "closing words");

  EXPECT_EQ(std::string(r.entries[0].id), "F-NAME");
  EXPECT_EQ(Read(r.entries[0], InterimTextSlot(1)), "hello");
  // Five characters are padded to one AES block of 16 bytes, and the length field holds the size
  // of the cipher, not of the text.
  EXPECT_EQ(Length(r.entries[0], 438), 16);
  EXPECT_EQ(Read(r.entries[1], InterimTextSlot(2)), "-42");
  const char* date[] = {"9999", "12", "1", "7", "59", "5", "30"};
  EXPECT_EQ(r.entries[2].value[0], 4);
  for (int i = 0; i < kInterimDateParts; ++i) EXPECT_EQ(Read(r.entries[2], InterimDateSlot(i)), date[i]) << i;
  EXPECT_EQ(Read(r.entries[3], InterimDateSlot(5)), "-0");
  EXPECT_EQ(Read(r.entries[3], InterimDateSlot(6)), "30");
  // Offset 72 counts from the start of the entry and the value begins at 36, hence the
  // subtraction.
  EXPECT_EQ(r.entries[4].value[72 - 36], 0);
  EXPECT_EQ(Read(r.entries[4], InterimTextSlot(6)), "");
  EXPECT_EQ(r.entries[6].value[72 - 36], 1);
  EXPECT_EQ(Read(r.entries[6], InterimTextSlot(6)), "LETTER");
  EXPECT_EQ(r.entries[5].kind, 7);
  // A kind without a stored default leaves its whole value zero, the length in the last two bytes
  // included.
  EXPECT_EQ(std::vector<BYTE>(r.entries[5].value, r.entries[5].value + 404), std::vector<BYTE>(404, 0));

  EXPECT_EQ(FindInterimEntry(&r, &w.Record()->fields[4]), &r.entries[4]);
  // The id stays the same and only the kind changes, which shows that an equal id alone is no
  // match.
  MsFieldDefinition other = w.Record()->fields[4];
  other.kind = 1;
  EXPECT_EQ(FindInterimEntry(&r, &other), nullptr);
}

// Counts and texts beyond their fields: at most 100 nodes, 10 entries, 20 list items, and the
// longest texts cut at a UTF-8 boundary to what the cipher field carries, never stored empty.
TEST_F(Interim, HostileSettingRecordIsBounded) {
  SettingWriter w;
  w.Count(32000);
  // The kinds run from 1 to 10, so the walk also meets numbers for which these tests set up no
  // data.
  for (int i = 0; i < 100; ++i) w.Define(i, 1 + i % 10, "label", ("ID" + std::to_string(i)).c_str());
  w.Define(0, 1, "Long", "F-LONG");
  w.Fill(w.Field(0) + 364, 'a', 256);  // no terminator: the next bytes must not be read
  w.Byte(w.Field(0) + 364 + 256, 'Z');
  w.Define(4, 5, "Message", "F-MSG");
  std::string accents;
  for (int i = 0; i < 128; ++i) accents += "\xc3\xa9";  // 256 bytes of two-byte sequences
  w.Text(w.Field(4) + 758, accents.c_str(), 256);
  w.Define(5, 6, "List", "F-LIST");
  w.Byte(w.Field(5) + 1014 + 33, 255);

  int nodes = 0;
  // The caller owns the list and must give it back through FreeFieldNodes.
  MsFieldNode* list = BuildFieldNodes(w.Record());
  for (MsFieldNode* n = list; n; n = n->next) ++nodes;
  FreeFieldNodes(list);
  EXPECT_EQ(nodes, 100);

  InterimUiRecord r{};
  BuildInterimDefaults(printer, w.Record(), &r);
  EXPECT_EQ(r.count, 10);
  // All 256 bytes are kept here although the source has no terminator; the 'Z' behind them would
  // show a read past the field.
  EXPECT_EQ(Read(r.entries[0], InterimTextSlot(1)), std::string(256, 'a'));
  std::string msg = Read(r.entries[4], InterimTextSlot(5));
  EXPECT_EQ(msg, accents);  // 256 bytes fit the 399 the field carries

  // A text that does not fit is cut before a split sequence and still stored.
  InterimUiEntry e{};
  std::string huge;
  for (int i = 0; i < 300; ++i) huge += "\xc3\xa9";
  StoreInterimText(printer, &e, InterimTextSlot(1), huge.c_str());
  EXPECT_GT(Length(e, 438), 0);
  // The text has 600 bytes and the field carries 399. Byte 399 would be the first half of a
  // sequence, so the cut falls at 398, after 199 whole characters.
  EXPECT_EQ(Read(e, InterimTextSlot(1)), huge.substr(0, 398));

  // The same record cached and read back: ten entries, twenty list items, nothing past a field.
  ASSERT_TRUE(SaveControlInfo(printer, kCompany, 3, w.Record()));
  auto back = std::make_unique<MsSettingRecord>();
  ASSERT_TRUE(LoadControlInfo(printer, kCompany, back.get()));
  // The count comes back as it was stored, not lowered to the ten entries kept, so whoever loops
  // over the loaded fields must bound the loop separately.
  EXPECT_EQ(back->count, 32000);
  EXPECT_EQ(back->fields[5].k6.list.count, 20);
  // The cached copy reserves a byte for the terminator, so 255 characters remain where the interim
  // entry kept 256.
  EXPECT_EQ(std::string(back->fields[0].k1.text), std::string(255, 'a'));
  EXPECT_EQ(back->fields[10].kind, 0);

  w.Count(-3);
  // A negative count is treated as no fields: the list is null, and the rebuild still succeeds.
  EXPECT_EQ(BuildFieldNodes(w.Record()), nullptr);
  EXPECT_TRUE(RebuildInterimUi(printer, kCompany, w.Record()));
}

TEST_F(Interim, FieldChecks) {
  SettingWriter w;
  // Input 3 makes a value required: the empty text fails here but passes for field 3, which has
  // input 1.
  w.Define(0, 1, "Text", "T", 1, 3);
  w.Byte(w.Field(0) + 364 + 257, 3);  // letters and digits
  w.Byte(w.Field(0) + 364 + 258, 2);  // at least 2
  w.Define(1, 2, "Number", "N", 1, 3);
  w.Int32(w.Field(1) + 624 + 8, -5);
  w.Int32(w.Field(1) + 624 + 12, 50);
  w.Define(2, 4, "Date", "D", 1, 3);
  w.Byte(w.Field(2) + 706 + 50, 2);
  w.Define(3, 1, "Optional", "O", 1, 1);
  // Display 2 lifts the requirement, so the empty text passes despite input 3.
  w.Define(4, 1, "Hidden", "H", 2, 3);
  w.Define(5, 6, "List", "L", 1, 3);
  const MsFieldDefinition* f = w.Record()->fields;
  // 65 letters satisfy the character class and the minimum, so only an upper length limit can
  // refuse them.
  const std::string tooLong(65, 'a');
  struct {
    int field;
    const char* text;
    bool ok;
  } texts[] = {{0, "", false}, {0, "a", false}, {0, "ab1", true}, {0, "a-b", false}, {3, "", true},
               {3, "x y", true}, {4, "", true}, {0, tooLong.c_str(), false}};
  for (auto& t : texts) EXPECT_EQ(CheckTextField(&f[t.field], t.text) != FALSE, t.ok) << t.field << " " << t.text;
  struct {
    const char* text;
    bool ok;
  } numbers[] = {{"", false}, {"-5", true}, {"50", true}, {"51", false}, {"-6", false}, {"1-2", false},
                 {"-", false}, {"123456789012", false}};
  // Both limits belong to the range: -5 and 50 pass, -6 and 51 fail. A minus sign is accepted only
  // in front of digits.
  for (auto& n : numbers) EXPECT_EQ(CheckNumberField(&f[1], n.text) != FALSE, n.ok) << n.text;
  // 29 February exists in 2024. The last two parts may stay empty under this field's format byte
  // 2, while an empty month is refused.
  const char* good[5] = {"2024", "2", "29", "", ""};
  const char* badMonth[5] = {"2024", "13", "1", "", ""};
  const char* minus[5] = {"-1", "1", "1", "", ""};
  const char* empty[5] = {"2024", "", "1", "", ""};
  EXPECT_TRUE(CheckDateField(&f[2], good));
  EXPECT_FALSE(CheckDateField(&f[2], badMonth));
  EXPECT_FALSE(CheckDateField(&f[2], minus));
  EXPECT_FALSE(CheckDateField(&f[2], empty));
  // Selection 0 means that nothing is chosen, which a required list refuses.
  EXPECT_FALSE(CheckListSelection(&f[5], 0));
  EXPECT_TRUE(CheckListSelection(&f[5], 2));
}

TEST_F(Interim, ControlInfoKeepsTenEntriesWithinTheirLimits) {
  SettingWriter w;
  w.Header("DQM5200");
  w.Count(14);
  // The writer cuts the 60 characters to the 48 bytes of the field; loading then gives back 31 of
  // them.
  w.Trailer(std::string(60, 'c').c_str());
  for (int i = 0; i < 14; ++i) w.Define(i, 3, ("Label " + std::to_string(i)).c_str(), ("ID" + std::to_string(i)).c_str());
  // Any value other than 0 or 1 tests the flag's normalisation: 2 must be read back as 1.
  w.Byte(w.Field(0) + 640, 2);
  w.Text(w.Field(0) + 641, "Yes", 32);
  w.Define(1, 1, "", "F-TEXT");
  w.Fill(w.Field(1) + 1, 'L', 64);    // a label without terminator, followed by text B
  w.Text(w.Field(1) + 65, "BBBB", 256);
  w.Fill(w.Field(1) + 364, 't', 256);
  w.Define(2, 6, "List", "F-LIST");
  w.Byte(w.Field(2) + 1014 + 33, 200);  // more items than the list holds
  w.Text(w.Field(2) + 1014 + 34, "A4", 32);
  w.Define(3, 4, "Date", "F-DATE");
  w.Int16(w.Field(3) + 706, -7);
  w.Text(w.Field(3) + 706 + 2, "12345678", 8);

  ASSERT_TRUE(SaveControlInfo(printer, kCompany, 41, w.Record()));
  ASSERT_TRUE(SetRenewalFlag(printer, kCompany, 41));
  auto back = std::make_unique<MsSettingRecord>();
  // The pattern makes sure that loading writes the whole record itself: a skipped terminator or
  // field would show 0x5A bytes.
  std::memset(back.get(), 0x5A, sizeof *back);
  ASSERT_TRUE(LoadControlInfo(printer, kCompany, back.get()));
  // Without an output record the call only tells whether a usable value is stored.
  EXPECT_TRUE(LoadControlInfo(printer, kCompany, nullptr));
  EXPECT_EQ(back->count, 14);
  EXPECT_STREQ(back->header, "DQM5200");
  EXPECT_EQ(std::string(back->trailer), std::string(31, 'c'));
  EXPECT_EQ(back->fields[0].k3.value, 1);
  EXPECT_STREQ(back->fields[0].k3.first, "Yes");
  EXPECT_EQ(std::string(back->fields[1].label), std::string(63, 'L'));
  EXPECT_STREQ(back->fields[1].textB, "BBBB");
  EXPECT_EQ(std::string(back->fields[1].k1.text), std::string(255, 't'));
  EXPECT_EQ(back->fields[2].k6.list.count, 20);
  EXPECT_STREQ(back->fields[2].k6.list.items[0].value, "A4");
  // The cache keeps the year as it was; bringing dates into range is left to the interim defaults.
  EXPECT_EQ(back->fields[3].k4.year, -7);
  EXPECT_STREQ(back->fields[3].k4.month, "1234567");
  for (int i = 4; i < 10; ++i) EXPECT_EQ(std::string(back->fields[i].id), "ID" + std::to_string(i)) << i;
  // Fields past the tenth are not stored, so they must come back zeroed even though the count
  // still says 14.
  std::vector<BYTE> zero(sizeof(MsFieldDefinition), 0);
  for (int i = 10; i < 14; ++i)
    EXPECT_EQ(std::memcmp(&back->fields[i], zero.data(), zero.size()), 0) << i;

  // The stored value, read by the registry: 54,752 bytes with magic, version and revision.
  HKEY key = nullptr;
  ASSERT_TRUE(OpenMiddleServerSettingKey(printer, kCompany, &key));
  // The buffer is larger than the value, so the returned size is the true one and not a limit set
  // here.
  std::vector<BYTE> stored(60000);
  DWORD size = static_cast<DWORD>(stored.size()), type = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"ControlInfo", nullptr, &type, stored.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 54752u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored.data()), 4), "ZVCI");
  double version = 0;
  std::memcpy(&version, &stored[8], 8);
  EXPECT_EQ(version, 50.1);
  EXPECT_EQ(stored[16], 41);
  // Texts are kept only as ciphers.
  EXPECT_EQ(std::search(stored.begin(), stored.end(), std::begin("Label 0"), std::end("Label 0") - 1), stored.end());

  // A cut value is not read and keeps "RenewalFlag"; a foreign version deletes it.
  ASSERT_EQ(RegSetValueExW(key, u"ControlInfo", 0, REG_BINARY, stored.data(), 54751), ERROR_SUCCESS);
  // One byte is missing from the value. This case has to come before the foreign version, which
  // removes the flag checked next.
  EXPECT_FALSE(LoadControlInfo(printer, kCompany, back.get()));
  EXPECT_TRUE(GetRenewalFlag(printer, kCompany, nullptr));
  double other = 50.2;
  std::memcpy(&stored[8], &other, 8);
  ASSERT_EQ(RegSetValueExW(key, u"ControlInfo", 0, REG_BINARY, stored.data(), 54752), ERROR_SUCCESS);
  EXPECT_FALSE(LoadControlInfo(printer, kCompany, back.get()));
  EXPECT_FALSE(GetRenewalFlag(printer, kCompany, nullptr));
  RegCloseKey(key);
  DeleteControlInfo(printer, kCompany);
  EXPECT_FALSE(LoadControlInfo(printer, kCompany, nullptr));
}

// A stored cipher length above its slot reads as empty, not past the slot.
TEST_F(Interim, ControlInfoLengthAboveItsSlotReadsEmpty) {
  SettingWriter w;
  w.Count(1);
  w.Define(0, 1, "Label", "ID");
  auto record = std::make_unique<ControlInfoRecord>();
  // Packing straight into memory lets the test alter a length that the registry path would write
  // correctly.
  PackControlInfo(printer, 1, w.Record(), record.get());
  uint16_t huge = 5000;
  std::memcpy(&record->entries[0].textALen, &huge, 2);
  auto back = std::make_unique<MsSettingRecord>();
  ASSERT_TRUE(UnpackControlInfo(printer, record.get(), back.get()));
  EXPECT_STREQ(back->fields[0].label, "");
  // Only the field with the bad length is lost; unpacking still succeeds and the id beside it is
  // read.
  EXPECT_STREQ(back->fields[0].id, "ID");
}

}  // namespace
