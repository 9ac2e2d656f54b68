// The density dialogs of copy protect on a printer of the shipped model, driven by qxvui scripts:
// the pattern's (2090, density and contrast) and the stamp's (2103) opened by their launchers, the
// copy-guard pattern's (216) from the copy-guard dialog's detail page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyedprinter.h"

namespace {

// Runs one script against the guard printer; the launcher decides which dialog opens first.
ToolRun RunPopup(const std::string& launcher, const std::string& name, const std::string& script) {
  return RunTool("qxvui", std::string("--printer '") + kGuard + "' --popup " + launcher + " --script " +
                              WriteRootFile(name, script));
}

// How each dialog is reached: by its own launcher, or from the copy-guard detail page.
struct Route {
  const char* launcher;
  const char* before;  // script lines that lead to the dialog
};
const Route kPattern{"RunCPECPDensitySettingDialog", ""};
const Route kStamp{"RunCPESSDensitySettingDialog", ""};
// The click on 3201 opens the density dialog while 215 is still running. The lines for 216 come in
// a block of their own after this one, and the last ok here closes 215 once 216 has ended, so the
// nested change reaches the result.
const Route kGuardPattern{"RunCopyProtect2EditDialog", "dialog 215\n  tab 1\n  click 3201\n  ok\n"};

// The messagebox line stands before any dialog block, so the answer is set before OK can raise a
// warning.
std::string Script(const Route& route, int dialog, const std::string& lines) {
  return std::string("messagebox 1\n") + route.before + "dialog " + std::to_string(dialog) + "\n" + lines;
}

struct RangeCase {
  const char* name;
  const Route* route;
  int dialog, edit;
  const char* outside;  // refused by OK with the message
  const char* message;
  const char* inside;  // then taken
  const char* change;  // as qxvui reports the DEVMODE after the run
};

// The first four rows take a value exactly on a limit after refusing one a single step outside:
// density 6 is refused and -5 stored, contrast 3 is refused and -2 stored. A lone minus sign must
// be refused like a number out of range.
const RangeCase kRanges[] = {
    {"pattern density above", &kPattern, 2090, 2095, "6", "Enter a density from -5 to 5.", "-5",
     "nCPE_CP_Density: 0 -> -5\n"},
    {"pattern contrast above", &kPattern, 2090, 2101, "3", "Enter a contrast from -2 to 2.", "-2",
     "nCPE_CP_Contrast: 0 -> -2\n"},
    {"pattern contrast below", &kPattern, 2090, 2101, "-3", "Enter a contrast from -2 to 2.", "2",
     "nCPE_CP_Contrast: 0 -> 2\n"},
    {"stamp density below", &kStamp, 2103, 2109, "-6", "Enter a density from -5 to 5.", "5",
     "nCPE_SS_Density: 0 -> 5\n"},
    {"stamp density not a number", &kStamp, 2103, 2109, "-", "Enter a density from -5 to 5.", "3",
     "nCPE_SS_Density: 0 -> 3\n"},
    {"copy-guard density above", &kGuardPattern, 216, 3216, "9", "Enter a density from -5 to 5.", "4",
     "nCPE_CP_Density: 0 -> 4\n"},
    {"copy-guard contrast below", &kGuardPattern, 216, 3224, "-9", "Enter a contrast from -2 to 2.", "-1",
     "nCPE_CP_Contrast: 0 -> -1\n"},
};

TEST(CopyProtectDensityDialogs, OkRefusesAValueOutsideTheRangeWithItsMessageAndTakesOneInside) {
  InstallGuardPrinter();
  for (const RangeCase& c : kRanges) {
    SCOPED_TRACE(c.name);
    const std::string edit = std::to_string(c.edit);
    // The second type and ok can only work if the first ok left the dialog open, so the script
    // also proves that a refusal does not close it.
    ToolRun r = RunPopup(c.route->launcher, "range.txt",
                         Script(*c.route, c.dialog,
                                "  type " + edit + " " + c.outside + "\n  ok\n  type " + edit + " " + c.inside +
                                    "\n  ok\n"));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, std::string("messagebox \"Warning\" \"The value entered is not valid.") + c.message + "\"\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "result IDOK\n")) << r.out;
    // Each change starts from 0, so the refused value was not stored on the way.
    EXPECT_TRUE(Has(r.out, c.change)) << r.out;
  }
}

struct KeepCase {
  const char* name;
  const Route* route;
  int dialog;
  const char* lines;
  // Matched as a part of the output, so the prefix nCPE_CP_ covers density and contrast together.
  const char* field;  // not changed
};

// The Default rows type a value, click 1032 and then leave with OK. The field must still be absent
// from the report, because 0 was stored before and 0 is stored again.
const KeepCase kKeeps[] = {
    {"pattern Cancel", &kPattern, 2090, "  type 2095 3\n  type 2101 1\n  cancel\n", "nCPE_CP_"},
    {"stamp Default", &kStamp, 2103, "  type 2109 4\n  click 1032\n  state 2109\n  ok\n", "nCPE_SS_Density"},
    {"copy-guard Cancel", &kGuardPattern, 216, "  type 3216 2\n  type 3224 2\n  cancel\n", "nCPE_CP_"},
    {"copy-guard Default", &kGuardPattern, 216, "  type 3216 -2\n  click 1032\n  state 3216\n  ok\n", "nCPE_CP_"},
};

TEST(CopyProtectDensityDialogs, CancelAndDefaultLeaveTheSettingsAsTheyWere) {
  InstallGuardPrinter();
  for (const KeepCase& c : kKeeps) {
    SCOPED_TRACE(c.name);
    ToolRun r = RunPopup(c.route->launcher, "keep.txt", Script(*c.route, c.dialog, c.lines));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(Has(r.out, c.field)) << r.out;
    // Only the Default rows ask for a state. Seeing 0 in the edit proves that the button reset it,
    // which an unchanged setting alone would not show.
    if (Has(c.lines, "state")) {
      EXPECT_TRUE(Has(r.out, "Edit \"0\" enabled\n")) << r.out;
    }
  }
}

// The option is picked on the type page before the detail page opens 216, so the density dialog
// has to follow a choice that no OK has confirmed yet. Density stays enabled either way.
TEST(CopyProtectDensityDialogs, TheCopyGuardPatternHidesItsColourAndLocksContrastForRepeatableStamp) {
  InstallGuardPrinter();
  // Choice 3 is the repeatable stamp and choice 0 the comparison case, which shows that the lock
  // comes from the option and is not permanent.
  const struct {
    const char* choice;  // the copy-guard option picked on the type page
    const char* contrast;
  } cases[] = {{"0", "enabled"}, {"3", "disabled"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    ToolRun r = RunPopup("RunCopyProtect2EditDialog", "lock.txt",
                         std::string("dialog 215\n  choose 3175 ") + c.choice +
                             "\n  tab 1\n  click 3201\n  cancel\n"
                             "dialog 216\n  state 3212\n  state 3216\n  state 3224\n  state 3223\n  ok\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "dialog 216 \"Density\"\n")) << r.out;
    EXPECT_TRUE(Has(ControlLine(r.out, 3212), "hidden")) << r.out;
    EXPECT_TRUE(Has(ControlLine(r.out, 3216), "enabled")) << r.out;
    EXPECT_TRUE(Has(ControlLine(r.out, 3224), c.contrast)) << r.out;
    // 3223 must follow the contrast edit 3224 in both cases.
    EXPECT_TRUE(Has(ControlLine(r.out, 3223), c.contrast)) << r.out;
  }
}

}  // namespace
