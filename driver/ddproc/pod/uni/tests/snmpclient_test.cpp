// The own SNMP client's parts: BER encoding and decoding, the dotted-text parser, the freeing
// rules, and the binding of the table with and without the system's management libraries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ber.h"
#include "qxvroot.h"
#include "snmpapi.h"
#include "snmpclient.h"
#include "winmem.h"
#include "winversion.h"

namespace {

// Checks the client from its smallest parts upwards: single BER values, then parsing and freeing,
// then a session, then the table of functions that callers go through. Hex and Bytes turn octets
// into text and back, so that the BER tests can state their cases as hex strings. The parser and
// freeing tests share the Own functions' memory rules: what these functions allocate, they also
// free. The binding tests change process-wide state, the bound table and the files in the system
// folder, which the fixture puts back after each test.
std::string Hex(const std::vector<BYTE>& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (BYTE c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

std::vector<BYTE> Bytes(const std::string& hex) {
  std::vector<BYTE> out;
  // Two digits make one octet, so "0080" gives 00 and 80; a single digit left at the end is
  // dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace

// The top bit of the first content octet is the sign, so 128 needs a leading 00 (0080) where 80
// alone would read as -128. In the same way -129 needs two octets, ff7f, while -128 fits in one.
TEST(Ber, IntegersTakeTheirShortestForm) {
  struct Case {
    int32_t value;
    const char* hex;
  } cases[] = {{0, "020100"},          {127, "02017f"},       {128, "02020080"},     {256, "02020100"},
               {257, "02020101"},      {-1, "0201ff"},        {-128, "020180"},      {-129, "0202ff7f"},
               {65535, "020300ffff"},  {0x7FFFFFFF, "02047fffffff"}, {INT32_MIN, "020480000000"}};
  for (const Case& c : cases) EXPECT_EQ(Hex(ber::Encode(ber::Integer(c.value))), c.hex) << c.value;
}

// Up to 127 the length is its own octet. From 128 on, the first octet is 0x80 plus the number of
// length octets, and this encoder starts with two of them: 128 gives 82 00 80, not 81 80. The
// third and fourth come in at 65536 and 16777216.
TEST(Ber, LengthsBelowAndAbove128) {
  struct Case {
    size_t length;
    const char* hex;
  } cases[] = {{0, "00"}, {127, "7f"}, {128, "820080"}, {65535, "82ffff"}, {65536, "83010000"}, {0x1000000, "8401000000"}};
  for (const Case& c : cases) {
    std::vector<BYTE> out;
    ber::AppendLength(&out, c.length);
    EXPECT_EQ(Hex(out), c.hex) << c.length;
  }
}

TEST(Ber, ObjectIdentifiersAndTheirLimits) {
  UINT sys[] = {1, 3, 6, 1, 2, 1, 1, 2, 0};
  ber::Element e;
  ASSERT_TRUE(ber::ObjectIdentifier(sys, 9, &e));
  // The first two components share one octet, 1 * 40 + 3 = 43 = 0x2b, so nine components take
  // eight octets of content.
  EXPECT_EQ(Hex(ber::Encode(e)), "06082b06010201010200");
  UINT big[] = {1, 3, 6, 1, 4, 1, 47152, 4294967295u};
  ASSERT_TRUE(ber::ObjectIdentifier(big, 8, &e));
  // Larger components are split into groups of seven bits, with the top bit set on all but the
  // last. 47152 is 2 * 16384 + 112 * 128 + 48, hence 82 f0 30; 4294967295 takes five octets.
  EXPECT_EQ(Hex(ber::Encode(e)), "060d2b0601040182f030" "8fffffff7f");
  std::vector<UINT> ids;
  ASSERT_TRUE(ber::DecodeObjectIdentifier(e.content.data(), e.content.size(), &ids, 32));
  EXPECT_EQ(ids, std::vector<UINT>(big, big + 8));
  // The shared first octet is the reason for these limits: the first component is at most 2, the
  // second stays below 40 under a first of 1, and a single component cannot be encoded.
  UINT bad1[] = {3, 1}, bad2[] = {1, 40}, one[] = {1};
  EXPECT_FALSE(ber::ObjectIdentifier(bad1, 2, &e));
  EXPECT_FALSE(ber::ObjectIdentifier(bad2, 2, &e));
  EXPECT_FALSE(ber::ObjectIdentifier(one, 1, &e));
  std::vector<UINT> many(130, 100000);  // 3 octets a component: far past 128 content octets
  many[0] = 1;
  many[1] = 3;
  EXPECT_FALSE(ber::ObjectIdentifier(many.data(), static_cast<UINT>(many.size()), &e));

  // Decoding refuses answers of more components than allowed, cut-short and oversized groups.
  std::vector<BYTE> components(40, 0x06);
  components[0] = 0x2b;
  // The first octet yields two components, so 40 octets make 41, over the limit of 32, while 31
  // octets make exactly 32.
  EXPECT_FALSE(ber::DecodeObjectIdentifier(components.data(), components.size(), &ids, 32));
  EXPECT_TRUE(ber::DecodeObjectIdentifier(components.data(), 31, &ids, 32));
  // The last octet, 0x82, has its top bit set and so promises another one that is not there.
  std::vector<BYTE> cut = Bytes("2b0682");
  EXPECT_FALSE(ber::DecodeObjectIdentifier(cut.data(), cut.size(), &ids, 32));
  // The group after 2b has six octets, 5 bits and then five times 7, so its value needs 40 bits.
  std::vector<BYTE> wide = Bytes("2b9fffffffff7f");
  EXPECT_FALSE(ber::DecodeObjectIdentifier(wide.data(), wide.size(), &ids, 32));
}

TEST(Ber, DecodedIntegersAreTakenOnlyWhenTheyFitThirtyTwoBits) {
  // Up to four octets are sign-extended. A longer content is read when its value fits 32 bits,
  // signed for an INTEGER and unsigned for a Counter, Gauge or TimeTicks, and refused otherwise:
  // never cut to its last four octets.
  struct Case {
    const char* hex;
    bool signedFits;
    int32_t signedValue;
    // The two readings differ for negative contents. Up to four octets the unsigned one keeps the
    // sign-extended bits, so ff7f gives 0xFFFFFF7F. Beyond four the value itself has to lie
    // between 0 and 4,294,967,295, so ffffffff9c, which is -100, is refused here but taken as
    // signed.
    bool unsignedFits;
    uint32_t unsignedValue;
  } cases[] = {
      {"00", true, 0, true, 0},
      {"7f", true, 127, true, 127},
      {"ff", true, -1, true, 0xFFFFFFFFu},
      {"0080", true, 128, true, 128},
      {"ff7f", true, -129, true, 0xFFFFFF7Fu},
      {"80000000", true, INT32_MIN, true, 0x80000000u},
      {"00ffffffff", false, 0, true, 0xFFFFFFFFu},  // the Counter 4,294,967,295
      {"0000000064", true, 100, true, 100},
      {"00000000000000002a", true, 42, true, 42},
      {"ffffffff9c", true, -100, false, 0},
      {"ff80000000", true, INT32_MIN, false, 0},
      {"0100000032", false, 0, false, 0},  // 4,294,967,346, not 50
      {"ff00000064", false, 0, false, 0},  // -4,294,967,196, not 100
      {"ff7fffffff", false, 0, false, 0},  // -2,147,483,649
      {"0080000000", false, 0, true, 0x80000000u},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> b = Bytes(c.hex);
    int32_t v = 99;
    EXPECT_EQ(ber::DecodeInteger(b.data(), b.size(), &v), c.signedFits) << c.hex;
    // The value is compared only after a success; what a refusal leaves in v is not laid down
    // here.
    if (c.signedFits) {
      EXPECT_EQ(v, c.signedValue) << c.hex;
    }
    uint32_t u = 99;
    EXPECT_EQ(ber::DecodeUnsigned(b.data(), b.size(), &u), c.unsignedFits) << c.hex;
    if (c.unsignedFits) {
      EXPECT_EQ(u, c.unsignedValue) << c.hex;
    }
  }
  int32_t v;
  uint32_t u;
  // Empty content has no value and is refused rather than read as 0; the null pointer must not be
  // read.
  EXPECT_FALSE(ber::DecodeInteger(nullptr, 0, &v));
  EXPECT_FALSE(ber::DecodeUnsigned(nullptr, 0, &u));
}

// A refusal has to come before any octet beyond the buffer is read. 0402aa promises two octets and
// has one, 0481 lacks its length octet, and 048500000000 announces five length octets with four
// left. 0484ffffffff00 claims 4,294,967,295 octets, a length that could wrap if it were added to a
// position. 0480, the indefinite form, is refused, while 048100 is a valid empty value although
// its length is not in the shortest form.
TEST(Ber, TheReaderStaysInsideItsBuffer) {
  struct Case {
    const char* hex;
    bool ok;
  } cases[] = {{"040141", true},       {"0402aa", false},      {"04", false},     {"048100", true},
               {"0481", false},        {"0480", false},        {"048500000000", false},
               {"04820001aa", true},   {"0484ffffffff00", false}};
  for (const Case& c : cases) {
    std::vector<BYTE> b = Bytes(c.hex);
    ber::Reader r(b.data(), b.size());
    BYTE tag;
    const BYTE* content;
    size_t length;
    EXPECT_EQ(r.Next(&tag, &content, &length), c.ok) << c.hex;
  }
}

TEST(OwnParser, DottedTexts) {
  struct Case {
    const char* text;
    std::vector<UINT> ids;  // empty: refused
  } cases[] = {
      {"1.3.6", {1, 3, 6}},       {".1.3.6", {1, 3, 6}},     {"1.3..6", {1, 3, 0, 6}}, {"1.3.", {1, 3, 0}},
      {"2.39", {2, 39}},          {"1.3.a", {}},             {"5.1", {}},              {"1.40", {}},
      {"1", {}},                  {"", {}},                  {"..1.3", {}},            {"1.3.4294967295", {1, 3, 4294967295u}},
      {"1.3.4294967296", {}},     {"1.3.0000000000000001", {}}, {"1.3.-1", {}},       {"1 .3", {}},
  };
  for (const Case& c : cases) {
    AsnObjectIdentifier oid{};
    std::string text = c.text;
    BOOL ok = OwnSnmpStrToOid(text.data(), &oid);
    EXPECT_EQ(ok != FALSE, !c.ids.empty()) << c.text;
    if (ok) {
      EXPECT_EQ(std::vector<UINT>(oid.ids, oid.ids + oid.idLength), c.ids) << c.text;
    }
    // Runs after refusals too, so freeing has to cope with an identifier that was never filled;
    // oid starts zeroed for that reason.
    OwnSnmpOidFree(&oid);
  }
  std::string ok = "1.3", tooMany = "1.3";
  // "1.3" has two components and 126 more make 128, the most allowed; tooMany has 129.
  for (int i = 0; i < 126; ++i) ok += ".1";
  tooMany = ok + ".1";
  AsnObjectIdentifier oid{};
  EXPECT_TRUE(OwnSnmpStrToOid(ok.data(), &oid));
  EXPECT_EQ(oid.idLength, 128u);
  OwnSnmpOidFree(&oid);
  EXPECT_EQ(oid.ids, nullptr);
  EXPECT_EQ(oid.idLength, 0u);
  EXPECT_FALSE(OwnSnmpStrToOid(tooMany.data(), &oid));
}

TEST(OwnClient, FreeingRules) {
  SnmpVarBindList list{};
  // The array itself comes from OwnSnmpMemAlloc because OwnSnmpVarBindListFree gives it back
  // together with its elements.
  list.list = static_cast<SnmpVarBind*>(OwnSnmpMemAlloc(3 * sizeof(SnmpVarBind)));
  ASSERT_NE(list.list, nullptr);
  list.len = 3;
  for (UINT i = 0; i < 3; ++i) {
    std::string text = ".1.3.6.1." + std::to_string(i);
    ASSERT_TRUE(OwnSnmpStrToOid(text.data(), &list.list[i].name));
  }
  list.list[0].value.asnType = ASN_OCTETSTRING;
  list.list[0].value.asnValue.string.stream = static_cast<BYTE*>(OwnSnmpMemAlloc(8));
  list.list[0].value.asnValue.string.length = 8;
  // The dynamic flag marks the stream as owned by the variable, so freeing the variable frees
  // these 8 bytes.
  list.list[0].value.asnValue.string.dynamic = TRUE;
  list.list[1].value.asnType = ASN_OBJECTIDENTIFIER;
  std::string text = "1.3.6";
  ASSERT_TRUE(OwnSnmpStrToOid(text.data(), &list.list[1].value.asnValue.object));
  static BYTE fixed[4];
  list.list[2].value.asnType = ASN_OCTETSTRING;  // not dynamic: the caller's bytes stay
  list.list[2].value.asnValue.string.stream = fixed;
  list.list[2].value.asnValue.string.dynamic = FALSE;
  // Element 0 is freed ahead of the list, which then meets it a second time. Its type set to
  // ASN_NULL and its null name are what keep that second pass from freeing the same memory again.
  OwnSnmpVarBindFree(&list.list[0]);
  EXPECT_EQ(list.list[0].value.asnType, ASN_NULL);
  EXPECT_EQ(list.list[0].name.ids, nullptr);
  OwnSnmpVarBindListFree(&list);
  EXPECT_EQ(list.list, nullptr);
  EXPECT_EQ(list.len, 0u);
  OwnSnmpVarBindListFree(nullptr);
  OwnSnmpMemFree(nullptr);
  EXPECT_TRUE(OwnSnmpClose(nullptr));
}

TEST(OwnClient, OpenNeedsAnAddressThatResolves) {
  // Cleared so that the code read below can only come from the failed open.
  SetLastError(0);
  CHAR community[] = "public";
  CHAR bad[] = "no-such-printer.invalid";
  EXPECT_EQ(OwnSnmpOpen(bad, community, 1000, 1), nullptr);
  // 11001 to 11004 are Winsock's name resolution errors. Which of them comes back depends on the
  // resolver of the machine, so the whole range is accepted.
  EXPECT_GE(GetLastError(), 11001u);
  EXPECT_LE(GetLastError(), 11004u);
  CHAR loop[] = "127.0.0.1";
  // No agent is started for this address: opening a session needs an address, not an answer.
  LPSNMP_MGR_SESSION s = OwnSnmpOpen(loop, community, 1000, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(OwnSnmpClose(s));
}

// The table binds the system's libraries when both are in the system folder and complete;
// with a name missing it stays unbound; without them the own client runs.
class SnmpBinding : public ::testing::Test {
 protected:
  std::filesystem::path system = QxvHostPath(u"C:\\Windows\\System32");
  // Puts fixture libraries under the names the binding looks for. The two are chosen separately,
  // so a test can leave a name out of one of them only.
  void Install(const char* mgmt, const char* util) {
    std::filesystem::create_directories(system);
    const char* bin = std::getenv("QXV_BIN_DIR");
    std::filesystem::path b = bin ? bin : ".";
    std::filesystem::copy_file(b / mgmt, system / "MGMTAPI.so", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(b / util, system / "SNMPAPI.so", std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    // Unbinding comes before the files are removed, and it keeps a table bound here from reaching
    // the next test. Removing a file that was never installed is no error, so tests without
    // Install pass through here as well.
    UnbindSnmpApis();
    std::filesystem::remove(system / "MGMTAPI.so");
    std::filesystem::remove(system / "SNMPAPI.so");
  }
};

TEST_F(SnmpBinding, WithoutTheSystemLibrariesTheOwnClientRuns) {
  ASSERT_TRUE(BindSnmpApis());
  EXPECT_TRUE(IsSnmpApiBound());
  EXPECT_TRUE(IsOwnSnmpClient());
  EXPECT_EQ(SnmpApi().request, &OwnSnmpRequest);
  UnbindSnmpApis();
  EXPECT_FALSE(IsSnmpApiBound());
  // Unbinding also empties the table, so a stale function pointer cannot be called afterwards.
  EXPECT_EQ(SnmpApi().open, nullptr);
}

TEST_F(SnmpBinding, BothSystemLibrariesWithEveryNameAreUsed) {
  Install("snmp_fixture_full.so", "snmp_fixture_full.so");
  ASSERT_TRUE(BindSnmpApis());
  EXPECT_TRUE(IsSnmpApiBound());
  EXPECT_FALSE(IsOwnSnmpClient());
  EXPECT_NE(SnmpApi().request, &OwnSnmpRequest);
  EXPECT_NE(SnmpApi().strToOid, &OwnSnmpStrToOid);
}

// The management library here lacks the text parser, the gap that makes the binding fail in the
// next test. Under version 4 the gap is expected and the own parser goes into that slot alone. The
// version has to be set before BindSnmpApis, which makes the choice.
TEST_F(SnmpBinding, BelowVersionFiveTheOwnParserFillsItsSlot) {
  OSVERSIONINFOEXW nt4{};
  nt4.dwOSVersionInfoSize = sizeof nt4;
  nt4.dwMajorVersion = 4;
  nt4.dwBuildNumber = 1381;
  nt4.dwPlatformId = VER_PLATFORM_WIN32_NT;
  QxvSetOsVersion(&nt4);
  Install("snmp_fixture_nostrtooid.so", "snmp_fixture_full.so");
  ASSERT_TRUE(BindSnmpApis());
  EXPECT_EQ(SnmpApi().strToOid, &OwnSnmpStrToOid);
  QxvSetOsVersion(nullptr);
}

// Installed but incomplete libraries do not lead back to the own client: the binding fails as a
// whole and the table stays unbound.
TEST_F(SnmpBinding, AMissingNameLeavesSnmpUnavailable) {
  Install("snmp_fixture_nostrtooid.so", "snmp_fixture_full.so");
  EXPECT_FALSE(BindSnmpApis());
  EXPECT_FALSE(IsSnmpApiBound());
}
