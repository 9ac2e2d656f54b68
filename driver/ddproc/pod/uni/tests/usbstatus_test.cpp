// The status over the print path: the raw status job through the spooler to the printer's TCP
// port, where a listener writes the reply the job asks for; and the option and tray answers of
// status blocks laid out here.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ddproclib.h"
#include "devicerecords.h"
#include "qxvroot.h"
#include "qxvtestprinter.h"
#include "winenv.h"
#include "winfile.h"
#include "winsync.h"

namespace {

// The caller owns the block this returns and gives it back through DeleteProc.
typedef PrinterStatusBlock* (*GetProc)(HANDLE);
typedef void (*DeleteProc)(PrinterStatusBlock*);
typedef BOOL (*ModelProc)(LPVOID, const PrinterStatusBlock*);
// The LONG is the number of records in the array behind it; the records are both input (feature)
// and output (value). TrayProc works the same way with the tray key as input.
typedef BOOL (*OptionProc)(LPVOID, const PrinterStatusBlock*, LONG, OptionRequestEntry*);
typedef BOOL (*TrayProc)(LPVOID, const PrinterStatusBlock*, LONG, InputTrayRecord*);

// A list and not a map, because the order of the pairs becomes the order of the entries in the
// block.
typedef std::vector<std::pair<std::string, std::string>> Entries;

// A status block as the library lays it out: the header, then the entries.
struct Block {
  // Header and entries share this one buffer, and the header's entries pointer leads back into it.
  // The pointer from get() is good only as long as the Block lives.
  std::vector<BYTE> bytes;
  explicit Block(const std::vector<std::pair<std::string, std::string>>& entries)
      : bytes(sizeof(PrinterStatusBlock) + entries.size() * sizeof(PrinterStatusEntry)) {
    auto* b = reinterpret_cast<PrinterStatusBlock*>(bytes.data());
    b->entries = reinterpret_cast<PrinterStatusEntry*>(b + 1);
    b->count = static_cast<LONG>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      // The buffer starts zeroed, so copying at most 255 characters leaves the terminating NUL in
      // place even for a longer text.
      std::strncpy(b->entries[i].key, entries[i].first.c_str(), 255);
      std::strncpy(b->entries[i].value, entries[i].second.c_str(), 255);
    }
  }
  const PrinterStatusBlock* get() const { return reinterpret_cast<const PrinterStatusBlock*>(bytes.data()); }
};

