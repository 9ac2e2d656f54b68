/*
 * Turns source texts into loaded models for the tests. A text is compiled to an image, written
 * under QXV_ROOT or /tmp, opened through the driver's own reader and, in LoadModel, read into a
 * feature record. LoadModel closes its file on return, so the record is used without it. The file
 * name is fixed there, and a later call overwrites the earlier file.
 */
#include "model_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "qdt_binary.h"

std::vector<uint8_t> CompileModel(const std::string& source) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({source}, &out, &error)) << error;
  return out;
}

FilePtr OpenModel(const std::string& name, const std::vector<uint8_t>& image) {
  const char* root = std::getenv("QXV_ROOT");
  std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / name;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened below.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  std::string p = path.string();
  std::u16string wide(p.begin(), p.end());
  FilePtr file(OpenDriverDataFileW(wide.c_str()));
  EXPECT_TRUE(file) << p;
  return file;
}

FilePtr OpenModelSource(const std::string& name, const std::string& source) {
  return OpenModel(name, CompileModel(source));
}

RecordPtr LoadModel(const std::string& source) {
  FilePtr file = OpenModelSource("model.qdt", source);
  RecordPtr record(LoadFeatureRecord(file.get()));
  EXPECT_TRUE(record);
  return record;
}

std::string FeatureSettings(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string s = "section FeatureSetting settings\n";
  for (const auto& e : entries) s += e.first + " \"" + e.second + "\"\n";
  return s;
}

std::string Narrow(const WCHAR* text) {
  std::string out;
  // Units from 0x80 up become '?', so expected texts can be plain ASCII; null gives an empty
  // string.
  for (; text && *text; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}
