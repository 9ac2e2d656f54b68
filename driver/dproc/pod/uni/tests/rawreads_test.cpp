// The readers of the attach's loaders that work over the data file's buffer, on small files of
// raw bytes laid out here; each must answer as the data-file reader does through the file
// handle. The wide value reader: each case gives the bytes at the text, the room of the
// destination and the text expected. The node walk: a key/text section with the nodes and keys
// a damaged file can hold.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <utility>
#include <vector>

#include "model_texts.h"
#include "nodewalk.h"
#include "valuetext.h"
#include "wstr.h"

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

class RawFile : public ::testing::Test {
 protected:
  // Writes the bytes to a file of their own and opens it.
  DriverDataFile* Open(const std::string& bytes) {
    path_ = (std::filesystem::temp_directory_path() /
             ("qxv-valuetext-" + std::to_string(getpid()) + ".bin")).string();
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return OpenDriverDataFileW(Utf8ToUtf16(path_).c_str());
  }
  void TearDown() override {
    if (!path_.empty()) std::filesystem::remove(path_);
  }
  std::string path_;
};

TEST_F(RawFile, ValueTextsAreCutToTheRoomAndBadOnesLeaveTheDestination) {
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

TEST_F(RawFile, ValueOffsetsAtOrPastTheEndReadNothing) {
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

void Put32(std::string& bytes, size_t at, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST_F(RawFile, NodeWalkHandsOverTheKeysTheReaderReads) {
  // Head, one section "Keys" at 8 with its descriptor at 60, six nodes from 72, then the keys.
  std::string bytes(168, '\0');
  Put32(bytes, 4, 72);  // section headers lie below 72
  std::memcpy(&bytes[8], "Keys", 4);
  Put32(bytes, 8 + 32, 72);  // the first node
  Put32(bytes, 60, 6);       // six nodes
  const DWORD alpha = static_cast<DWORD>(bytes.size());
  bytes += std::string("Alpha") + '\0';
  const DWORD unterminated = static_cast<DWORD>(bytes.size());
  bytes += std::string(130, 'k') + '\0';  // its terminator lies past the 128-byte reach
  const DWORD tail = static_cast<DWORD>(bytes.size());
  bytes += "Tail";  // the file ends inside this key
  const struct { DWORD key, value; } nodes[] = {
      {alpha, 1000}, {0, 2}, {unterminated, 3}, {0xFFFFFF00u, 4}, {tail, 5}, {alpha, 6}};
  for (DWORD i = 0; i < 6; ++i) {
    const size_t at = 72 + 16 * i;
    Put32(bytes, at, nodes[i].key);
    Put32(bytes, at + 8, nodes[i].value);
    Put32(bytes, at + 12, i + 1 < 6 ? static_cast<DWORD>(at + 16) : 0);
  }
  using Visits = std::vector<std::pair<std::string, DWORD>>;
  // No key at 0; no terminator within reach; a key past the end reads empty; the end of the
  // file ends the last key.
  const Visits expected = {{"Alpha", 1000}, {"", 4}, {"Tail", 5}, {"Alpha", 6}};
  DriverDataFile* file = Open(bytes);
  ASSERT_NE(file, nullptr);
  Visits inPlace, reference;
  ForEachNodeInPlace(file, "keys", [&](LPCSTR key, DWORD value) { inPlace.emplace_back(key, value); });
  ReleaseDriverDataBuffer(file);
  feature::ForEachNode(file, "keys", [&](LPCSTR key, DWORD value) { reference.emplace_back(key, value); });
  EXPECT_EQ(inPlace, expected);
  EXPECT_EQ(reference, expected);
  Visits unbuffered;
  ForEachNodeInPlace(file, "keys", [&](LPCSTR key, DWORD value) { unbuffered.emplace_back(key, value); });
  EXPECT_EQ(unbuffered, expected);
  CloseDriverDataFile(file);
}

TEST_F(RawFile, NodeWalkStopsWhereTheChainLeavesTheFile) {
  // A node whose next link points past the end, and a section counting more nodes than the
  // file can hold.
  std::string bytes(104, '\0');
  Put32(bytes, 4, 72);
  std::memcpy(&bytes[8], "Keys", 4);
  Put32(bytes, 8 + 32, 72);
  Put32(bytes, 60, 1000);
  Put32(bytes, 72, 88);
  Put32(bytes, 72 + 8, 7);
  Put32(bytes, 72 + 12, 0x7FFFFFF0u);
  std::memcpy(&bytes[88], "One", 4);
  DriverDataFile* file = Open(bytes);
  ASSERT_NE(file, nullptr);
  std::vector<std::string> keys;
  ForEachNodeInPlace(file, "Keys", [&](LPCSTR key, DWORD) { keys.emplace_back(key); });
  EXPECT_EQ(keys, std::vector<std::string>{"One"});
  keys.clear();
  ForEachNodeInPlace(file, "NoSuchSection", [&](LPCSTR key, DWORD) { keys.emplace_back(key); });
  EXPECT_TRUE(keys.empty());
  CloseDriverDataFile(file);
}

}  // namespace