// The printer's TCP port: a listener on a loopback address and a port the system picks, so that
// other runs of these tests at the same time (other build folders) never take its jobs or its
// port. Address() names it as the printer's port wants it ("127.0.0.90:40123").
class Listener {
 public:
  // Starts the peer in the background and waits until it reports its process id and port. On
  // failure the constructor returns with pid_ at 0, which the tests see through Running().
  Listener(const std::string& address, const std::string& reply) : address_(address) {
    dir_ = std::filesystem::path(QxvRootDir()) /
           ("listener-" + address + "-" + std::to_string(GetCurrentProcessId()));
    // A "ready" file left in a folder of the same name would end the wait below too early and
    // supply an old port.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const char* source = std::getenv("QXV_SOURCE_DIR");
    std::string replyArg = reply;
    // "none" is passed on as it is and makes the peer take the job without answering. Any other
    // reply goes to a file, closed at the end of its statement and so complete before the peer
    // starts.
    if (reply != "none") {
      replyArg = (dir_ / "reply.ini").string();
      std::ofstream(replyArg) << reply;
    }
    std::string command = "python3 '" + std::string(source ? source : ".") +
                          "/driver/ddproc/pod/uni/tests/peers/status_listener.py' --address " + address +
                          " --port 0 --root '" + QxvRootDir() + "' --reply '" + replyArg +
                          "' --log '" + (dir_ / "jobs.log").string() + "' --ready '" + (dir_ / "ready").string() +
                          "' > '" + (dir_ / "out.txt").string() + "' 2>&1 &";
    // The trailing & makes the shell return at once, so this tells only whether the shell could be
    // run. Whether the peer came up shows in the "ready" file.
    if (std::system(command.c_str()) != 0) return;
    // A loaded machine may take a while to start the interpreter.
    for (int i = 0; i < 1200 && !std::filesystem::exists(dir_ / "ready"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream(dir_ / "ready") >> pid_ >> port_;
    // Without a port the listener can't be reached, so it counts as not running.
    if (port_ <= 0) pid_ = 0;
  }
  // The shell has already returned, so the peer is ended through the process id it reported. The
  // error_code form keeps a failed removal from throwing out of the destructor.
  ~Listener() {
    if (pid_ > 0) std::system(("kill -9 " + std::to_string(pid_) + " 2>/dev/null").c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool Running() const { return pid_ > 0; }
  std::u16string Address() const { return Utf8ToUtf16(address_ + ":" + std::to_string(port_)); }
  // One log line is one job, written in hex. If no job came and there is no log file, the list is
  // empty.
  std::vector<std::string> Jobs() const {
    std::vector<std::string> jobs;
    std::ifstream in(dir_ / "jobs.log");
    for (std::string l; std::getline(in, l);) jobs.push_back(l);
    return jobs;
  }

 private:
  std::string address_;
  std::filesystem::path dir_;
  long pid_ = 0;
  long port_ = 0;
};

// Two digits make one byte: "1b25" gives ESC and '%'. An odd digit at the end is dropped.
std::string FromHex(const std::string& hex) {
  std::string s;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return s;
}

class UsbStatus : public ::testing::Test {
 protected:
  // Has to stay ahead of the function pointers: members are initialised in the order of
  // declaration, and theirs call lib.Get.
  DDProcLibrary lib;
  GetProc get = lib.Get<GetProc>("DDProc_GetPrinterStatus_USB");
  DeleteProc release = lib.Get<DeleteProc>("DDProc_DeletePrinterStatus_USB");
  ModelProc model = lib.Get<ModelProc>("DDProc_IsSupportModel_USB");
  OptionProc options = lib.Get<OptionProc>("DDProc_OptionRequest_USB");
  TrayProc trays = lib.Get<TrayProc>("DDProc_InputTrayStatus_USB");
  // A failed assertion in SetUp keeps the test body from running, so the tests can call the five
  // functions without checking them.
  void SetUp() override { ASSERT_TRUE(get && release && model && options && trays); }

  // The printer on the listener's port. The test's system root outlives a run, and the port a
  // listener gets differs from run to run: a printer and port of an earlier run go first.
  HANDLE Printer(const std::u16string& name, const Listener& listener) {
    if (HANDLE old = OpenTestPrinter(name)) {
      std::vector<BYTE> info;
      DWORD need = 0;
      // The first call only asks for the size; the second one fills the buffer.
      GetPrinterW(old, 2, nullptr, 0, &need);
      info.resize(need ? need : 1);
      std::u16string oldPort;
      if (need && GetPrinterW(old, 2, info.data(), need, &need))
        oldPort = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pPortName;
      // The old port's name is read before this, since it can't be asked for once the printer is
      // gone. The port goes last because the printer was still using it.
      EXPECT_TRUE(DeletePrinter(old));
      ClosePrinter(old);
      if (!oldPort.empty()) QxvDeletePortW(oldPort.c_str());
    }
    const std::u16string address = listener.Address(), port = u"IP_" + address;
    QxvDeletePortW(port.c_str());  // left by a run that ended early
    EXPECT_TRUE(QxvAddPortW(port.c_str(), QXV_MONITOR_TCPIP, address.c_str(), nullptr));
    InstallTestPrinter(name, u"StatusDriver", port);
    return OpenTestPrinter(name);
  }
  std::string Option(const Block& b, const char* feature) {
    OptionRequestEntry e{};
    std::strcpy(e.feature, feature);
    // The marker shows whether the call wrote the value: a feature without a rule must come back
    // empty and not as "untouched".
    std::strcpy(e.value, "untouched");
    EXPECT_TRUE(options(nullptr, b.get(), 1, &e));
    return e.value;
  }
};

}  // namespace

TEST_F(UsbStatus, TheStatusJobAndItsReply) {
  Listener listener("127.0.0.90", "[PrinterStatus]\nMODEL=T5300PSeries\nPUNCHKIT=DISABLE\nPOSTCARDUNIT=ENABLE\n");
  ASSERT_TRUE(listener.Running());
  HANDLE printer = Printer(u"Status Printer", listener);
  ASSERT_NE(printer, nullptr);
  PrinterStatusBlock* block = get(printer);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->count, 3);
  // The library's block has the same layout as Block above: the entries start right behind the
  // header.
  EXPECT_EQ(block->entries, reinterpret_cast<PrinterStatusEntry*>(block + 1));
  EXPECT_STREQ(block->entries[0].key, "MODEL");
  EXPECT_STREQ(block->entries[0].value, "T5300PSeries");
  EXPECT_TRUE(model(nullptr, block));
  OptionRequestEntry e[2] = {};
  std::strcpy(e[0].feature, "OpMachine");
  // Written in lower case on purpose: the feature name is matched without regard to case, while
  // the answer has its own fixed spelling.
  std::strcpy(e[1].feature, "oppunchkit");
  EXPECT_TRUE(options(nullptr, block, 2, e));
  EXPECT_STREQ(e[0].value, "OpMachine1");
  EXPECT_STREQ(e[1].value, "DisOpPunchKit");
  release(block);
  // Releasing null has to be harmless, since null is what a failed status call returns.
  release(nullptr);

  std::vector<std::string> jobs = listener.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  std::string job = FromHex(jobs[0]);
  // The job asks for the option status and names the reply file in a quoted COMMENT, which is how
  // the path reaches the peer.
  const std::string head = "\x1b%-12345X@PJL \r\n@PJL INFO ZVOPTSTATUS\r\n@PJL COMMENT = \"";
  ASSERT_EQ(job.substr(0, head.size()), head);
  // The last 12 bytes are the closing quote, CR and LF, ESC and the eight characters "%-12345X".
  EXPECT_EQ(job.substr(job.size() - 12), "\"\r\n\x1b%-12345X");
  // What is left between the head and those 12 bytes is the path of the reply file.
  std::string path = job.substr(head.size(), job.size() - head.size() - 12);
  EXPECT_NE(path.find("\\dat"), std::string::npos) << path;
  // The reply file lives only during the call.
  EXPECT_FALSE(std::filesystem::exists(QxvHostPathA(path)));
  ClosePrinter(printer);
}

// The key names alone come to more than 1,400 characters, so the list of keys has to be read whole
// whatever its length.
TEST_F(UsbStatus, ManyLongKeysAreReadWhole) {
  std::string reply = "[PrinterStatus]\nMODEL=T5300Series\n";
  for (int i = 0; i < 40; ++i) reply += "EXTRAKEY_WITH_A_LONG_NAME_" + std::to_string(i) + "=V" + std::to_string(i) + "\n";
  reply += std::string(300, 'K') + "=long\n";
  Listener listener("127.0.0.91", reply);
  ASSERT_TRUE(listener.Running());
  HANDLE printer = Printer(u"Keys Printer", listener);
  PrinterStatusBlock* block = get(printer);
  ASSERT_NE(block, nullptr);
  // MODEL, the 40 numbered keys and the one of 300 characters make 42. With MODEL at index 0, key
  // number 39 is at index 40 and the long key at 41.
  ASSERT_EQ(block->count, 42);
  EXPECT_STREQ(block->entries[40].key, "EXTRAKEY_WITH_A_LONG_NAME_39");
  EXPECT_STREQ(block->entries[40].value, "V39");
  // A key longer than its field is cut to 255 characters, and its value is still found.
  EXPECT_EQ(std::string(block->entries[41].key), std::string(255, 'K'));
  EXPECT_STREQ(block->entries[41].value, "long");
  release(block);
  ClosePrinter(printer);
}

// The printer takes the job but never answers. The call gives up with null and a timeout, and the
// log shows that the job was sent once and not repeated.
TEST_F(UsbStatus, NoReplyAnswersNull) {
  Listener listener("127.0.0.92", "none");
  ASSERT_TRUE(listener.Running());
  HANDLE printer = Printer(u"Silent Printer", listener);
  // Clears the code of earlier calls, so the one checked below comes from the status call.
  SetLastError(0);
  EXPECT_EQ(get(printer), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));  // not the last missing file's 2
  EXPECT_EQ(listener.Jobs().size(), 1u);
  ClosePrinter(printer);
  EXPECT_EQ(get(nullptr), nullptr);
}

// Only [PrinterStatus] is read, so the MODEL under [Other] doesn't count. An empty section still
// gives a block, with count 0, that has to be released.
TEST_F(UsbStatus, AnEmptySectionFailsTheModelCheck) {
  Listener listener("127.0.0.93", "[PrinterStatus]\n[Other]\nMODEL=T5300Series\n");
  ASSERT_TRUE(listener.Running());
  HANDLE printer = Printer(u"Empty Printer", listener);
  PrinterStatusBlock* block = get(printer);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->count, 0);
  EXPECT_FALSE(model(nullptr, block));
  OptionRequestEntry e{};
  EXPECT_FALSE(options(nullptr, block, 1, &e));
  InputTrayRecord t{};
  EXPECT_FALSE(trays(nullptr, block, 1, &t));
  release(block);
  ClosePrinter(printer);
}

