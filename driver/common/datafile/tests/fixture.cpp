/*
 * Turns source text into data files on disk and opens them for the tests. A failed compile marks
 * the test as failed but still returns, so callers check the opened reader for null and close it
 * themselves.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "qdt_binary.h"

std::vector<uint8_t> CompileFixture(const std::string& source) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({source}, &out, &error)) << error;
  return out;
}

// Widens character by character, which is right for ASCII only.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string WriteFixture(const std::string& name, const std::vector<uint8_t>& bytes) {
  const char* root = std::getenv("QXV_ROOT");
  std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  std::filesystem::path p = dir / name;
  // The temporary stream closes at the end of this statement, so the file is complete before
  // anyone opens it.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return Wide(p.string());
}

DriverDataFile* OpenFixture(const std::string& name, const std::vector<uint8_t>& bytes, bool throughHandle) {
  std::u16string path = WriteFixture(name, bytes);
  DriverDataFile* f = OpenDriverDataFileW(path.c_str());
  if (f && throughHandle) ReleaseDriverDataBuffer(f);
  return f;
}
