// CreateFontPackage: a glyph-list subset keeps every glyph id and only the outlines asked for,
// as an independent reader (python3-fonttools) sees it; character lists and refused inputs.
#include "fontsub.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The glyph ids 36, 37 and 38 used below for A, B and C hold for this font file only.
const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A file that cannot be opened gives an empty vector, not an error, so the first test asserts that
// the source is not empty.
std::vector<unsigned char> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The allocators handed to CreateFontPackage come from the malloc family, which is what lets
// Package release the result with free.
void* CALLBACK Alloc(size_t n) { return malloc(n); }
void* CALLBACK Realloc(void* p, size_t n) { return realloc(p, n); }
void CALLBACK Free(void* p) { free(p); }

std::string Scratch(const std::string& name) {
  const char* root = getenv("QXV_ROOT");
  std::string dir = root ? root : "/tmp/qxv-text-tests";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

// Runs CreateFontPackage with the fixed arguments filled in and returns its code. An empty source
// or keep list goes in as a null pointer, which is how the refusal cases produce a missing
// argument; out may be null when only the code matters.
unsigned long Package(const std::vector<unsigned char>& src, unsigned short flags, const std::vector<unsigned short>& keep,
                      std::vector<unsigned char>* out, unsigned short format = TTFCFP_SUBSET) {
  unsigned char* pkg = nullptr;
  unsigned long size = 0, written = 0;
  unsigned long rc = CreateFontPackage(src.empty() ? nullptr : src.data(), (unsigned long)src.size(), &pkg, &size,
                                       &written, flags, 0, format, 0, TTFCFP_MS_PLATFORMID, TTFCFP_DONT_CARE,
                                       keep.empty() ? nullptr : keep.data(), (unsigned short)keep.size(), Alloc,
                                       Realloc, Free, nullptr);
  // The buffer may be larger than the package, so only the written bytes are copied, and only on
  // success.
  if (rc == NO_ERROR && out) out->assign(pkg, pkg + written);
  // Runs on failure too: pkg starts null and free accepts null.
  free(pkg);
  return rc;
}

TEST(SubsetTest, GlyphListSubsetKeepsIdsAndOnlyTheAskedOutlines) {
  std::vector<unsigned char> src = ReadFile(kSans);
  ASSERT_FALSE(src.empty());
  // The glyphs of A, B and C in Liberation Sans are simple outlines.
  const std::vector<unsigned short> keep = {36, 37, 38, 37};  // a repetition is harmless
  std::vector<unsigned char> pkg;
  ASSERT_EQ(Package(src, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, keep, &pkg), (unsigned long)NO_ERROR);
  // Glyph ids are kept, so the saving has to come from the outlines dropped; a result near the
  // source size would mean they are still there.
  EXPECT_LT(pkg.size(), src.size() / 4);
  std::string path = Scratch("subset.ttf");
  // The unnamed stream closes at the end of this statement, so the file is complete before Python
  // opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pkg.data()), std::streamsize(pkg.size()));
  const char* source = getenv("QXV_SOURCE_DIR");
  // Without QXV_SOURCE_DIR the script is looked up from the current directory, so the test must
  // then run at the source root. A missing interpreter or script also gives a nonzero status and
  // fails the test.
  std::string cmd = std::string("/usr/bin/python3 ") + (source ? source : ".") +
                    "/platform/text/tests/check_subset.py " + path + " " + kSans + " 36,37,38";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(SubsetTest, CharacterListKeepsTheGlyphsOfThoseCharacters) {
  std::vector<unsigned char> src = ReadFile(kSans);
  std::vector<unsigned char> pkg;
  // Without the GLYPHLIST flag the list holds character codes. A, B and C must lead to the same
  // glyphs 36, 37 and 38 that the previous test asked for by id.
  ASSERT_EQ(Package(src, TTFCFP_FLAGS_SUBSET, {'A', 'B', 'C'}, &pkg), (unsigned long)NO_ERROR);
  std::string path = Scratch("chars.ttf");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pkg.data()), std::streamsize(pkg.size()));
  const char* source = getenv("QXV_SOURCE_DIR");
  std::string cmd = std::string("/usr/bin/python3 ") + (source ? source : ".") +
                    "/platform/text/tests/check_subset.py " + path + " " + kSans + " 36,37,38";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(SubsetTest, RefusedInputsGiveTheirErrorAndNoPackage) {
  std::vector<unsigned char> src = ReadFile(kSans);
  std::vector<unsigned char> junk(4096, 0x41);
  std::vector<unsigned char> ttc(src);
  // Only the four-byte tag is changed: the data announces itself as a collection, but what follows
  // is still a plain font.
  memcpy(ttc.data(), "ttcf", 4);
  struct {
    const char* name;
    const std::vector<unsigned char>* source;
    unsigned short flags;
    std::vector<unsigned short> keep;
    unsigned short format;
    // The ERR_PARAMETER codes number the arguments of CreateFontPackage from zero: the source is
    // 0, the flags 5, the format 7 and the keep list 11. Adding a case means counting the same
    // way.
    unsigned long expected;
  } cases[] = {
      {"no source", nullptr, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, {36}, TTFCFP_SUBSET, ERR_PARAMETER0},
      {"compression asked", &src, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_COMPRESS, {36}, TTFCFP_SUBSET, ERR_PARAMETER5},
      {"delta format", &src, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, {36}, TTFCFP_DELTA, ERR_PARAMETER7},
      {"empty keep list", &src, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, {}, TTFCFP_SUBSET, ERR_PARAMETER11},
      {"glyph id past the font", &src, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, {60000}, TTFCFP_SUBSET,
       ERR_PARAMETER11},
      {"collection flag on a plain font", &src, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST | TTFCFP_FLAGS_TTC, {36},
       TTFCFP_SUBSET, ERR_NOT_TTC},
      {"collection index past its faces", &ttc, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST | TTFCFP_FLAGS_TTC, {36},
       TTFCFP_SUBSET, ERR_INVALID_TTC_INDEX},
      {"not a font", &junk, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, {36}, TTFCFP_SUBSET, ERR_FORMAT},
      {"no character of the list in the font", &src, TTFCFP_FLAGS_SUBSET, {0xE321}, TTFCFP_SUBSET, ERR_NO_GLYPHS},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stands in for the null source pointer; Package turns the empty vector back into a null
    // argument.
    std::vector<unsigned char> none;
    EXPECT_EQ(Package(c.source ? *c.source : none, c.flags, c.keep, nullptr, c.format), c.expected);
  }
}

}  // namespace