// Both the key and the value are compared with regard to case. The temporary blocks live to the
// end of the full expression, so their pointers stay good during each call.
TEST_F(UsbStatus, ModelCheckIsExact) {
  EXPECT_TRUE(model(nullptr, Block(Entries{{"MODEL", "T5300Series"}}).get()));
  EXPECT_FALSE(model(nullptr, Block(Entries{{"MODEL", "t5300series"}}).get()));
  EXPECT_FALSE(model(nullptr, Block(Entries{{"model", "T5300Series"}}).get()));
  EXPECT_FALSE(model(nullptr, Block(Entries{{"PUNCHKIT", "DISABLE"}}).get()));
  EXPECT_FALSE(model(nullptr, nullptr));
  OptionRequestEntry e{};
  // Without a MODEL entry the option call answers FALSE, even though the block has the key for an
  // option.
  EXPECT_FALSE(options(nullptr, Block(Entries{{"PUNCHKIT", "DISABLE"}}).get(), 1, &e));
}

// The combined rules come before the single ones: the LCT with the bypass kit gives unit 4 and
// with the PFU unit 1, while the LCT alone gives 2 and the bypass kit alone 3. PUNCHKIT feeds two
// features, OpPunchKit and OpMultiFoldUnit. A value in the wrong case, such as "enable", counts as
// not fitted.
TEST_F(UsbStatus, OptionRulesInOrder) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> entries;
    const char* feature;
    const char* value;
  } cases[] = {
      {{{"INTRAY", "LCT-5300"}, {"BYPASSKIT", "ENABLE"}}, "OpInTrayUnit", "OpInTrayUnit4"},
      {{{"INTRAY", "LCT-5300"}, {"PFUNIT", "PFU-5300"}}, "OpInTrayUnit", "OpInTrayUnit1"},
      {{{"INTRAY", "LCT-5300"}}, "OpInTrayUnit", "OpInTrayUnit2"},
      {{{"BYPASSKIT", "ENABLE"}}, "OpInTrayUnit", "OpInTrayUnit3"},
      {{{"BYPASSKIT", "enable"}}, "OpInTrayUnit", "DisOpInTrayUnit"},
      {{{"PUNCHKIT", "PK-5310"}}, "OpPunchKit", "OpPunchKit1"},
      {{{"PUNCHKIT", "PK-5320-3H"}}, "OpPunchKit", "OpPunchKit2"},
      {{{"PUNCHKIT", "PK-5320-4H"}}, "OpPunchKit", "OpPunchKit3"},
      {{{"PUNCHKIT", "PK-5330"}}, "OpPunchKit", "OpPunchKit4"},
      {{{"PUNCHKIT", "FD-5300-3H"}}, "OpMultiFoldUnit", "OpMultiFoldUnit1"},
      {{{"PUNCHKIT", "FD-5300-4H"}}, "OpMultiFoldUnit", "OpMultiFoldUnit2"},
      {{{"SADDLEKIT", "SK-5300"}}, "OpSaddleKit", "SaddleKit1"},
      {{{"LARGESTACKERKIT", "HCS-5300"}}, "OpStacker", "OpStacker1"},
      {{{"LARGESTACKERKIT", "HCS-5300x2"}}, "OpStacker", "OpStacker3"},
      {{{"STAPLEKIT", "FS-5310"}}, "OpStaplerUnit", "OpStaplerUnit1"},
      {{{"STAPLEKIT", "FS-5320"}}, "OpStaplerUnit", "OpStaplerUnit3"},
      {{{"STAPLEKIT", "FS-5330"}}, "OpStaplerUnit", "OpStaplerUnit2"},
      {{{"STAPLEKIT", "DISABLE"}}, "OpStaplerUnit", "DisOpStaplerUnit"},
      {{{"PERFECTBINDKIT", "ENABLE"}}, "OpPerfectBinder", "OpPerfectBinder1"},
      {{{"SMARTPUNCHUNIT", "ENABLE"}}, "OpStreamPunch", "OpStreamPunch1"},
      {{{"PI", "PI-5300"}}, "OpCoverSheetUnit", "OpCoverSheetUnit1"},
      {{{"RELAYUNIT", "ENABLE"}}, "OpRelayUnit", "OpRelayUnit1"},
      {{{"RELAYUNIT", "DISABLE"}}, "OpRelayUnit", "DisOpRelayUnit"},
      {{}, "OpHDD", ""},
  };
  for (const Case& c : cases) {
    auto entries = c.entries;
    // The option call refuses a block without a known model. The entry is added at the end, so it
    // need not come first as it does in the printer's reply.
    entries.push_back({"MODEL", "T5300Series"});
    EXPECT_EQ(Option(Block(entries), c.feature), c.value) << c.feature << " " << (entries.empty() ? "" : entries[0].second);
  }
}

