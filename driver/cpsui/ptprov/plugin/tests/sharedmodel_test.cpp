// The ticket side's device models over the module's open data file: lent when it is the file a
// model would open, never when it is another.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "devicemodel.h"
#include "driverdatafile.h"
#include "fixture.h"
#include "pluginmodule.h"
#include "qdt_binary.h"
#include "qxvroot.h"
#include "winfile.h"

namespace {

// A data file whose one setting tells it apart from the shipped model.
DriverDataFile* OpenProbeFile() {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({"section FeatureSetting settings\nSharedProbe \"Lent\"\n"}, &bytes, &error))
      << error;
  const std::string path = QxvRootDir() + "/probe.QDT";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const std::u16string wide(path.begin(), path.end());
  return OpenDriverDataFileW(wide.c_str());
}

LPCSTR Probe(CDeviceModel& model) {
  LPCSTR value = nullptr;
  model.GetFeatureSetting("SharedProbe", &value);
  return value;
}

struct ModuleFileScope {
  explicit ModuleFileScope(DriverDataFile* file, LPCWSTR path) {
    Plugin().dataFile = file;
    std::u16string p(path);
    std::copy(p.begin(), p.end(), Plugin().dataFilePath);
    Plugin().dataFilePath[p.size()] = 0;
  }
  ~ModuleFileScope() {
    Plugin().dataFile = nullptr;
    Plugin().dataFilePath[0] = 0;
  }
};

TEST(SharedDeviceModel, ModelsBorrowTheModulesFileOnlyWhenItIsTheirs) {
  InstallTestPrinter();
  WCHAR own[MAX_PATH], full[MAX_PATH];
  ASSERT_TRUE(CDeviceModel::DefaultDataFilePath(own, MAX_PATH));
  ASSERT_GT(GetFullPathNameW(own, MAX_PATH, full, nullptr), 0u);
  DriverDataFile* probe = OpenProbeFile();
  ASSERT_NE(probe, nullptr);

  {  // no module file: the model opens the printer driver's file itself
    auto model = NewDeviceModel();
    ASSERT_TRUE(model->HasDataFile());
    EXPECT_EQ(Probe(*model), nullptr);
  }
  {  // the module's file stands at the model's path: it is read, and stays open afterwards
    std::u16string slashed(full);
    for (auto& c : slashed)
      if (c == u'\\') c = u'/';
    ModuleFileScope scope(probe, slashed.c_str());
    auto model = NewDeviceModel();
    ASSERT_NE(Probe(*model), nullptr);
    EXPECT_STREQ(Probe(*model), "Lent");
    EXPECT_EQ(model->CloseDataFile(), S_OK);
    model.reset();
    EXPECT_NE(FindDriverDataSection(probe, "FeatureSetting"), 0u);
  }
  {  // the module's file came from another folder: the model keeps to its own
    ModuleFileScope scope(probe, u"C:\\Elsewhere\\3\\QXVDDPRC.QDT");
    auto model = NewDeviceModel();
    ASSERT_TRUE(model->HasDataFile());
    EXPECT_EQ(Probe(*model), nullptr);
  }
  CloseDriverDataFile(probe);
}

}  // namespace
