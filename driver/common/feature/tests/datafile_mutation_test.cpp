// Damaged copies of the shipped device data file, drawn from a fixed seed: the driver's reader
// (the feature record, the message tables) and the dumper's reader end on every one within a
// time bound, with a clear error or a result that holds together.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "featurerecord.h"
#include "messagetables.h"
#include "model_fixture.h"
#include "mutator.h"
#include "qdt_binary.h"
#include "qdt_source.h"

namespace {

std::vector<uint8_t> ReadShipped(const char* name) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  std::ifstream in(std::string(bin ? bin : ".") + "/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The dumper's reading of an image: a refusal names its reason; an accepted image prints as a
// source that compiles again.
void DumpHoldsTogether(const std::vector<uint8_t>& image, const std::string& what) {
  qdt::DataFile file;
  std::string error;
  if (!qdt::ReadDataFile(image, &file, &error)) {
    EXPECT_FALSE(error.empty()) << what;
    return;
  }
  const std::string text = qdt::PrintSource(file);
  std::vector<uint8_t> again;
  std::string compileError;
  EXPECT_TRUE(qdt::CompileSources({text}, &again, &compileError)) << what << ": " << compileError;
}

}  // namespace

TEST(DataFileMutations, EveryDamagedCopyEndsInTime) {
  const std::vector<uint8_t> shipped = ReadShipped("QXVDDPRC.QDT");
  ASSERT_GT(shipped.size(), 1000u);
  const uint32_t headersEnd = mutation::Word(shipped, 4);
  std::mt19937 rng(20261215);
  AllocateMessageTables();
  for (int i = 0; i < 90; ++i) {
    std::string what = "mutation " + std::to_string(i) + ": ";
    // One copy in four has a chain that loops; the rest are drawn from every kind of damage.
    const std::vector<uint8_t> image =
        i % 4 == 0 ? mutation::LoopAChain(shipped, rng, &what) : mutation::Mutate(shipped, rng, headersEnd, &what);
    mutation::WithinTime(std::chrono::seconds(20), what, [&] {
      FilePtr file = OpenModel("mutated.qdt", image);
      ASSERT_TRUE(file) << what;
      RecordPtr record(LoadFeatureRecord(file.get()));
      if (record) {
        // Every list the record holds ends within its block.
        for (const PaperSizeRow* row = record->PaperSizeList; row && row->head.key[0]; ++row)
          ASSERT_LT(std::strlen(row->head.key), sizeof row->head.key) << what;
      }
      LoadAllMessageTables(file.get());
      DumpHoldsTogether(image, what);
    });
  }
  FreeMessageTables();
}

TEST(DataFileMutations, CompactAndRuleFilesToo) {
  // The dumper tells the three kinds of file apart by structure: damaged copies of the other two
  // shipped files end as clearly.
  for (const char* name : {"QXVPJLMC.QDT", "QXVPSUIP.QDT"}) {
    const std::vector<uint8_t> shipped = ReadShipped(name);
    ASSERT_GT(shipped.size(), 100u) << name;
    std::mt19937 rng(7);
    for (int i = 0; i < 120; ++i) {
      std::string what = std::string(name) + " mutation " + std::to_string(i) + ": ";
      const std::vector<uint8_t> image = mutation::Mutate(shipped, rng, 256, &what);
      mutation::WithinTime(std::chrono::seconds(20), what, [&] { DumpHoldsTogether(image, what); });
    }
  }
}
