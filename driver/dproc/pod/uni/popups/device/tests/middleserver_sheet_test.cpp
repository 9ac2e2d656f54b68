// The middle-server authentication dialog on a printer of the shipped model whose network port leads to the stand-in's middle-server device: its
// input screen read from the device as print start reads it, opened through its export (qxvui
// popup middle-server) and driven by qxvui scripts. What the dialog stored is read back with
// qxvsecure from the per-user store, and what the device was sent from its call log.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <utility>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

#include "sheetscripts.h"
#include "userpersonalinfo.h"

namespace {

const char kPrinter[] = "QXV Middle";
const char kAddress[] = "127.0.0.72";

std::string DeviceFile() { return QxvRootDir() + "/devices/" + kAddress + ".ini"; }
std::string DeviceLog() { return QxvRootDir() + "/devices/" + kAddress + ".log"; }

// The middle-server device, with its field list replaced when fields are given. Every call
// gives the device a new setting revision, so the next print start reads the fields afresh.
void DescribeDevice(const std::string& fields = "", const std::string& extra = "", const std::string& auth = "") {
  static int revision = 100;
  const char* source = std::getenv("QXV_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/data/devices/middle-server.ini");
  std::stringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  const size_t at = text.find("Revision=7");
  if (at != std::string::npos) text.replace(at, 10, "Revision=" + std::to_string(++revision));
  if (!auth.empty()) text.replace(text.find("AuthType=MiddleServer"), 21, "AuthType=" + auth);
  if (!fields.empty()) text = text.substr(0, text.find("[MiddleServerFields]")) + "[MiddleServerFields]\n" + fields;
  std::filesystem::create_directories(QxvRootDir() + "/devices");
  std::ofstream(DeviceFile()) << text << "\n" << extra;
  std::filesystem::remove(DeviceLog());
}

void InstallMiddlePrinter(const std::string& fields = "", const std::string& extra = "") {
  static bool done = false;
  InstallDemoPrinter();
  DescribeDevice(fields, extra);
  if (done) return;
  done = true;
  ToolRun init = InstallDeviceLinkPrinter(kPrinter, kAddress);
  ASSERT_EQ(init.code, 0) << init.out;
  ASSERT_TRUE(Has(init.out, "DevUserAuthentication=DevUserAuthentic_InterSV")) << init.out;
}

ToolRun RunExport(const std::string& name, const std::string& script, const std::string& extra = "") {
  return RunTool("qxvui", std::string("popup middle-server --printer '") + kPrinter + "' --script " +
                              WriteRootFile(name, script) + extra);
}

std::string ReadLog() {
  std::ifstream in(DeviceLog());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Where --controls placed a control: "x,y wxh" after its text.
struct Box {
  int x = -1, y = -1, w = -1, h = -1;
  bool shown = false;
};
Box BoxOf(const std::string& out, int id) {
  Box b;
  const std::string line = ControlLine(out, id);
  const size_t quote = line.rfind('"');
  if (quote == std::string::npos) return b;
  std::istringstream in(line.substr(quote + 1));
  char comma = 0, times = 0;
  std::string shown;
  in >> b.x >> comma >> b.y >> b.w >> times >> b.h >> shown;
  b.shown = shown == "shown";
  return b;
}

std::string Interim(bool tmp = true) {
  ToolRun r = RunTool("qxvsecure", std::string("interim show --printer '") + kPrinter + "'" + (tmp ? " --tmp" : ""));
  return r.code == 0 ? r.out : "(none) " + r.out;
}

// The stand-in's own field list: a field of every kind, each at the place the layout gives it.
TEST(MiddleServerExport, ControlsShowTheLayoutOfEveryKind) {
  InstallMiddlePrinter();
  ToolRun r = RunExport("layout.txt", "dialog 0\n  cancel\n", " --controls");
  EXPECT_EQ(r.code, 0) << r.out;
  const struct {
    int id, x, y, w, h;
  } places[] = {
      {999, 10, 17, 480, 15},   {1000, 18, 57, 480, 15},  {1500, 18, 73, 480, 19},   // text
      {1001, 18, 97, 480, 15},  {2000, 18, 113, 480, 19},                            // number
      {1002, 18, 137, 480, 65}, {2500, 26, 155, 456, 17}, {2501, 26, 174, 456, 17},  // yes/no
      {1012, 18, 207, 480, 72}, {3000, 24, 247, 48, 20},                             // date, year first
      {1014, 18, 284, 480, 15},                                                      // message
      {1015, 18, 304, 480, 15}, {3500, 18, 320, 480, 22},                            // list
      {1016, 18, 347, 480, 15}, {4500, 18, 363, 480, 19},                            // kind 9
      {1017, 18, 387, 480, 15}, {5000, 18, 403, 480, 19},                            // kind 10
      // Content bottom 427: the group box reaches to 432, the buttons sit below it.
      {2172, 10, 37, 500, 395}, {2177, 330, 442, 170, 19}, {1069, 10, 471, 490, 1},
      {1, 330, 477, 80, 19},    {2, 420, 477, 80, 19},
  };
  for (const auto& p : places) {
    const Box b = BoxOf(r.out, p.id);
    EXPECT_EQ(b.x, p.x) << p.id << "\n" << ControlLine(r.out, p.id);
    EXPECT_EQ(b.y, p.y) << p.id << "\n" << ControlLine(r.out, p.id);
    EXPECT_EQ(b.w, p.w) << p.id << "\n" << ControlLine(r.out, p.id);
    EXPECT_EQ(b.h, p.h) << p.id << "\n" << ControlLine(r.out, p.id);
    EXPECT_TRUE(b.shown) << p.id;
  }
  // The required fields' labels carry " *"; the message field's label is hidden behind its text;
  // a date of layout 1 has no time zone.
  EXPECT_TRUE(Has(ControlLine(r.out, 1000), "\"Project *\"")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1001), "\"Page budget\"")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 1014), "\"Print responsibly\"")) << r.out;
  EXPECT_FALSE(BoxOf(r.out, 1013).shown) << r.out;
  EXPECT_FALSE(BoxOf(r.out, 3005).shown) << r.out;
  EXPECT_FALSE(BoxOf(r.out, 1008).shown) << r.out;
  EXPECT_TRUE(Has(r.out, "result 2\n")) << r.out;
}