// The tray keys don't all carry the number used in the reply: InTrayLCT is read from the TRAY5
// keys and the manual tray from TRAY6, here with a small first letter. The block has nothing for
// InTray7.
TEST_F(UsbStatus, TraysFromTheReplyKeys) {
  Block b(Entries{{"MODEL", "T5300Series"},
           {"TRAY1PAPERSIZE", "A4"},
           {"TRAY1PAPERDIRECTION", "LEF"},
           {"TRAY1PAPERTYPE", "PAPER"},
           {"TRAY1PAPERCOLOR", "ON"},
           {"TRAY5PAPERSIZE", "WIDEP11X17"},
           {"TRAY5PAPERDIRECTION", "SEF"},
           {"TRAY5PAPERTYPE", "THICK"},
           {"TRAY5PAPERSECONDSIDE", "ON"},
           {"TRAY6PAPERSIZE", "a4"},
           {"TRAY6PAPERTYPE", "TRANSPARENCY"},
           {"TRAY2PAPERTYPE", "PAPER"},
           {"TRAY2PAPERSECONDSIDE", "ON"}});
  const char* keys[] = {"InTray1", "InTrayLCT", "inTrayManual", "InTray2", "InTray7"};
  std::vector<InputTrayRecord> t(5);
  for (size_t i = 0; i < t.size(); ++i) {
    // The filler makes any field that the call leaves alone show up as 0x33 bytes. Only the tray
    // key is cleared and set, because it is the input.
    std::memset(&t[i], 0x33, sizeof t[i]);
    std::memset(t[i].tray, 0, sizeof t[i].tray);
    std::strcpy(t[i].tray, keys[i]);
  }
  ASSERT_TRUE(trays(nullptr, b.get(), 5, t.data()));
  EXPECT_STREQ(t[0].size, "A4");
  EXPECT_STREQ(t[0].orientation, "MediaTypeList_Portrait");
  // PAPERCOLOR=ON turns plain paper into the media type "Color"; the colour field itself stays at
  // "ColorNoSet".
  EXPECT_STREQ(t[0].mediaType, "Color");
  EXPECT_STREQ(t[0].weight, "NoSettingW");
  EXPECT_STREQ(t[0].colour, "ColorNoSet");
  EXPECT_STREQ(t[0].hole, "Punch_OFF");
  EXPECT_EQ(t[0].state, 1);
  EXPECT_STREQ(t[1].size, "11x17W");
  EXPECT_STREQ(t[1].orientation, "MediaTypeList_Landscape");
  // The second-side flag is folded into the media type: THICK becomes "Thick1_2nd", and PAPER for
  // tray 2 becomes "PlainPaper2nd".
  EXPECT_STREQ(t[1].mediaType, "Thick1_2nd");
  // A size value not in the table clears the size; a missing direction clears the orientation.
  EXPECT_STREQ(t[2].size, "");
  EXPECT_STREQ(t[2].orientation, "");
  EXPECT_STREQ(t[2].mediaType, "OHP");
  EXPECT_STREQ(t[3].mediaType, "PlainPaper2nd");
  // A tray the reply says nothing about gets the "Unknown" keywords and state 0, and the call as a
  // whole still answers TRUE.
  EXPECT_STREQ(t[4].size, "MediaTypeList_Size_Unknown");
  EXPECT_STREQ(t[4].orientation, "MediaTypeList_Orient_Unknown");
  EXPECT_STREQ(t[4].mediaType, "MediaTypeList_Type_Unknown");
  EXPECT_STREQ(t[4].weight, "MediaTypeList_Weight_Unknown");
  EXPECT_STREQ(t[4].colour, "MediaTypeList_Color_Unknown");
  EXPECT_STREQ(t[4].hole, "MediaTypeList_Hole_Unknown");
  EXPECT_EQ(t[4].state, 0);
  EXPECT_EQ(t[4].trayName[0], 0);
  // The last byte of the record's tail is zero, so the filler was cleared to its end.
  EXPECT_EQ(t[4].reserved[127], 0);
}

