// Runs the stand-in SNMP agent (peers/snmp_agent.py) on a loopback address of its own for one
// test, answering from a table the test gives.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Starts the Python agent as a background process for one test and kills it when the object goes.
// The constructor writes the table to a folder named after the address, launches the script and
// waits for its "ready" file, which holds the process id. That id decides what Running() reports
// and what the destructor kills, so a test checks Running() before it sends anything. Requests()
// reads back the log the agent writes, at any time while the folder stands.
class SnmpAgent {
 public:
  // `table`: OID text -> JSON value text, e.g. {"1.3.6.1.2.1.1.2.0", R"(["oid", "1.3.6.1"])"}.
  // `options`: more of the agent's arguments, e.g. "--delay 1.2".
  SnmpAgent(const std::string& address, const std::map<std::string, std::string>& table,
            const std::string& mode = "normal", const std::string& options = "")
      : address_(address) {
    const char* root = std::getenv("QXV_ROOT");
    dir_ = std::filesystem::path(root ? root : "/tmp") / ("agent-" + address);
    // A "ready" file left by an earlier run would end the wait below at once and hand over a dead
    // process id.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::ofstream t(dir_ / "table.json");
    t << "{";
    bool first = true;
    for (const auto& [oid, value] : table) {
      t << (first ? "" : ",") << "\"" << oid << "\": " << value;
      first = false;
    }
    t << "}";
    t.close();
    const char* source = std::getenv("QXV_SOURCE_DIR");
    std::string script = std::string(source ? source : ".") + "/driver/ddproc/pod/uni/tests/peers/snmp_agent.py";
    std::string command = "python3 '" + script + "' --address " + address + " --table '" + (dir_ / "table.json").string() +
                          "' --log '" + Log() + "' --ready '" + (dir_ / "ready").string() + "' --mode '" + mode + "' " +
                          options + " > '" + (dir_ / "agent.out").string() + "' 2>&1 &";
    // The trailing & makes the shell return at once, so a script that fails later shows only by
    // the missing "ready" file.
    if (std::system(command.c_str()) != 0) return;
    // Waits at most 400 times 50 ms, which is 20 seconds.
    for (int i = 0; i < 400 && !std::filesystem::exists(dir_ / "ready"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream ready(dir_ / "ready");
    // When the file never came, the read fails and pid_ stays 0, so Running() is false and nothing
    // is killed.
    ready >> pid_;
  }
  ~SnmpAgent() {
    if (pid_ > 0) std::system(("kill -9 " + std::to_string(pid_) + " 2>/dev/null").c_str());
  }
  bool Running() const { return pid_ > 0; }
  std::string Log() const { return (dir_ / "requests.log").string(); }
  // The datagrams received, each as lower-case hex.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::ifstream in(Log());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("undecodable", 0) != 0) lines.push_back(line);
    }
    return lines;
  }

 private:
  std::string address_;
  std::filesystem::path dir_;
  long pid_ = 0;
};

// JSON values of the agent's table.
inline std::string Int(long v) { return "[\"int\", " + std::to_string(v) + "]"; }
inline std::string Str(const std::string& s) { return "[\"str\", \"" + s + "\"]"; }
inline std::string Oid(const std::string& s) { return "[\"oid\", \"" + s + "\"]"; }
inline std::string Raw(const std::string& tag, const std::string& hex) {
  return "[\"raw\", \"" + tag + "\", \"" + hex + "\"]";
}