// The dropped height a combo box's line shows after "dropped".
int DroppedHeightOf(const std::string& out, int id) {
  const std::string line = ControlLine(out, id);
  const size_t at = line.find(" dropped ");
  return at == std::string::npos ? -1 : std::stoi(line.substr(at + 9));
}

// The time-zone list of a date field drops 240 pixels, a list field 100 (to the nearest
// dialog unit of the template's font), while both stay as tall as their field when closed.
TEST(MiddleServerExport, TheListsDropToTheirHeights) {
  InstallMiddlePrinter();
  ToolRun layout = RunExport("drop-list.txt", "dialog 0\n  cancel\n", " --controls");
  ASSERT_EQ(layout.code, 0) << layout.out;
  EXPECT_NEAR(DroppedHeightOf(layout.out, 3500), 100, 1) << ControlLine(layout.out, 3500);
  EXPECT_EQ(BoxOf(layout.out, 3500).h, 22) << ControlLine(layout.out, 3500);
  InstallMiddlePrinter("1=When|4|When|3|4\n");
  ToolRun dates = RunExport("drop-zone.txt", "dialog 0\n  cancel\n", " --controls");
  ASSERT_EQ(dates.code, 0) << dates.out;
  EXPECT_NEAR(DroppedHeightOf(dates.out, 3005), 240, 1) << ControlLine(dates.out, 3005);
  EXPECT_LT(BoxOf(dates.out, 3005).h, 30) << ControlLine(dates.out, 3005);
}

// The width and height in a PNG file's header; -1 when the file is no PNG.
std::pair<int, int> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head) || head[1] != 'P' || head[2] != 'N' || head[3] != 'G')
    return {-1, -1};
  auto word = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
  return {word(16), word(20)};
}