TEST_F(UsbStatus, EverySizeCode) {
  // The size table transcribed: status value -> keyword.
  const char* rows[][2] = {
      {"A3", "A3"}, {"A4", "A4"}, {"A5", "A5"}, {"A6", "A6"}, {"JISB4", "B4_JIS"}, {"JISB5", "B5_JIS"},
      {"JISB6", "B6"}, {"B5", "B5_ISO"}, {"C5", "EnvelopeC5"}, {"P220MMX330MM", "220330mm"},
      {"P12X18", "12x18inch"}, {"LEDGER", "11x17inch"}, {"LEGAL", "8half14"}, {"8HALFX13", "8half13"},
      {"LETTER", "8half11"}, {"P8QUATX13", "8qtr13"}, {"8EIGHTHX13QUAT", "8hq13qtr"}, {"P8X13", "8x13"},
      {"EXECUTIVE", "7qtr10half"}, {"INVOICE", "5half8half"}, {"ROC8K", "8K"}, {"ROC16K", "16K"},
      {"DL", "EnvelopeDL"}, {"MONARCH", "EnvelopeMonarch"}, {"COM10", "Envelope10"}, {"JPOST", "JpnPostcard"},
      {"POST4X6", "4x6PostCard"}, {"WIDEA3", "A3W"}, {"WIDEA4", "A4W"}, {"WIDEA5", "A5W"}, {"WIDEJISB4", "B4W"},
      {"WIDEJISB5", "B5W"}, {"WIDEP11X17", "11x17W"}, {"WIDEP8HALFX11", "8half11W"},
      {"WIDEP5HALFX8HALF", "5half8halfW"}};
  // Stops the build if a row is lost or added without this number being changed too.
  static_assert(sizeof rows / sizeof rows[0] == 35);
  for (const auto& r : rows) {
    // A block of its own for each row, with just the model and one size, so a row can't pass on
    // the result of another. InTray3 is read from TRAY3PAPERSIZE.
    Block b(Entries{{"MODEL", "T5300Series"}, {"TRAY3PAPERSIZE", r[0]}});
    InputTrayRecord t{};
    std::strcpy(t.tray, "InTray3");
    ASSERT_TRUE(trays(nullptr, b.get(), 1, &t));
    EXPECT_STREQ(t.size, r[1]) << r[0];
  }
}

