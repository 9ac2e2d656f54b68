// Test support: a DEVMODE of a printer as qxvdevmode makes its default, with the test's edits
// made in its public part and its private block, and the private checksum made again, so that
// a run starts from settings the tests choose. Test programs only (it runs qxvdevmode).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "devmode.h"
#include "privatedevmode.h"
#include "qxvroot.h"
#include "qxvtesttool.h"

// Writes the DEVMODE to <root>/<name> and answers its path.
inline std::string DevmodeWith(const std::string& printer, const std::string& name,
                               const std::function<void(DEVMODEW&, DocDMode&)>& edit) {
  const std::string path = QxvRootDir() + "/" + name;
  ToolRun r = RunTool("qxvdevmode", "default -o " + path + " --printer '" + printer + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  DocDMode* block = FindOEMDevPtrBounded(bytes.data(), bytes.size());
  EXPECT_NE(block, nullptr);
  if (block && bytes.size() >= sizeof(DEVMODEW)) {
    edit(*reinterpret_cast<DEVMODEW*>(bytes.data()), *block);
    UpdateDModeChecksum(block);
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}
