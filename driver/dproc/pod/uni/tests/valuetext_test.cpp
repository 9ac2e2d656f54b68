// The wide value reader of the attach's loaders, over a small file of raw bytes laid out here:
// each case gives the bytes at the text, the room of the destination and the text expected,
// and must come out the same read from the whole-file buffer and through the file handle.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "model_texts.h"
#include "valuetext.h"

namespace {

std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

struct Case {
  const char* what;
  std::string bytes;     // the file: 4 bytes of padding, then the text's bytes
  DWORD capacity;        // room of the destination in units
  bool read;             // whether the reader answers TRUE
  std::u16string text;   // the destination afterwards
};

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

class ValueText : public ::testing::Test {
 protected:
  // Writes the bytes to a file of their own and opens it.
  DriverDataFile* Open(const std::string& bytes) {
    path_ = (std::filesystem::temp_directory_path() /
             ("qxv-valuetext-" + std::to_string(getpid()) + ".bin")).string();
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return OpenDriverDataFileW(Wide(path_).c_str());
  }
  void TearDown() override {
    if (!path_.empty()) std::filesystem::remove(path_);
  }
  std::string path_;
};

TEST_F(ValueText, TextsAreCutToTheRoomAndBadOnesLeaveTheDestination) {
  const std::string pad(4, 'x');
  const Case cases[] = {
      {"a terminated text", pad + Utf16Bytes(u"Name") + std::string(2, '\0'), 48, true, u"Name"},
      {"a text longer than the room", pad + Utf16Bytes(Repeat(u'a', 60)) + std::string(2, '\0'), 48,
       true, Repeat(u'a', 47)},
      {"a room of one unit", pad + Utf16Bytes(u"Name") + std::string(2, '\0'), 1, true, u""},
      {"an empty text", pad + std::string(2, '\0') + Utf16Bytes(u"Tail"), 48, false, u"old"},
      {"a text that runs to the end of the file", pad + Utf16Bytes(u"End"), 48, true, u"End"},
      {"a half unit at the end of the file", pad + Utf16Bytes(u"End") + "Z", 48, true, u"End"},
      {"no terminator within the reader's reach",
       pad + Utf16Bytes(Repeat(u'b', DRIVERDATA_MAX_WSTRING)) + std::string(2, '\0'), 48, false, u"old"},
      {"the longest text the reader takes",
       pad + Utf16Bytes(Repeat(u'c', DRIVERDATA_MAX_WSTRING - 1)) + std::string(2, '\0'), 300, true,
       Repeat(u'c', DRIVERDATA_MAX_WSTRING - 1)},
      {"a non-ASCII text", pad + Utf16Bytes(u"\u00c4\u65e5\u672c") + std::string(2, '\0'), 48, true,
       u"\u00c4\u65e5\u672c"},
  };
  for (const Case& c : cases) {
    for (bool buffered : {true, false}) {
      DriverDataFile* file = Open(c.bytes);
      ASSERT_NE(file, nullptr) << c.what;
      if (!buffered) ReleaseDriverDataBuffer(file);
      ASSERT_EQ(GetDriverDataBuffer(file) != nullptr, buffered) << c.what;
      // The destination sits at an odd address, as the option rows' names do.
      unsigned char room[2 + 2 * 300];
      std::memset(room, 0xEE, sizeof room);
      auto* dest = reinterpret_cast<LPWSTR>(room + 1);
      std::memcpy(dest, u"old", sizeof u"old");
      unsigned char before[sizeof room];
      std::memcpy(before, room, sizeof room);
      EXPECT_EQ(ReadValueTextInto(file, 4, dest, c.capacity) != FALSE, c.read) << c.what << " " << buffered;
      std::u16string got;
      for (size_t i = 0;; ++i) {
        char16_t unit;
        std::memcpy(&unit, room + 1 + 2 * i, 2);
        if (unit == 0) break;
        got.push_back(unit);
      }
      EXPECT_EQ(got, c.text) << c.what << " " << buffered;
      // Nothing is written past the terminator (nothing at all when the text is not read).
      const size_t written = c.read ? 1 + 2 * (got.size() + 1) : 0;
      EXPECT_EQ(std::memcmp(room + written, before + written, sizeof room - written), 0)
          << c.what << " " << buffered;
      CloseDriverDataFile(file);
    }
  }
}

TEST_F(ValueText, OffsetsAtOrPastTheEndReadNothing) {
  DriverDataFile* file = Open(Utf16Bytes(u"Text") + std::string(2, '\0'));
  ASSERT_NE(file, nullptr);
  WCHAR dest[8] = u"old";
  for (DWORD offset : {10u, 11u, 0xFFFFFFF0u}) {
    EXPECT_FALSE(ReadValueTextInto(file, offset, dest, 8)) << offset;
    EXPECT_EQ(std::u16string(dest), u"old") << offset;
  }
  EXPECT_TRUE(ReadValueTextInto(file, 2, dest, 8));
  EXPECT_EQ(std::u16string(dest), u"ext");
  CloseDriverDataFile(file);
}

}  // namespace