// The dialog made from its template in memory is pictured when it closes, as dialog-0.png,
// whole: as wide and as tall as the buttons the layout places at its bottom right.
TEST(MiddleServerExport, PngPicturesTheDialogMadeInMemory) {
  InstallMiddlePrinter();
  const std::string dir = QxvRootDir() + "/middle-png";
  std::filesystem::remove_all(dir);
  ToolRun r = RunExport("png.txt", "dialog 0\n  type 1500 Atlas\n  cancel\n", " --png " + dir);
  ASSERT_EQ(r.code, 0) << r.out;
  const auto [width, height] = PngSize(dir + "/dialog-0.png");
  EXPECT_GT(width, 500) << r.out;   // Cancel reaches x 500
  EXPECT_GT(height, 496) << r.out;  // and y 496 of the client
  EXPECT_EQ(RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null " + dir + "/dialog-0.png 2>&1").code, 0);
}

std::string Repeat(const std::string& row, int n) {
  std::string rows;
  for (int i = 1; i <= n; ++i) {
    std::string r = row;
    r.replace(r.find('#'), 1, std::to_string(i));
    rows += std::to_string(i) + "=" + r + "\n";
  }
  return rows;
}

// Six date fields fill a column (77 pixels each); the seventh starts a second column 20 pixels
// right of the first one's right edge, at the top. Ten text fields stay in one column.
TEST(MiddleServerExport, FieldsFillColumnsDownToTheHeightLimit) {
  InstallMiddlePrinter(Repeat("D#|4|Date #|1|4", 7));
  ToolRun dates = RunExport("dates.txt", "dialog 0\n  state 3005\n  cancel\n", " --controls");
  EXPECT_EQ(dates.code, 0) << dates.out;
  int right = 0;
  for (int i = 0; i < 6; ++i) {
    const Box group = BoxOf(dates.out, 1009 + 10 * i);
    EXPECT_EQ(group.x, 18) << i << dates.out;
    EXPECT_EQ(group.y, 57 + 77 * i) << i << dates.out;
    EXPECT_EQ(group.h, 72) << i;
    EXPECT_GE(group.w, 480) << i;
    right = std::max(right, group.x + group.w);
    // All six parts of layout 4, the time zone with its 52 rows.
    EXPECT_TRUE(BoxOf(dates.out, 3005 + 6 * i).shown) << i;
  }
  // The seventh field's group box (label ids 1060 to 1069; the separator comes later).
  const Box seventh = BoxOf(dates.out, 1069);
  EXPECT_EQ(seventh.x, right + 20) << dates.out;
  EXPECT_EQ(seventh.y, 57) << dates.out;
  EXPECT_TRUE(Has(dates.out, "items 52 ")) << dates.out;
  // The separator still lies below the fields, across the two columns.
  const size_t separator = dates.out.find("control 1069 Static");
  ASSERT_NE(separator, std::string::npos) << dates.out;
  EXPECT_TRUE(Has(dates.out.substr(separator, 60), " 10,")) << dates.out;

  InstallMiddlePrinter(Repeat("T#|1|Text #|1|t#", 10));
  ToolRun texts = RunExport("texts.txt", "dialog 0\n  cancel\n", " --controls");
  EXPECT_EQ(texts.code, 0) << texts.out;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(BoxOf(texts.out, 1000 + i).x, 18) << i << texts.out;
    EXPECT_EQ(BoxOf(texts.out, 1000 + i).y, 57 + 40 * i) << i << texts.out;
    EXPECT_EQ(BoxOf(texts.out, 1500 + i).y, 73 + 40 * i) << i << texts.out;
  }
  // Content bottom 457: the group box down to 462.
  EXPECT_EQ(BoxOf(texts.out, 2172).h, 462 - 37) << texts.out;

  // More than ten fields: no dialog.
  InstallMiddlePrinter(Repeat("T#|1|Text #|1|t#", 11));
  ToolRun many = RunExport("many.txt", "dialog 0\n  cancel\n");
  EXPECT_EQ(many.code, 0) << many.out;
  EXPECT_FALSE(Has(many.out, "dialog 0 \"")) << many.out;
  EXPECT_TRUE(Has(many.out, "result 2\n")) << many.out;
  DescribeDevice();
}

const char kEveryKind[] =
    "1=Project|1|Project|3|General\n"
    "2=Pages|2|Page budget|1|10|1|9999\n"
    "3=Colour|3|Colour allowed|1|1|Yes|No\n"
    "4=When|4|When|1|4\n"
    "5=Notice|5|Notice|4|Print responsibly\n"
    "6=CostCentre|6|Cost centre|3|A|A|B|C\n"
    "7=Tags|7|Tags|1||Red|Green\n"
    "9=Remark|9|Remark|1|none\n"
    "10=Secret|10|Secret code|3|\n";

