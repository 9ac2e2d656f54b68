#include "model_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "qdt_binary.h"

namespace {

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Append32(std::vector<uint8_t>& b, uint32_t v) {
  size_t at = b.size();
  b.resize(at + 4);
  Put32(b, at, v);
}
void AppendChars(std::vector<uint8_t>& b, const std::string& s, size_t width) {
  size_t at = b.size();
  b.resize(at + width, 0);
  std::memcpy(b.data() + at, s.data(), std::min(s.size(), width));
}

}  // namespace

std::vector<uint8_t> CompileModel(const std::string& source) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({source}, &out, &error)) << error;
  return out;
}

void AppendMachineInfo(std::vector<uint8_t>* image, const std::vector<FixtureMachine>& machines) {
  std::vector<uint8_t>& b = *image;
  const uint32_t oldEnd = Get32(b, 4);
  // The last header names the old end as its successor.
  uint32_t last = 8;
  while (Get32(b, last + 48) < oldEnd) last = Get32(b, last + 48);
  const uint32_t header = static_cast<uint32_t>(b.size());
  AppendChars(b, "MachineInfo", 32);
  for (int i = 0; i < 5; ++i) Append32(b, 0);  // first node, reserved, flags, next (set below)
  const uint32_t arrayAt = header + 64;
  Append32(b, static_cast<uint32_t>(machines.size()));
  Append32(b, 0);
  Append32(b, arrayAt);
  b.resize(arrayAt + 4 * machines.size(), 0);
  for (size_t m = 0; m < machines.size(); ++m) {
    const uint32_t record = static_cast<uint32_t>(b.size());
    Put32(b, arrayAt + 4 * m, record);
    AppendChars(b, machines[m].name, 32);
    Append32(b, static_cast<uint32_t>(machines[m].items.size()));
    Append32(b, record + 40);
    for (const auto& item : machines[m].items) {
      AppendChars(b, item.first, 32);
      AppendChars(b, item.second, 128);
    }
  }
  const uint32_t newEnd = static_cast<uint32_t>(b.size());
  Put32(b, last + 48, header);
  Put32(b, header + 48, newEnd);
  Put32(b, 4, newEnd);
}

FilePtr OpenModel(const std::string& name, const std::vector<uint8_t>& image) {
  const char* root = std::getenv("QXV_ROOT");
  std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / name;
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
  for (; text && *text; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}
