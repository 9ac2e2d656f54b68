/*
 * Builds the shared fixture by compiling a text model into a data file, then loading its feature
 * record and option table. A snapshot of the freshly loaded record lets tests change switches and
 * restore them between cases.
 */
#include "caps_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qdt_binary.h"
#include "wstr.h"

namespace {
FeatureRecord g_switches;
}  // namespace

// Releases in the reverse of the loading order, closing the file last.
CapsModel::~CapsModel() {
  FreeDeviceOptionTable(options);
  FreeFeatureRecord(record);
  if (file) CloseDriverDataFile(file);
}

std::string ReadSourceFile(const std::string& relative) {
  const char* top = std::getenv("QXV_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/driver/dproc/pod/uni/devcaps/tests/" + relative);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

DriverDataFile* CompileToFile(const std::string& name, const std::string& source) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({source}, &image, &error)) << error;
  const char* root = std::getenv("QXV_ROOT");
  std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  std::string path = (dir / name).string();
  // The temporary stream closes at the end of this statement, so the image is flushed before the
  // file is reopened.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  return OpenDriverDataFileW(Utf8ToUtf16(path).c_str());
}

CapsModel& Model() {
  static CapsModel model;
  if (!model.record) {
    model.file = CompileToFile("caps_model.qdt", ReadSourceFile("fixtures/caps_model.txt"));
    model.record = LoadFeatureRecord(model.file);
    model.defaultOption = BuiltinDevOption();
    model.options = LoadDeviceOptionTable(model.file, model.record, &model.defaultOption);
    // Taken during the first load, before a test can alter the record.
    std::memcpy(&g_switches, model.record, sizeof(FeatureRecord));
  }
  return model;
}

// The copy is shallow: pointers are restored, but not changes made to the rows they point to.
void ResetSwitches() { std::memcpy(Model().record, &g_switches, sizeof(FeatureRecord)); }

std::unique_ptr<DocDMode> DefaultDoc() {
  auto doc = std::make_unique<DocDMode>();
  std::memcpy(doc.get(), &BuiltinDocDMode(), sizeof(DocDMode));
  return doc;
}