// Every kind typed, stored in "InterimUITmp" and shown again at the next opening; the minus
// thirty minutes zone comes back as hours minus zero and minutes 30.
TEST(MiddleServerExport, EveryKindIsStoredAndReadBack) {
  InstallMiddlePrinter(kEveryKind);
  const std::string dm = QxvRootDir() + "/every.dm";
  ToolRun r = RunExport("every.txt",
                        "dialog 0\n"
                        "  click 999\n"
                        "  type 1500 Alpha\n"
                        "  type 2000 42\n"
                        "  click 2501\n"
                        "  type 3000 2027\n"
                        "  type 3001 3\n"
                        "  type 3002 14\n"
                        "  type 3003 9\n"
                        "  type 3004 30\n"
                        "  choosetext 3005 GMT-00:30\n"
                        "  choosetext 3500 C\n"
                        "  type 4500 \"a remark\"\n"
                        "  type 5000 s3cret\n"
                        "  ok\n",
                        " -o " + dm);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "result 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "bRecipientUser: 0 -> 1\n")) << r.out;
  const std::string stored = Interim();
  for (const char* line : {"entries 9\n", "entry 0 id \"Project\" kind 1\n  text \"Alpha\"",
                           "entry 1 id \"Pages\" kind 2\n  number 42", "entry 2 id \"Colour\" kind 3\n  choice 0",
                           "layout 4 year 2027 month 3 day 14 hour 9 minute 30 tzhour -0 tzminute 30",
                           "entry 4 id \"Notice\" kind 5\n  text \"Print responsibly\"", "item \"C\" matched 1",
                           "entry 6 id \"Tags\" kind 7\n", "text \"a remark\"", "text \"s3cret\"", "header \"T5300 Middle\""})
    EXPECT_TRUE(Has(stored, line)) << line << "\n" << stored;

  ToolRun again = RunExport("again.txt",
                            "dialog 0\n  state 1500\n  state 2000\n  state 2501\n  state 3000\n  state 3004\n"
                            "  state 3005\n  state 3500\n  state 4500\n  state 5000\n  cancel\n",
                            " --devmode " + dm);
  EXPECT_EQ(again.code, 0) << again.out;
  for (const auto& [id, text] : std::vector<std::pair<int, std::string>>{
           {1500, "\"Alpha\" enabled"}, {2000, "\"42\" enabled"}, {2501, "\"No\" checked enabled"},
           {3000, "\"2027\" enabled"}, {3004, "\"30\" enabled"}, {3005, "\"GMT-00:30\""}, {3500, "\"C\""},
           {4500, "\"a remark\" enabled"}, {5000, "\"s3cret\" enabled"}})
    EXPECT_TRUE(Has(ControlLine(again.out, id), text)) << id << "\n" << again.out;
  DescribeDevice();
}

// The checks before OK: the first failing field gets message 432 with its label, the dialog
// stays open; Cancel then leaves the DEVMODE and "InterimUITmp" as they were.
TEST(MiddleServerExport, ChecksNameTheFieldAndCancelChangesNothing) {
  const struct {
    const char* fields;
    const char* typed;
    const char* label;  // in the message, empty: OK passes
  } cases[] = {
      // A required list whose default matches no item opens on the empty first item.
      {"1=CostCentre|6|Cost centre|3|Z|A|B\n", "", "[Cost centre *]"},
      {"1=Project|1|Project|3|\n", "", "[Project *]"},
      {"1=Code|1|Code|1||1|3\n", "  type 1500 ab-c\n", "[Code]"},
      {"1=Pages|2|Page budget|1|10|1|99\n", "  type 2000 100\n", "[Page budget]"},
      {"1=Pages|2|Page budget|1|10|1|99\n", "  type 2000 -\n", "[Page budget]"},
      {"1=When|4|When|3|2\n", "  type 3001 \b\n", "[When *]"},
      {"1=When|4|When|3|2\n", "  type 3001 13\n", "[When *]"},
      {"1=When|4|When|1|2\n", "  type 3001 13\n", "[When]"},
      {"1=When|4|When|3|4\n", "  choosetext 3005 (None)\n", "[When *]"},
      // An optional date with the year filled and the month empty passes.
      {"1=When|4|When|1|2\n", "  type 3000 2026\n  type 3001 \b\n", ""},
  };
  for (const auto& c : cases) {
    InstallMiddlePrinter(c.fields);
    const std::string in = QxvRootDir() + "/checks-in.dm", out = QxvRootDir() + "/checks-out.dm";
    ToolRun base = RunExport("base.txt", "dialog 0\n  cancel\n", " -o " + in);
    ASSERT_EQ(base.code, 0) << base.out;
    const std::string before = Interim();
    const std::string label = c.label;
    ToolRun r = RunExport("check.txt",
                          std::string("dialog 0\n  click 999\n") + c.typed + "  ok\n" + (label.empty() ? "" : "  cancel\n") +
                              "messagebox 1\n",
                          " --devmode " + in + " -o " + out);
    EXPECT_EQ(r.code, 0) << r.out;
    if (label.empty()) {
      EXPECT_FALSE(Has(r.out, "messagebox \"Warning\"")) << c.fields << r.out;
      EXPECT_TRUE(Has(r.out, "result 1\n")) << c.fields << r.out;
      continue;
    }
    EXPECT_TRUE(Has(r.out, "messagebox \"Warning\" \"Enter all required items.\n" + label + "\"")) << c.fields << r.out;
    EXPECT_TRUE(Has(r.out, "result 2\n")) << c.fields << r.out;
    EXPECT_FALSE(Has(r.out, "bRecipientUser:")) << r.out;
    EXPECT_EQ(Interim(), before) << c.fields;
    std::ifstream a(in, std::ios::binary), b(out, std::ios::binary);
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    EXPECT_TRUE(sa.str() == sb.str()) << "the DEVMODE changed: " << c.fields;
  }
  DescribeDevice();
}