// The job puts the reply path between quotes, so a quote in the path would end the COMMENT early.
// The call must refuse such a path before anything is sent.
TEST_F(UsbStatus, AReplyPathThatWouldBreakTheJobIsNotSent) {
  Listener listener("127.0.0.94", "[PrinterStatus]\nMODEL=T5300Series\n");
  ASSERT_TRUE(listener.Running());
  HANDLE printer = Printer(u"Quote Printer", listener);
  ASSERT_NE(printer, nullptr);
  std::filesystem::create_directories(QxvHostPath(u"C:\\Temp\\say \"hi\""));
  // GetTempPathW looks at TMP first, so the reply file would be created in this folder.
  ASSERT_TRUE(SetEnvironmentVariableW(u"TMP", u"C:\\Temp\\say \"hi\"\\"));
  WCHAR folder[MAX_PATH] = {}, file[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameW(folder, u"chk", 0, file), 0u);  // the folder itself is usable
  // GetTempFileNameW creates the file when it is asked to pick the number itself, so the probe is
  // removed again.
  DeleteFileW(file);
  SetLastError(0);
  EXPECT_EQ(get(printer), nullptr);
  // A refused path has its own code, distinct from the ERROR_TIMEOUT of a printer that doesn't
  // answer.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  // The variable belongs to the whole process; removing it gives later tests the usual temp folder
  // back.
  SetEnvironmentVariableW(u"TMP", nullptr);
  // A job sent by mistake would need a moment to pass through the spooler to the peer's log.
  // Checking at once could miss it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(listener.Jobs().empty());
  ClosePrinter(printer);
}
