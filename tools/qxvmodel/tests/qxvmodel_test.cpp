// qxvmodel --display: the tables the user-interface library builds at attach, from the shipped
// model, one table or all of them.
#include <gtest/gtest.h>

#include <string>

#include "qxvtesttool.h"

namespace {

// qxvmodel with the arguments (already quoted for the shell), stdout and stderr together.
ToolRun Model(const std::string& args) { return RunTool("qxvmodel", args); }

TEST(QxvModelDisplay, PrintsOneTableWithItsNames) {
  ToolRun r = Model("--display Overlay_Switch");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.rfind("[options Overlay_Switch] 5 rows of 144 bytes\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Ovl_Host_CreateShare"), std::string::npos) << r.out;  // shared folder on

  r = Model("--display Property_1");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("[display Property_1]"), std::string::npos);
  EXPECT_EQ(r.out.find("[options"), std::string::npos);
}

TEST(QxvModelDisplay, PrintsEveryTableAndTheValues) {
  const ToolRun r = Model("--display");
  EXPECT_EQ(r.code, 0);
  for (const char* part : {"[display Dlg_CustomPaper]", "[options Lumidex]", "[watermarks]",
                           "[range limits]", "  company \"TERVANE\"", "  BindShift_Front              0 .. 50"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

TEST(QxvModelDisplay, UnknownTableOrFile) {
  ToolRun r = Model("--display NoSuchTable");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("no table NoSuchTable"), std::string::npos);
  r = Model("/nonexistent/QXVDDPRC.QDT --display");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("cannot open"), std::string::npos);
}

}  // namespace
