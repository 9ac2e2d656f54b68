/*
 * Compiles source text to a data file on disk, or picks the build's shipped file, and opens a
 * model by path in both cases, with environment variables choosing the folders.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "qdt_binary.h"

namespace {
std::unique_ptr<CDeviceModel> ModelAt(const std::filesystem::path& p) {
  const std::string s = p.string();
  std::u16string wide(s.begin(), s.end());
  return std::make_unique<CDeviceModel>(wide.c_str());
}
}  // namespace

std::unique_ptr<CDeviceModel> ModelFrom(const std::string& name, const std::string& source) {
  std::vector<uint8_t> bytes;
  std::string error;
  // A compile error is reported but does not stop the helper, so the caller still gets a model.
  EXPECT_TRUE(qdt::CompileSources({source}, &bytes, &error)) << error;
  const char* root = std::getenv("QXV_ROOT");
  std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  std::filesystem::path p = dir / name;
  // The temporary stream is flushed and closed at the end of this statement, before the model
  // opens the file.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return ModelAt(p);
}

std::unique_ptr<CDeviceModel> ShippedModel() {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return ModelAt(std::filesystem::path(bin ? bin : ".") / "QXVDDPRC.QDT");
}
