/*
 * Checks the string functions that work on part names, then the in-place font XOR whose key is
 * read out of a part name. References, names and font names go through tables of accepted and
 * refused spellings, so a new rule usually means a new row. No package is opened: the functions
 * get literals and a small buffer.
 */
#include <gtest/gtest.h>

#include "xpspackage.h"
#include "xpspartname.h"

using namespace xpspkg;

TEST(PartReference, ResolvesAgainstTheHoldingPart) {
  // The source's last segment is dropped and the reference is applied to the folder left over.
  // "/Documents/1/Pages/1.fpage" leaves three folders, so three ".." reach the root and give
  // "/x.png", while a fourth is refused rather than clamped to the root.
  struct Case {
    const char* source;
    const char* ref;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"/FixedDocumentSequence.fdseq", "Documents/1/FixedDocument.fdoc", "/Documents/1/FixedDocument.fdoc"},
      {"/Documents/1/FixedDocument.fdoc", "Pages/1.fpage", "/Documents/1/Pages/1.fpage"},
      {"/Documents/1/Pages/1.fpage", "../Resources/Images/0.tif", "/Documents/1/Resources/Images/0.tif"},
      {"/Documents/1/Pages/1.fpage", "/Resources/font.odttf", "/Resources/font.odttf"},
      {"/Documents/1/Pages/1.fpage", "./a/./b.png", "/Documents/1/Pages/a/b.png"},
      {"/Documents/1/Pages/1.fpage", "../../../x.png", "/x.png"},
      {"/Documents/1/FixedDocument.fdoc", "Pages/1.fpage#Link1", "/Documents/1/Pages/1.fpage"},
      {"/", "FixedDocumentSequence.fdseq", "/FixedDocumentSequence.fdseq"},
      {"/Documents/1/Pages/1.fpage", "../../../../x.png", nullptr},  // leaves the package root
      {"/a.fpage", "/../x.png", nullptr},
      {"/a.fpage", "http://example.invalid/x.png", nullptr},
      {"/a.fpage", "file:///etc/passwd", nullptr},
      {"/a.fpage", "//host/share/x.png", nullptr},
      {"/a.fpage", "", nullptr},
      {"/a.fpage", "dir/", nullptr},
      {"/a.fpage", "a\\b.png", nullptr},
  };
  for (const auto& c : cases) {
    auto got = ResolvePartReference(c.source, c.ref);
    if (c.expected) {
      // An assertion, not an expectation, because the next line dereferences the optional.
      ASSERT_TRUE(got.has_value()) << c.ref;
      EXPECT_EQ(*got, c.expected) << c.ref;
    } else {
      EXPECT_FALSE(got.has_value()) << c.ref << " gave " << got.value_or("");
    }
  }
}

TEST(PartName, ValidityKeyAndRelationshipsName) {
  EXPECT_TRUE(IsValidPartName("/Documents/1/Pages/1.fpage"));
  EXPECT_TRUE(IsValidPartName("/Resources/a%20b.png"));
  // An escaped space passes above, but %2F and %5c are refused because they would decode to a
  // slash or backslash inside a segment; %zz is not hexadecimal at all.
  for (const char* bad : {"", "/", "Documents/1.fpage", "/a//b", "/a/./b", "/a/../b", "/a./b", "/a\\b", "/a%2Fb", "/a%5cb", "/a%zz"})
    EXPECT_FALSE(IsValidPartName(bad)) << bad;

  // The key ignores case and treats %20 as a space, so both spellings mean one part.
  EXPECT_EQ(PartKey("/Documents/1/Pages/A%20B.FPage"), PartKey("/documents/1/pages/a b.fpage"));
  EXPECT_NE(PartKey("/a.png"), PartKey("/b.png"));

  EXPECT_EQ(RelationshipsPartName("/Documents/1/Pages/1.fpage"), "/Documents/1/Pages/_rels/1.fpage.rels");
  EXPECT_EQ(RelationshipsPartName("/FixedDocumentSequence.fdseq"), "/_rels/FixedDocumentSequence.fdseq.rels");
  // The root has no file name, so nothing stands before ".rels".
  EXPECT_EQ(RelationshipsPartName("/"), "/_rels/.rels");
  EXPECT_EQ(PartExtension("/a/B.FPage"), "fpage");
  // The dot belongs to a folder, which gives the part no extension.
  EXPECT_EQ(PartExtension("/a.b/c"), "");
}

TEST(FontObfuscation, KeyComesFromTheGuidNameInReverseOrder) {
  // With the GUID 00112233-4455-6677-8899-AABBCCDDEEFF the key bytes are 00 11 .. FF, and the
  // first 32 bytes are XORed with them from the last to the first, twice over.
  std::vector<uint8_t> font(40, 0);
  ASSERT_TRUE(ObfuscateFont("/Resources/00112233-4455-6677-8899-AABBCCDDEEFF.odttf", font.data(), font.size()));
  // The buffer was all zeros, so the XOR leaves the key bytes themselves; byte 16 is 0xFF again.
  const uint8_t expected[16] = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(font[i], expected[i % 16]) << i;
  for (size_t i = 32; i < 40; ++i) EXPECT_EQ(font[i], 0) << "byte " << i << " is past the obfuscated range";

  // The same call restores the font; braces and case in the name do not matter.
  ASSERT_TRUE(ObfuscateFont("/Resources/{00112233-4455-6677-8899-aabbccddeeff}.odttf", font.data(), font.size()));
  EXPECT_EQ(font, std::vector<uint8_t>(40, 0));

  // In turn: no GUID, one digit short, misplaced hyphens, and a G that is not hexadecimal.
  for (const char* bad : {"/Resources/font.odttf", "/Resources/00112233-4455-6677-8899-AABBCCDDEEF.odttf", "/Resources/0011223344556677-8899-AABBCCDDEEFF0.odttf",
                          "/Resources/00112233-4455-6677-8899-AABBCCDDEEFG.odttf"}) {
    EXPECT_FALSE(ObfuscateFont(bad, font.data(), font.size())) << bad;
  }
  // A refused name must leave the buffer untouched.
  EXPECT_EQ(font, std::vector<uint8_t>(40, 0));
}
