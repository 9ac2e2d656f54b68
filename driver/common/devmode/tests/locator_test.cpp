/*
 * Checks how the private document block is found, summed and validated inside a raw DEVMODE
 * buffer, and what the device-block resets write. The helpers build a zeroed buffer with a
 * declared driver-extra size and copy a checksummed built-in block to a chosen offset. The tests
 * then move, cut or damage one detail and check the result, in some cases with the thread's last
 * error, which is set beforehand so that a change shows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "privatedevmode.h"

namespace {

// A DEVMODE of dmSize bytes followed by a driver-extra area of the given size.
std::vector<uint8_t> MakeDevMode(uint16_t dmSize, uint16_t dmDriverExtra) {
  // The 16 spare bytes lie beyond the declared driver-extra area, so a test can declare or write
  // slightly past that area and still stay inside the vector.
  std::vector<uint8_t> dm(dmSize + dmDriverExtra + 16, 0);
  memcpy(&dm[kDevModeSizeOffset], &dmSize, 2);
  memcpy(&dm[kDevModeDriverExtraOffset], &dmDriverExtra, 2);
  return dm;
}

void PutBlock(std::vector<uint8_t>& dm, size_t at) {
  DocDMode block = BuiltinDocDMode();
  UpdateDModeChecksum(&block);
  memcpy(&dm[at], &block, sizeof(block));
}

}  // namespace

TEST(Locator, FindsTheFirstWholeBlockAtAnyByteOffset) {
  const uint16_t dmSize = 220;
  auto dm = MakeDevMode(dmSize, 11312 + 37);
  PutBlock(dm, dmSize + 37);  // odd offset
  SetLastError(0);
  EXPECT_EQ((uint8_t*)FindOEMDevPtr(dm.data()), &dm[dmSize + 37]);

  // Two blocks: the lower one wins.
  auto two = MakeDevMode(dmSize, 2 * 11312 + 8);
  // The area ends at 220 + 22632 = 22852. The upper block fills 11540 to 22852 and the lower one
  // 223 to 11535, so they do not overlap, and writing the upper one first shows that the order of
  // writing plays no part.
  PutBlock(two, dmSize + 11312 + 8);
  PutBlock(two, dmSize + 3);
  EXPECT_EQ((uint8_t*)FindOEMDevPtr(two.data()), &two[dmSize + 3]);
}

TEST(Locator, RefusalsAndTheirLastErrors) {
  SetLastError(1234);
  EXPECT_EQ(FindOEMDevPtr(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  auto small = MakeDevMode(220, 11);
  SetLastError(1234);
  EXPECT_EQ(FindOEMDevPtr(small.data()), nullptr);
  EXPECT_EQ(GetLastError(), 1234u);  // untouched below 12 bytes

  auto twelve = MakeDevMode(220, 12);
  // The three header words are size, signature and version. They fit the 12 bytes exactly, but the
  // 11312-byte block they announce does not.
  uint32_t head[3] = {11312, kDocDModeSignature, 1};
  memcpy(&twelve[220], head, 12);
  EXPECT_EQ(FindOEMDevPtr(twelve.data()), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);

  // A header whose block would run past the area is no candidate.
  auto cut = MakeDevMode(220, 11312 + 4);
  // The area has 11316 bytes and the block would end at 8 + 11312 = 11320, four too many; those
  // four fall in the vector's spare bytes.
  PutBlock(cut, 220 + 8);
  EXPECT_EQ(FindOEMDevPtr(cut.data()), nullptr);

  // Version 2 and another size word are not found.
  for (int word : {1, 3}) {
    auto dm = MakeDevMode(220, 11312);
    PutBlock(dm, 220);
    uint32_t bad = word == 1 ? 11000 : 2;
    memcpy(&dm[220 + (word == 1 ? 0 : 8)], &bad, 4);
    EXPECT_EQ(FindOEMDevPtr(dm.data()), nullptr) << word;
  }
}

TEST(Locator, BoundedFormRefusesADevModeLargerThanItsBuffer) {
  auto dm = MakeDevMode(220, 11312);
  PutBlock(dm, 220);
  EXPECT_NE(FindOEMDevPtrBounded(dm.data(), 220 + 11312), nullptr);
  SetLastError(0);
  EXPECT_EQ(FindOEMDevPtrBounded(dm.data(), 220 + 11311), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
  EXPECT_EQ(FindOEMDevPtrBounded(dm.data(), 40), nullptr);
}

TEST(Checksum, SumsTheWordsBeforeTheChecksumWithWrapAround) {
  std::vector<uint8_t> block(11312, 0);
  EXPECT_EQ(ComputeDModeChecksum(block.data()), 0u);
  // 0xFFFFFFFF + 2 wraps to 1 in 32 bits.
  uint32_t a = 0xFFFFFFFF, b = 2;
  memcpy(&block[0], &a, 4);
  memcpy(&block[100], &b, 4);
  EXPECT_EQ(ComputeDModeChecksum(block.data()), 1u);
  UpdateDModeChecksum(block.data());
  EXPECT_TRUE(VerifyDModeChecksum(block.data()));
  block[11308] ^= 0xFF;  // the four bytes after the checksum do not count
  EXPECT_TRUE(VerifyDModeChecksum(block.data()));
  // Byte 11303 is the last one summed, as the checksum occupies 11304 to 11307.
  block[11303] ^= 1;
  EXPECT_FALSE(VerifyDModeChecksum(block.data()));
  EXPECT_EQ(ComputeDModeChecksum(nullptr), 0u);
}

TEST(Validity, OnlyTheDriversOwnIntactBlockIsTrusted) {
  const uint16_t dmSize = 220, core = 64;
  auto make = [&] {
    auto dm = MakeDevMode(dmSize, 11312 + core);
    memcpy(&dm[dmSize + 8], &core, 2);
    PutBlock(dm, dmSize + core);
    return dm;
  };
  auto good = make();
  const DocDMode* block = nullptr;
  EXPECT_TRUE(IsValidPrivateBlock(good.data(), good.size(), &block));
  EXPECT_EQ((const uint8_t*)block, &good[dmSize + core]);

  struct Damage {
    const char* what;
    size_t offset;  // inside the block
  } damages[] = {{"model id", 16}, {"language", 32}, {"a setting without new checksum", 500}, {"size again", 12}};
  for (const auto& d : damages) {
    auto dm = make();
    dm[dmSize + core + d.offset] ^= 0x5A;
    EXPECT_FALSE(IsValidPrivateBlock(dm.data(), dm.size())) << d.what;
  }
  auto other = make();
  DocDMode* b = reinterpret_cast<DocDMode*>(&other[dmSize + core]);
  strcpy(b->szModelId, "DQM5300");
  // With the checksum renewed, only the changed id can cause the refusal.
  UpdateDModeChecksum(b);
  EXPECT_FALSE(IsValidPrivateBlock(other.data(), other.size())) << "another model's id";
  auto tail = make();
  tail[dmSize + core + 11309] ^= 1;
  EXPECT_TRUE(IsValidPrivateBlock(tail.data(), tail.size())) << "unassigned tail bytes";
  auto extra = make();
  // 11378 is declared where 11376 is right, yet the two extra bytes still fit the buffer, so the
  // refusal comes from the size rule and not from the bound.
  uint16_t wrong = 11312 + core + 2;
  memcpy(&extra[kDevModeDriverExtraOffset], &wrong, 2);
  EXPECT_FALSE(IsValidPrivateBlock(extra.data(), extra.size())) << "driver-extra size mismatch";
}

TEST(DeviceBlocks, ResetWritesHeaderColoursAndTheDefaultOption) {
  DevDMode dev;
  memset(&dev, 0x77, sizeof(dev));
  EXPECT_EQ(ResetDevDMode(&dev), 1);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&dev);
  int32_t first[33];
  memcpy(first, raw, sizeof(first));
  EXPECT_EQ(first[0], 2);
  EXPECT_EQ(first[1], 7);
  EXPECT_EQ(first[2], 6810);
  // Cyan's Y, the twelfth colour value, is the 32-bit value 65534.
  int32_t cyanY;
  // The value sits at 8 + 44 = 52; read as a signed 16-bit number it would be -2.
  memcpy(&cyanY, raw + 8 + 11 * 4, 4);
  EXPECT_EQ(cyanY, 65534);
  EXPECT_EQ(first[32], 0);
  EXPECT_EQ(memcmp(&dev.Option, &DefaultDevOption(), sizeof(DevOption)), 0);
  for (size_t i = 6816; i < 6960; ++i) ASSERT_EQ(raw[i], 0) << i;

  DevOption opt;
  memset(&opt, 0x11, sizeof(opt));
  ResetDevOption(&opt);
  EXPECT_EQ(memcmp(&opt, &BuiltinDevOption(), sizeof(opt)), 0);
  ResetDevOption(nullptr);
}