// "Public user" checked: every field disabled, OK stores the answers unchecked (an empty
// required field included) and the user kind stays public.
TEST(MiddleServerExport, PublicUserStoresUnchecked) {
  InstallMiddlePrinter();
  InstallMiddlePrinter("1=Project|1|Project|3|\n2=Pages|2|Page budget|3|\n");
  ToolRun r = RunExport("public.txt", "dialog 0\n  state\n  ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 999), "checked enabled")) << r.out;
  for (int id : {1500, 2000}) EXPECT_TRUE(Has(ControlLine(r.out, id), " disabled")) << id << "\n" << r.out;
  EXPECT_TRUE(Has(r.out, "result 1\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "bRecipientUser:")) << r.out;
  EXPECT_FALSE(Has(r.out, "messagebox")) << r.out;
  EXPECT_TRUE(Has(Interim(), "entry 0 id \"Project\" kind 1\n  text \"\"")) << Interim();
  DescribeDevice();
}

// Verify sends the typed answers through a temporary "InterimUITmp" and shows the message of the
// device's answer; afterwards "InterimUITmp" holds what it held before, or is gone again.
TEST(MiddleServerExport, VerifySendsTheAnswersAndRestoresTheStore) {
  InstallMiddlePrinter();
  const struct {
    const char* device;
    const char* message;
  } cases[] = {
      {"", "Authentication succeeded."},
      {"[Results]\nVXLKLogin=4\n[Details]\nVXLKLogin=AuthIllegalPassword\n", "The password is not correct."},
      {"[Results]\nVXLKLogin=4\n[Details]\nVXLKLogin=SomethingElse\n", "Authentication failed."},
  };
  for (const auto& c : cases) {
    DescribeDevice("", c.device);
    ToolRun first = RunExport("first.txt", "dialog 0\n  cancel\n");
    ASSERT_EQ(first.code, 0) << first.out;
    const std::string before = Interim();
    ToolRun r = RunExport("verify.txt", "dialog 0\n  click 999\n  type 1500 Verified\n  type 5000 code\n  click 2177\n"
                                        "  cancel\nmessagebox 1\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, std::string("messagebox \"Information\" \"") + c.message + "\"\n")) << c.device << r.out;
    EXPECT_TRUE(Has(r.out, "result 2\n")) << r.out;
    const std::string log = ReadLog();
    EXPECT_TRUE(Has(log, "answers 10 header T5300 Middle Project=1")) << log;
    EXPECT_EQ(Interim(), before) << c.device;
  }
  DescribeDevice();
}

// Without the device's field list (the device no longer authenticates through a middle server):
// message 439, only a disabled "Public user" and the buttons; OK keeps the user public.
TEST(MiddleServerExport, WithoutTheFieldListOnlyPublicUserRemains) {
  InstallMiddlePrinter("", "");
  const std::string dm = QxvRootDir() + "/named.dm";
  ToolRun named = RunExport("named.txt", "dialog 0\n  click 999\n  type 5000 x\n  ok\n", " -o " + dm);
  ASSERT_TRUE(Has(named.out, "bRecipientUser: 0 -> 1\n")) << named.out;
  DescribeDevice("", "", "Device");
  ToolRun r = RunExport("none.txt", "messagebox 1\ndialog 0\n  state\n  ok\n", " --devmode " + dm);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Printer Driver\" \"The user information cannot be read.")) << r.out;
  EXPECT_TRUE(Has(ControlLine(r.out, 999), "checked disabled")) << r.out;
  EXPECT_EQ(ControlLine(r.out, 1500), "") << r.out;
  EXPECT_TRUE(Has(r.out, "result 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "bRecipientUser: 1 -> 0\n")) << r.out;
  // Cancel puts the user kind back.
  ToolRun cancel = RunExport("none-cancel.txt", "messagebox 1\ndialog 0\n  cancel\n", " --devmode " + dm);
  EXPECT_TRUE(Has(cancel.out, "result 2\n")) << cancel.out;
  EXPECT_FALSE(Has(cancel.out, "bRecipientUser:")) << cancel.out;
  DescribeDevice();
}

// From the Basic page the authentication button opens the middle server's screen on the sheet's
// copy of the answers: OK writes them to "InterimUITmp"; Cancel leaves the store alone.
TEST(MiddleServerSheet, TheBasicPageOpensTheInputScreen) {
  InstallMiddlePrinter();
  ToolRun first = RunExport("sheet-first.txt", "dialog 0\n  cancel\n");
  ASSERT_EQ(first.code, 0) << first.out;
  const std::string before = Interim();
  auto fromSheet = [](const std::string& name, const std::string& steps) {
    return RunTool("qxvui", std::string("--printer '") + kPrinter +
                                "' --popup RunAuthenticationSettingDialog --script " +
                                WriteRootFile(name, "dialog \"Interim Authentic Setting\"\n" + steps));
  };
  ToolRun cancel = fromSheet("sheet-cancel.txt", "  click 999\n  type 1500 Dropped\n  type 5000 code\n  cancel\n");
  EXPECT_EQ(cancel.code, 0) << cancel.out;
  EXPECT_TRUE(Has(cancel.out, "result IDCANCEL\n")) << cancel.out;
  EXPECT_FALSE(Has(cancel.out, "bRecipientUser:")) << cancel.out;
  EXPECT_EQ(Interim(), before);

  ToolRun ok = fromSheet("sheet-ok.txt", "  click 999\n  type 1500 FromSheet\n  type 5000 code\n  ok\n");
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_TRUE(Has(ok.out, "result IDOK\n")) << ok.out;
  EXPECT_TRUE(Has(ok.out, "bRecipientUser: 0 -> 1\n")) << ok.out;
  EXPECT_TRUE(Has(Interim(), "entry 0 id \"Project\" kind 1\n  text \"FromSheet\"")) << Interim();
  EXPECT_FALSE(Has(ok.out, "dialog 2171")) << ok.out;
}

// Verify with no "InterimUITmp" stored (nor "InterimUI", so the sheet has none to copy): the
// answers it wrote for the login are deleted again afterwards.
TEST(MiddleServerSheet, VerifyLeavesNoTemporaryAnswersBehind) {
  InstallMiddlePrinter();
  // The sheet loads the user's stored personal information at its first page: start from none,
  // not from the user kind the sheet test before this one applied.
  ResetStoredPersonalInfo(kPrinter);
  ToolRun first = RunExport("gone-first.txt", "dialog 0\n  cancel\n");
  ASSERT_EQ(first.code, 0) << first.out;
  for (const char* which : {"", " --tmp"})
    ASSERT_EQ(RunTool("qxvsecure", std::string("interim delete --printer '") + kPrinter + "'" + which).code, 0);
  ASSERT_TRUE(Has(Interim(), "(none)")) << Interim();
  ToolRun r = RunTool("qxvui", std::string("--printer '") + kPrinter +
                                   "' --popup RunAuthenticationSettingDialog --script " +
                                   WriteRootFile("gone.txt", "dialog \"Interim Authentic Setting\"\n  click 999\n"
                                                             "  type 1500 Once\n  type 2000 5\n  choosetext 3500 B\n  type 5000 code\n  click 2177\n"
                                                             "  cancel\nmessagebox 1\n"));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "messagebox \"Information\" \"Authentication succeeded.\"\n")) << r.out;
  EXPECT_TRUE(Has(ReadLog(), "answers 10 header T5300 Middle Project=1")) << ReadLog();
  EXPECT_TRUE(Has(Interim(), "(none)")) << Interim();
}

}  // namespace
