#include <gtest/gtest.h>

#include <cstring>

#include "cp1252utf8.h"

TEST(Cp1252ToUtf8, ConvertsAndRefusesWhatDoesNotFit) {
  char out[16];
  std::memset(out, '#', sizeof out);
  ASSERT_EQ(ConvertCp1252ToUtf8("Caf\xE9 \x80", 6, out, sizeof out), 1);
  EXPECT_STREQ(out, "Caf\xC3\xA9 \xE2\x82\xAC");

  std::memset(out, '#', sizeof out);
  EXPECT_EQ(ConvertCp1252ToUtf8("", 0, out, sizeof out), 1);
  EXPECT_EQ(out[0], '#');  // an empty text leaves the buffer as it was

  EXPECT_EQ(ConvertCp1252ToUtf8("\xE9", 1, out, 2), 0);   // two bytes do not fit with the NUL
  EXPECT_EQ(ConvertCp1252ToUtf8("abc", 3, out, 3), 0);    // would fill the buffer exactly
  EXPECT_EQ(ConvertCp1252ToUtf8("abc", 3, out, 4), 1);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(ConvertCp1252ToUtf8(nullptr, 3, out, 4), 0);
  EXPECT_EQ(ConvertCp1252ToUtf8("abc", 3, nullptr, 4), 0);
  EXPECT_EQ(ConvertCp1252ToUtf8("abc", 3, out, 0), 0);
}
