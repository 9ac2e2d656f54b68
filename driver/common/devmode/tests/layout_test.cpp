/*
 * Pins down the binary layout, field tables and default images of the stored blocks. The layout
 * tests check that the tables cover each structure without gaps and that the key, name and offset
 * lookups agree with them. The remaining tests check default values, integer conversion, and the
 * default DocDMode image against a text dump and a separate Python reader. Expected sizes and
 * offsets are literal numbers, so a moved or resized member fails here even if table and structure
 * change together.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "docdmode_golden.h"
#include "privatedevmode.h"
#include "winsync.h"

namespace {

struct Table {
  const char* name;
  const StoredField* fields;
  size_t count;
  size_t size;
};

const Table kTables[] = {
    {"DocDMode", kDocDModeFields, kDocDModeFieldCount, sizeof(DocDMode)},
    {"DevOption", kDevOptionFields, kDevOptionFieldCount, sizeof(DevOption)},
    {"DevDMode", kDevDModeFields, kDevDModeFieldCount, sizeof(DevDMode)},
};

// Without QXV_SOURCE_DIR the paths are relative to the working directory, so the tests that use
// them expect to run from the source root.
std::string SourceDir() {
  const char* s = getenv("QXV_SOURCE_DIR");
  return s ? s : ".";
}

}  // namespace

TEST(StoredLayout, FieldTablesTileEveryBlockExactly) {
  EXPECT_EQ(sizeof(DocDMode), 11312u);
  EXPECT_EQ(sizeof(DevOption), 6684u);
  EXPECT_EQ(sizeof(DevDMode), 6960u);
  for (const Table& t : kTables) {
    // pos is where the previous field ended. A gap, an overlap or a field out of order makes the
    // next offset differ: nPaperSize at 74 takes two bytes, so the next field must start at 76.
    // The final comparison catches bytes left over at the end.
    size_t pos = 0;
    for (size_t i = 0; i < t.count; ++i) {
      ASSERT_EQ(t.fields[i].offset, pos) << t.name << " field " << t.fields[i].cname();
      pos += t.fields[i].size;
    }
    EXPECT_EQ(pos, t.size) << t.name;
  }
}

// The generated name tables answer what a map filled in table order answers: each member path
// its first field unless a key takes the name, each key its last field. Every name is listed
// once, in byte order, and a name of no field finds nothing.
TEST(StoredLayout, NameTablesFindTheFieldOfEveryKeyAndMemberPath) {
  struct Names {
    const Table& table;
    const StoredFieldName* names;
    size_t count;
  } all[] = {{kTables[0], kDocDModeFieldNames, kDocDModeFieldNameCount},
             {kTables[1], kDevOptionFieldNames, kDevOptionFieldNameCount},
             {kTables[2], kDevDModeFieldNames, kDevDModeFieldNameCount}};
  for (const Names& n : all) {
    SCOPED_TRACE(n.table.name);
    std::map<std::string, const StoredField*> expected;
    for (size_t i = 0; i < n.table.count; ++i) {
      // emplace leaves an existing entry alone, so the first field keeps a shared member path. The
      // assignment for keys overwrites, so a key beats a path and the last field with that key
      // wins.
      expected.emplace(n.table.fields[i].cname(), &n.table.fields[i]);
      if (n.table.fields[i].key()) expected[n.table.fields[i].key()] = &n.table.fields[i];
    }
    ASSERT_EQ(n.count, expected.size());
    size_t i = 0;
    for (const auto& [name, field] : expected) {
      // std::map iterates in byte order, the same order the binary search relies on, so comparing
      // entry by entry also proves that the generated table is sorted.
      EXPECT_STREQ(n.names[i++].name(), name.c_str());
      EXPECT_EQ(FindStoredFieldByName(n.names, n.count, n.table.fields, name.c_str()), field) << name;
      // Near misses, one character shorter or longer, show that the search wants the whole name
      // and not a prefix. A variant that happens to be a real name is skipped.
      for (const std::string& other : {name.substr(0, name.size() - 1), name + "x"}) {
        if (!expected.count(other)) {
          EXPECT_EQ(FindStoredFieldByName(n.names, n.count, n.table.fields, other.c_str()), nullptr) << other;
        }
      }
    }
    EXPECT_EQ(FindStoredFieldByName(n.names, n.count, n.table.fields, nullptr), nullptr);
  }
}

TEST(StoredLayout, KeysAreUniqueAndFollowTheirPatterns) {
  for (const Table& t : kTables) {
    if (t.fields == kDevDModeFields) continue;  // repeats DevOption's keys inside it
    for (size_t i = 0; i < t.count; ++i) {
      if (!t.fields[i].key()) continue;
      // The key lookup returns the first match, so a duplicate further down the table would yield
      // a different field pointer and fail here.
      EXPECT_EQ(FindStoredFieldByKey(t.fields, t.count, t.fields[i].key()), &t.fields[i]) << t.fields[i].key();
    }
  }
  // Offsets inside arrays are written as base + index * element size + member offset.
  // PTInfoEach[3].nPaperType2 is 182 + 47 * 3 + 38 = 361, and SubTTFontName[8] is 6992 + 8 * 32 =
  // 7248.
  struct Expect {
    const char* key;
    size_t offset;
  } cases[] = {
      {"nPaperSize", 74},
      {"sizPaper.cx", 76},
      {"PTInfoEach[3].nPaperType2", 182 + 47 * 3 + 38},
      {"ColorAdjustMFP.MatchAll.nType", 5489},
      {"ColorAdjustMFP.BalanceAll.nCyan", 5493},
      {"ColorAdjustMFP.EachText.Others.nSmoothing", 5510},
      {"TrayEntryNameSetInfo.InTaryEntryName[nIndex].nValueTray", 9650 + 258},
      {"SubTTFontName[8]", 6992 + 8 * 32},
      {"ImgShiftFronSide.bImgShiftPOD_Precision", 3162 + 18},
  };
  for (const auto& c : cases) {
    const StoredField* f = FindStoredFieldByKey(kDocDModeFields, kDocDModeFieldCount, c.key);
    ASSERT_NE(f, nullptr) << c.key;
    EXPECT_EQ(f->offset, c.offset) << c.key;
  }
  // Fields that no settings key carries: ciphertext, personal information, the back side's
  // precision flag, the parent process, the unnamed fields.
  for (size_t off : {844u, 810u, 1838u, 9138u, 3187u + 18u, 9610u, 3240u, 9543u, 134u, 64u}) {
    // Looking up by offset also shows that a field starts exactly there; a null result would mean
    // the offset falls inside another field.
    const StoredField* f = FindStoredFieldAt(kDocDModeFields, kDocDModeFieldCount, off);
    ASSERT_NE(f, nullptr) << off;
    EXPECT_EQ(f->key(), nullptr) << f->cname();
  }
  // The number in this key counts from one, while the elements count from zero: PaperWeight3 sits
  // in the element at index 2, at 2 * 564 + 42 = 1170.
  const StoredField* tray3 = FindStoredFieldByKey(kDevOptionFields, kDevOptionFieldCount, "PaperWeight3");
  ASSERT_NE(tray3, nullptr);
  EXPECT_EQ(tray3->offset, 2 * 564 + 42);
}

// Spot checks of single members, read through the structures instead of the field tables. A wrong
// member type or position therefore shows up here even when the tables agree with themselves.
TEST(StoredLayout, BuiltinDefaults) {
  const DocDMode& d = BuiltinDocDMode();
  EXPECT_EQ(d.dwSize, kDocDModeSize);
  EXPECT_EQ(memcmp(d.signature, "SPLX", 4), 0);
  EXPECT_STREQ(d.szModelId, "DQM5200");
  EXPECT_STREQ(d.szPDL, "PS");
  EXPECT_EQ(d.lChecksum, 0);
  EXPECT_EQ(d.nPaperSize, 9);
  EXPECT_EQ(d.sizPaper_cx, 2100);
  EXPECT_EQ(d.sizInUserDefPaperIN_cy, 1169);
  EXPECT_EQ(d.nOutPaperSize, 357);
  EXPECT_EQ(d.nDefaultSource, 7);
  EXPECT_EQ(d.nMediaType, 257);
  EXPECT_EQ(d.PTInfoAuto.nPaperType2, 256);
  EXPECT_EQ(d.PTInfoEach[8].nPaperColor, 257);
  EXPECT_EQ(d.PTInfoEach[9].nPaperType2, 0);  // the tenth element is all zero
  EXPECT_EQ(d.ImgShiftFronSide.byHShift, 1);
  EXPECT_EQ(d.ImgShiftBackSide.byHShift, 0);
  EXPECT_EQ(d.ImgShiftBackSide.byVShift, 1);
  EXPECT_EQ(std::u16string(d.CharRGBSc.szProfileName), u"sRGB");
  EXPECT_EQ(std::u16string(d.CharDestSc.szProfileName), u"");
  EXPECT_EQ(d.ColAdj_ColConfInfo.nIndex, 102);
  EXPECT_EQ(d.CCD_ToneCrvInfo.nIndex, 101);
  EXPECT_EQ(d.SubFontEntryNum, 9);
  EXPECT_STREQ(d.SubPrnFontName[1], "Courier");
  // The literal is split after \x83 because a hex escape takes in every hex digit that follows,
  // and the letter b is one.
  EXPECT_STREQ(d.SubTTFontName[5], "\x82l\x82r \x83S\x83V\x83" "b\x83N");  // code page 932 bytes
  EXPECT_EQ(d.SubTTFontNameNumber[8], 1410);
  EXPECT_EQ(d.SubTTFontNameNumber[9], 0);
  EXPECT_EQ(d._unassigned3240, 1);
  EXPECT_EQ(d._unassigned9543, 128);

  const DevOption& o = BuiltinDevOption();
  EXPECT_EQ(o.Tray[9].PaperSize, 9);
  EXPECT_EQ(o.Tray[0].PaperType, 256);
  EXPECT_EQ(o.Tray[4].nPaperProfileNumber, -2);
  EXPECT_EQ(o.nAutoAcquisition, 1);
  EXPECT_EQ(o.nDisplayConstMsg, 1);
  // The printer's My Tab management: offered, not shared, editable, with the guide.
  EXPECT_EQ(o.MT_MngOpen, 1);
  EXPECT_EQ(o.MT_MngShare, 0);
  EXPECT_EQ(o.MT_MngEdit, 1);
  EXPECT_EQ(o.MT_MngGuide, 1);
}

TEST(StoredLayout, IntegerFieldsReadSignedOrUnsignedAndWriteTruncated) {
  // A zeroed buffer the size of the block stands in for a real one; the fields are reached through
  // their table offsets alone.
  std::vector<uint8_t> buf(sizeof(DocDMode));
  struct Case {
    const char* key;
    int64_t written;
    int64_t read;
  } cases[] = {
      {"nPaperSize", -1, -1},           // int16
      {"nCopies", -1, 65535},           // uint16
      {"bCollate", 0x1FF, 0xFF},        // uint8 keeps the low byte
      {"nScale", 70000, 70000 - 65536}, // int16 keeps the low two bytes
      {"bPassthruOff", 0x100000001LL, 1},
  };
  for (const auto& c : cases) {
    const StoredField* f = FindStoredFieldByKey(kDocDModeFields, kDocDModeFieldCount, c.key);
    ASSERT_NE(f, nullptr) << c.key;
    // Each value makes a round trip. Writing -1 to nCopies stores FF FF, which reads back as
    // 65535, and 70000 in nScale keeps 70000 - 65536 = 4464. The last case needs more than 32 bits
    // and keeps only its low four bytes, giving 1.
    WriteStoredInt(buf.data(), *f, c.written);
    EXPECT_EQ(ReadStoredInt(buf.data(), *f), c.read) << c.key;
  }
}

TEST(StoredLayout, DefaultImageMatchesGoldenDump) {
  std::ostringstream dump;
  // The checksum is computed and printed first because the image's own checksum field holds 0. It
  // also changes with bytes the dump leaves out, such as unassigned fields, if they lie before the
  // checksum field.
  dump << "checksum=" << ComputeDModeChecksum(&BuiltinDocDMode()) << "\n";
  dump << DumpStoredBlock(&BuiltinDocDMode(), kDocDModeFields, kDocDModeFieldCount);
  std::string golden = SourceDir() + "/driver/common/devmode/tests/golden/docdmode_default.txt";
  // Setting this variable rewrites the file on disk, but the comparison below still uses the text
  // compiled into the test. After an intended change the run that updates the file therefore still
  // fails, and the test has to be rebuilt.
  if (getenv("QXV_UPDATE_GOLDEN")) std::ofstream(golden) << dump.str();
  // The golden file as it stood when this test was built.
  EXPECT_EQ(dump.str(), std::string(kDocDModeGoldenDump)) << "default image differs from " << golden;
}

TEST(StoredLayout, IndependentReaderAgreesOnTheDefaultImage) {
  // A file of this process's own, written whole before the reader starts: runs of the suite side
  // by side (in one test root, or without one) never read each other's half-written image.
  const char* root = getenv("QXV_ROOT");
  std::error_code ec;
  const std::filesystem::path dir = root && *root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
  // An error here is not checked on its own; if the directory cannot be used, the write assertion
  // below reports it.
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path bin = dir / ("docdmode_default-" + std::to_string(GetCurrentProcessId()) + ".bin");
  // The checksum is filled in on a copy, because the built-in image is constant and stores 0 in
  // that field.
  DocDMode image = BuiltinDocDMode();
  UpdateDModeChecksum(&image);
  {
    std::ofstream out(bin, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&image), sizeof(image));
    // Closing before the check flushes the buffered bytes, so a write that fails only at that
    // point is still noticed. It also completes the file before the other process opens it.
    out.close();
    ASSERT_TRUE(out) << "cannot write " << bin;
  }
  std::string cmd = "python3 " + SourceDir() + "/driver/common/devmode/tests/check_default_image.py '" + bin.string() + "'";
  // Exit status 0 from the script counts as agreement. This is an EXPECT, so a mismatch still
  // reaches the line that removes the temporary file.
  EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
  std::filesystem::remove(bin, ec);
}
