// qxvadmin: administers the printers, printer data and jobs of the shared store, and exports the
// registry as REGEDIT4 text. Run "qxvadmin help" for the commands.
#include "qxvregexport.h"
#include "winbase.h"
#include "winerror.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Printed on standard output by help and on standard error after a wrong call. Each pair of
// backslashes here prints as one, so the four before HOST show as the two that begin a share name.
// A new command needs a line here and a row in the table in main.
const char kUsage[] =
    "usage: qxvadmin COMMAND ...\n"
    "  printers                                  list the printers\n"
    "  add-printer NAME --driver-dir DIR (--port PORT | --file PATH | --tcp HOST[:PORT])\n"
    "              [--driver NAME] [--driver-file F] [--config-file F] [--data-file F] [--help-file F]\n"
    "              [--keep-printed-jobs]\n"
    "                                            install the driver files of DIR and add a printer: the\n"
    "                                            files and roles of its list QXVFILES.INI, else every file\n"
    "                                            of DIR with the plug-in named by --config-file\n"
    "                                            (--keep-printed-jobs: printed jobs stay in its queue)\n"
    "  remove-printer NAME                       delete a printer with its jobs and data\n"
    "  get-data PRINTER [--key KEY] VALUE        show a printer-data value\n"
    "  set-data PRINTER [--key KEY] VALUE (--text T | --dword N | --hex BYTES)\n"
    "                                            write a printer-data value (BYTES: hex digits)\n"
    "  delete-data PRINTER [--key KEY] VALUE     delete a printer-data value\n"
    "  connections                               list your printer connections\n"
    "  add-connection \\\\HOST\\PRINTER            connect to a shared printer of a print server\n"
    "  remove-connection \\\\HOST\\PRINTER         remove one of your printer connections\n"
    "  jobs [PRINTER]                            list the jobs (of every printer by default), each with\n"
    "                                            the status text its driver gave it, if any\n"
    "  export [FILE]                             write the registry as REGEDIT4 text (stdout by default)\n";

// Reports a failed operation and returns exit code 2, so callers can write return Fail(...). The
// code is passed in because some calls leave it in GetLastError and others, such as the
// printer-data ones, return it.
int Fail(const std::string& what, DWORD code) {
  std::cerr << "qxvadmin: " << what << ": error " << code << "\n";
  return 2;
}

// Reports a wrong call together with the full usage text and returns exit code 1, which lets
// scripts tell a mistyped command from an operation that failed.
int Usage(const std::string& why) {
  std::cerr << "qxvadmin: " << why << "\n" << kUsage;
  return 1;
}

// The words after the command, split by Parse. Options are stored without their dashes, and a flag
// is stored with an empty value, so its presence is tested with count and not by looking at the
// value. An option given twice keeps the last value.
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

// Options that take no value.
const char* const kFlags[] = {"keep-printed-jobs"};

// Comparing a std::string with a const char* compares the characters, so the table can hold plain
// literals.
bool IsFlag(const std::string& name) {
  return std::any_of(std::begin(kFlags), std::end(kFlags), [&](const char* f) { return name == f; });
}

// Splits "--name value" pairs and value-less flags from positional words.
bool Parse(int argc, char** argv, int from, Args* a, std::string* error) {
  for (int i = from; i < argc; i++) {
    std::string w = argv[i];
    if (w.rfind("--", 0) == 0) {
      // Flags are recognised before a value is looked for; otherwise --keep-printed-jobs would
      // swallow the word after it.
      if (IsFlag(w.substr(2))) {
        a->options[w.substr(2)] = "";
        continue;
      }
      if (i + 1 >= argc) {
        *error = "option " + w + " needs a value";
        return false;
      }
      // Takes the next word whatever it looks like and steps over it, so --dword -1 stores "-1",
      // which SetData then refuses with its own message.
      a->options[w.substr(2)] = argv[++i];
    } else {
      a->positional.push_back(w);
    }
  }
  return true;
}

// Owns a printer handle for the length of a scope, so the commands can return from any point
// without closing it themselves. Opening can fail; callers test get() first and then read
// GetLastError for the reason.
class Printer {
 public:
  Printer(const std::string& name, ACCESS_MASK access) {
    std::u16string n = Utf8ToUtf16(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    // The name is copied to a local string because the call takes a pointer to writable text. On
    // failure the handle is set back to null, which is what get() reports and what keeps the
    // destructor from closing it.
    if (!OpenPrinterW(n.data(), &h_, &defaults)) h_ = nullptr;
  }
  ~Printer() {
    if (h_) ClosePrinter(h_);
  }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_ = nullptr;
};

// Runs the usual two calls of the spooler's listing functions: one without a buffer to learn the
// size, one with a buffer of that size. On false the reason is in GetLastError. The records
// written to buf hold pointers to strings that lie in the same buffer, so buf must live as long as
// the records are used.
bool Query(const std::function<BOOL(LPBYTE, DWORD, LPDWORD, LPDWORD)>& call, std::vector<BYTE>* buf, DWORD* count) {
  DWORD need = 0, n = 0;
  // Success without a buffer means that there is nothing to list, so buf stays as it was and the
  // callers' loops run count times, which is zero.
  if (call(nullptr, 0, &need, &n)) {
    *count = n;
    return true;
  }
  // Only a buffer that is too small is expected here; any other error is passed on unchanged.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  buf->assign(need, 0);
  // The list can grow between the two calls. The second call then fails and the command reports
  // that error.
  if (!call(buf->data(), need, &need, &n)) return false;
  *count = n;
  return true;
}

// Turns a null string, which the records use for a field that is not set, into an empty one, so
// the column stays in place in the output.
std::string Text(LPCWSTR s) { return s ? Utf16ToUtf8(s) : std::string(); }

// The printers EnumPrintersW lists for the flags, as PRINTER_INFO_2W records in buf.
bool EnumPrinters2(DWORD flags, std::vector<BYTE>* buf, DWORD* count) {
  return Query(
      [flags](LPBYTE b, DWORD cb, LPDWORD need, LPDWORD n) {
        return EnumPrintersW(flags, nullptr, 2, b, cb, need, n);
      },
      buf, count);
}

int ListPrinters() {
  std::vector<BYTE> buf;
  DWORD count = 0;
  if (!EnumPrinters2(PRINTER_ENUM_LOCAL, &buf, &count)) return Fail("listing printers", GetLastError());
  // The buffer starts with the array of records, and their strings follow in the same memory.
  auto* p = (PRINTER_INFO_2W*)buf.data();
  for (DWORD i = 0; i < count; i++)
    std::cout << Text(p[i].pPrinterName) << "\t" << Text(p[i].pDriverName) << "\t" << Text(p[i].pPortName) << "\t"
              << p[i].cJobs << " job(s)\n";
  return 0;
}

// Finds or creates the port a new printer prints to.
bool ResolvePort(const Args& a, std::u16string* port, std::string* what, DWORD* code) {
  // A port given by name wins over --file, and --file over --tcp. The name is not checked here;
  // AddPrinterW gets it as it is.
  if (a.options.count("port")) {
    *port = Utf8ToUtf16(a.options.at("port"));
    return true;
  }
  std::u16string monitor, address;
  if (a.options.count("file")) {
    // The path is made absolute so that the port does not depend on the folder the tool was
    // started in. The same text serves as the port's name and as its address.
    address = Utf8ToUtf16(fs::absolute(a.options.at("file")).string());
    *port = address;
    monitor = QXV_MONITOR_LOCAL;
  } else if (a.options.count("tcp")) {
    address = Utf8ToUtf16(a.options.at("tcp"));
    // Only the port's name is changed, so printer1:9100 gives the name IP_printer1_9100 while the
    // address passed to the monitor keeps its colon.
    std::u16string name = u"IP_" + address;
    std::replace(name.begin(), name.end(), u':', u'_');
    *port = name;
    monitor = QXV_MONITOR_TCPIP;
  } else {
    *what = "add-printer needs --port, --file or --tcp";
    *code = ERROR_INVALID_PARAMETER;
    return false;
  }
  // A port that already exists is not an error: it is used as it stands, so several printers can
  // share one file or host.
  if (!QxvAddPortW(port->c_str(), monitor.c_str(), address.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    *what = "adding port " + Utf16ToUtf8(*port);
    *code = GetLastError();
    return false;
  }
  return true;
}

// The driver's file list (QXVFILES.INI) of a driver folder: the roles of [Driver] and the files
// of [Files], one a line; ';' starts a comment.
const char kDriverList[] = "QXVFILES.INI";
// What ReadDriverList found. The roles are keyed by the names written in the list, in that exact
// case, and the files keep their order in the list.
struct DriverList {
  std::map<std::string, std::string> roles;  // Name, DriverFile, ConfigFile, DataFile, HelpFile
  std::vector<std::string> files;
};

std::string Trimmed(const std::string& s) {
  // When the text holds nothing but white space both searches give npos, and testing the first one
  // is enough. The carriage return is in the set so that lines ending in CR LF read the same as
  // those ending in LF.
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// False with the reason when the list cannot be read or names no plug-in.
bool ReadDriverList(const fs::path& path, DriverList* list, std::string* why) {
  std::ifstream in(path);
  if (!in) {
    *why = "cannot read " + path.string();
    return false;
  }
  std::string line, section;
  for (int number = 1; std::getline(in, line); ++number) {
    // A UTF-8 byte order mark can stand only at the start of the file. Left in place, it would
    // keep the first line from being seen as a section header.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    // The comment is cut before trimming, so the blanks in front of it go too: "DataFile = a.qdt ;
    // data" becomes "DataFile = a.qdt". Without a semicolon, find gives npos and substr takes the
    // whole line. A value can therefore not contain a semicolon.
    line = Trimmed(line.substr(0, line.find(';')));
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (section == "Driver" && line.find('=') != std::string::npos) {
      // Splits at the first equals sign, so later ones belong to the value. A role given twice
      // keeps the last value.
      list->roles[Trimmed(line.substr(0, line.find('=')))] = Trimmed(line.substr(line.find('=') + 1));
    } else if (section == "Files" && line.find_first_of("/\\=") == std::string::npos && line != "." && line != "..") {
      // Only bare file names get here; a slash, a backslash, an equals sign or a dot name makes
      // the list invalid, which keeps the entries inside the driver folder.
      list->files.push_back(line);
    } else {
      *why = path.string() + ": line " + std::to_string(number) + " is neither a role of [Driver] nor a file name of [Files]";
      return false;
    }
  }
  // Indexing the map adds an empty entry when the role is absent, so a missing role and an empty
  // one are refused by the same test.
  if (list->roles["ConfigFile"].empty()) {
    *why = path.string() + " names no plug-in (ConfigFile= in [Driver])";
    return false;
  }
  return true;
}

// Works in the order the spooler needs: choose the files and their roles, install the driver, find
// or create the port, and then add the printer, which names both. The choice of files is fully
// checked before the first call that changes the store.
int AddPrinter(const Args& a) {
  if (a.positional.size() != 1 || !a.options.count("driver-dir")) return Usage("add-printer NAME --driver-dir DIR ...");
  fs::path dir = fs::absolute(a.options.at("driver-dir"));
  std::vector<std::string> files;
  std::error_code ec;
  // With an error code passed in, a folder that cannot be opened gives an empty loop instead of an
  // exception, and the error is tested after the loop.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file()) files.push_back(e.path().filename().string());
  }
  // The binary searches below need sorted names. Sorting also makes the choice of a default data
  // file independent of the order in which the folder is read.
  std::sort(files.begin(), files.end());
  if (ec || files.empty()) return Fail("reading driver folder " + dir.string(), ERROR_PATH_NOT_FOUND);
  // With the driver's file list, its files alone are installed, in its roles; without one, every
  // file of the folder, and the plug-in must be named.
  DriverList list;
  const bool listed = std::binary_search(files.begin(), files.end(), kDriverList);
  if (listed) {
    std::string why;
    if (!ReadDriverList(dir / kDriverList, &list, &why)) return Fail(why, ERROR_INVALID_DATA);
    std::string missing;
    // Collects every missing name before failing, so the message shows them all at once, separated
    // by commas.
    for (const std::string& f : list.files)
      if (!std::binary_search(files.begin(), files.end(), f)) missing += (missing.empty() ? "" : ", ") + f;
    if (!missing.empty()) return Fail("the driver folder " + dir.string() + " lacks " + missing, ERROR_FILE_NOT_FOUND);
    // From here on files holds the list's order and is no longer sorted, which is why the role
    // check further down uses std::find and not a binary search.
    files = list.files;
    files.push_back(kDriverList);
  }
  // An option on the command line wins over the list's role. The result is empty when neither
  // names a file, and each role below has its own way to handle that.
  auto role = [&](const char* option, const char* listRole) {
    if (a.options.count(option)) return a.options.at(option);
    return listed ? list.roles[listRole] : std::string();
  };
  std::string plugin = role("config-file", "ConfigFile");
  // A driver may have a single file for both roles, so either option can name it: the plug-in
  // falls back to --driver-file, and the driver file falls back to the plug-in.
  if (plugin.empty() && a.options.count("driver-file")) plugin = a.options.at("driver-file");
  if (plugin.empty())
    return Usage("add-printer: " + dir.string() + " holds no driver file list (" + kDriverList +
                 "): name the plug-in with --config-file FILE");
  std::string driverFile = role("driver-file", "DriverFile");
  if (driverFile.empty()) driverFile = plugin;
  std::string dataFile = role("data-file", "DataFile");
  if (dataFile.empty()) {
    // Falls back to the first file, and the loop replaces it with the first one that ends in .QDT
    // in any case. files cannot be empty here: an empty folder was refused above, and with a list
    // the list's own name was added.
    dataFile = files[0];
    for (const auto& f : files) {
      // The length test comes first so that the pointer to the last four characters stays inside
      // the name. It also asks for something before the extension.
      if (f.size() > 4 && strcasecmp(f.c_str() + f.size() - 4, ".QDT") == 0) {
        dataFile = f;
        break;
      }
    }
  }
  std::string helpFile = role("help-file", "HelpFile");
  for (const std::string* f : {&plugin, &driverFile, &dataFile, &helpFile}) {
    // An empty name is skipped, which in practice is how a driver without a help file passes. Any
    // other name must be among the files to install, or the driver would refer to a file that is
    // not copied.
    if (!f->empty() && std::find(files.begin(), files.end(), *f) == files.end())
      return Fail("the driver file " + *f + " is not " + (listed ? "in the driver's file list" : "in " + dir.string()),
                  ERROR_FILE_NOT_FOUND);
  }
  // Keeps an empty name empty instead of turning it into the folder's path; the help file relies
  // on this to become a null pointer below.
  auto path = [&](const std::string& f) { return f.empty() ? std::u16string() : Utf8ToUtf16((dir / f).string()); };
  std::u16string driverName =
      Utf8ToUtf16(a.options.count("driver") ? a.options.at("driver") : !list.roles["Name"].empty() ? list.roles["Name"] : dir.filename().string());
  // The driver record holds pointers into these strings, so they must stay alive and unchanged
  // until AddPrinterDriverW has returned.
  std::u16string driverPath = path(driverFile), configFile = path(plugin), dataPath = path(dataFile), helpPath = path(helpFile);
  std::u16string deps;
  // The dependent files form one block in which each path ends with a NUL and one more NUL ends
  // the list, so two files give A, NUL, B, NUL, NUL.
  for (const auto& f : files) deps += Utf8ToUtf16((dir / f).string()) + u'\0';
  deps += u'\0';
  std::u16string env = u"Windows x64";
  DRIVER_INFO_3W di{3,           driverName.data(), env.data(), driverPath.data(), dataPath.data(), configFile.data(),
                    helpPath.empty() ? nullptr : helpPath.data(), deps.data(), nullptr, nullptr};
  if (!AddPrinterDriverW(nullptr, 3, (LPBYTE)&di)) return Fail("installing the driver", GetLastError());
  std::u16string port;
  std::string what;
  DWORD code = 0;
  if (!ResolvePort(a, &port, &what, &code)) return Fail(what, code);
  std::u16string name = Utf8ToUtf16(a.positional[0]);
  // Starts with all fields zero, so whatever is not set below is passed as null or 0.
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = driverName.data();
  if (a.options.count("keep-printed-jobs")) pi.Attributes = PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
  HANDLE h = AddPrinterW(nullptr, 2, (LPBYTE)&pi);
  if (!h) return Fail("adding printer " + a.positional[0], GetLastError());
  // AddPrinterW returns an open handle to the new printer. Nothing more is done with it, but it
  // has to be closed.
  ClosePrinter(h);
  return 0;
}

int RemovePrinter(const Args& a) {
  if (a.positional.size() != 1) return Usage("remove-printer NAME");
  // Deleting needs administrative access, which is asked for when the printer is opened. The
  // handle is still closed by the destructor after DeletePrinter.
  Printer p(a.positional[0], PRINTER_ALL_ACCESS);
  if (!p.get()) return Fail("opening printer " + a.positional[0], GetLastError());
  if (!DeletePrinter(p.get())) return Fail("deleting printer " + a.positional[0], GetLastError());
  return 0;
}

// The caller's printer connections: name, server, driver (or "server unknown" when the server
// no longer has the printer).
int ListConnections() {
  std::vector<BYTE> buf;
  DWORD count = 0;
  if (!EnumPrinters2(PRINTER_ENUM_CONNECTIONS, &buf, &count)) return Fail("listing printer connections", GetLastError());
  auto* p = (PRINTER_INFO_2W*)buf.data();
  for (DWORD i = 0; i < count; i++) {
    // The status bit decides what the third column shows, so the driver's name is not printed for
    // a printer the server no longer has.
    const bool unknown = p[i].Status & PRINTER_STATUS_SERVER_UNKNOWN;
    std::cout << Text(p[i].pPrinterName) << "\t" << Text(p[i].pServerName) << "\t"
              << (unknown ? std::string("server unknown") : Text(p[i].pDriverName)) << "\n";
  }
  return 0;
}

// Adding and removing differ only in the call and the wording, so both commands share this
// function and main supplies the flag.
int ChangeConnection(const Args& a, bool add) {
  const char* cmd = add ? "add-connection" : "remove-connection";
  if (a.positional.size() != 1) return Usage(std::string(cmd) + " \\\\HOST\\PRINTER");
  std::u16string name = Utf8ToUtf16(a.positional[0]);
  if (!(add ? AddPrinterConnectionW(name.data()) : DeletePrinterConnectionW(name.data())))
    return Fail(std::string(add ? "connecting to " : "removing connection ") + a.positional[0], GetLastError());
  return 0;
}

std::string Hex(const std::vector<BYTE>& data) {
  std::string out;
  // Two digits and the terminating NUL fit in this buffer, and the bytes 1 and 171 come out as "01
  // ab".
  char b[4];
  for (size_t i = 0; i < data.size(); i++) {
    snprintf(b, sizeof b, "%02x", data[i]);
    if (i) out += " ";
    out += b;
  }
  return out;
}

// Printer data shown by type: text, a DWORD in decimal and hexadecimal, or hex bytes.
void ShowValue(DWORD type, const std::vector<BYTE>& data) {
  // Text must have an even number of bytes to be UTF-16. A text value of odd size falls through to
  // the last branch and is shown as bytes, with its type as a number.
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && data.size() % 2 == 0) {
    std::u16string t(data.size() / 2, u'\0');
    memcpy(t.data(), data.data(), data.size());
    // Drops one closing NUL, which is normally stored as part of the value. An empty value has
    // none to drop, hence the test.
    if (!t.empty() && t.back() == 0) t.pop_back();
    std::cout << (type == REG_SZ ? "REG_SZ " : "REG_EXPAND_SZ ") << Utf16ToUtf8(t) << "\n";
  } else if (type == REG_DWORD && data.size() == 4) {
    DWORD v;
    // Copies the bytes rather than casting the pointer, so the alignment of the buffer does not
    // matter. A value of 16 is shown as "REG_DWORD 16 (0x00000010)".
    memcpy(&v, data.data(), 4);
    char b[32];
    snprintf(b, sizeof b, "0x%08x", v);
    std::cout << "REG_DWORD " << v << " (" << b << ")\n";
  } else {
    std::cout << (type == REG_BINARY ? std::string("REG_BINARY") : "type " + std::to_string(type)) << " " << Hex(data)
              << "\n";
  }
}

// Reading, writing and deleting all take the key from here, so without --key they address the same
// place.
std::u16string KeyOf(const Args& a) { return Utf8ToUtf16(a.options.count("key") ? a.options.at("key") : "PrinterDriverData"); }

int GetData(const Args& a) {
  if (a.positional.size() != 2) return Usage("get-data PRINTER [--key KEY] VALUE");
  Printer p(a.positional[0], PRINTER_ACCESS_USE);
  if (!p.get()) return Fail("opening printer " + a.positional[0], GetLastError());
  std::u16string key = KeyOf(a), value = Utf8ToUtf16(a.positional[1]);
  DWORD type = 0, need = 0;
  // The first call passes no buffer and learns the size. ERROR_MORE_DATA then means that there is
  // data to fetch, while success means an empty value, which is shown as it is. This function
  // returns its error code, so GetLastError is not used.
  DWORD e = GetPrinterDataExW(p.get(), key.c_str(), value.c_str(), &type, nullptr, 0, &need);
  std::vector<BYTE> data(need);
  if (e == ERROR_MORE_DATA) e = GetPrinterDataExW(p.get(), key.c_str(), value.c_str(), &type, data.data(), need, &need);
  if (e) return Fail("reading " + a.positional[1], e);
  ShowValue(type, data);
  return 0;
}

// Accepts digits with blanks, commas or colons between them, so "01 02:ff" gives three bytes.
// Separators are dropped before pairing, and the total number of digits must be even. An empty
// text is valid and gives no bytes. The bytes are appended to out, so the caller passes an empty
// vector.
bool ParseHex(const std::string& text, std::vector<BYTE>* out) {
  std::string digits;
  for (char c : text) {
    if (isxdigit((unsigned char)c)) digits.push_back(c);
    else if (c != ' ' && c != ',' && c != ':') return false;
  }
  if (digits.size() % 2) return false;
  for (size_t i = 0; i < digits.size(); i += 2) out->push_back((BYTE)strtoul(digits.substr(i, 2).c_str(), nullptr, 16));
  return true;
}

int SetData(const Args& a) {
  if (a.positional.size() != 2) return Usage("set-data PRINTER [--key KEY] VALUE (--text T | --dword N | --hex BYTES)");
  DWORD type;
  std::vector<BYTE> data;
  if (a.options.count("text")) {
    std::u16string t = Utf8ToUtf16(a.options.at("text"));
    type = REG_SZ;
    // The closing NUL is stored with the text, so "A4" takes (2 + 1) * 2 = 6 bytes; c_str supplies
    // that NUL for the copy.
    data.resize((t.size() + 1) * 2);
    memcpy(data.data(), t.c_str(), data.size());
  } else if (a.options.count("dword")) {
    const std::string& s = a.options.at("dword");
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: 0x10 is 16, 010 is 8 and 10 is 10.
    unsigned long long v = strtoull(s.c_str(), &end, 0);
    // Every part guards a different case: no text at all, characters after the number, a value too
    // big for strtoull, one too big for 32 bits, and a minus sign, which strtoull accepts and
    // turns into a large positive number.
    if (s.empty() || *end || errno || v > 0xFFFFFFFFull || s[0] == '-') return Usage("--dword needs a number from 0 to 4294967295");
    type = REG_DWORD;
    DWORD d = (DWORD)v;
    data.assign((BYTE*)&d, (BYTE*)&d + 4);
  } else if (a.options.count("hex")) {
    if (!ParseHex(a.options.at("hex"), &data)) return Usage("--hex needs pairs of hexadecimal digits");
    type = REG_BINARY;
  } else {
    return Usage("set-data needs --text, --dword or --hex");
  }
  // The printer is opened only after the value has been parsed, so a wrong option is reported as a
  // usage error even when the printer does not exist.
  Printer p(a.positional[0], PRINTER_ALL_ACCESS);
  if (!p.get()) return Fail("opening printer " + a.positional[0] + " for administration", GetLastError());
  std::u16string key = KeyOf(a), value = Utf8ToUtf16(a.positional[1]);
  DWORD e = SetPrinterDataExW(p.get(), key.c_str(), value.c_str(), type, data.data(), (DWORD)data.size());
  return e ? Fail("writing " + a.positional[1], e) : 0;
}

int DeleteData(const Args& a) {
  if (a.positional.size() != 2) return Usage("delete-data PRINTER [--key KEY] VALUE");
  Printer p(a.positional[0], PRINTER_ALL_ACCESS);
  if (!p.get()) return Fail("opening printer " + a.positional[0] + " for administration", GetLastError());
  std::u16string key = KeyOf(a), value = Utf8ToUtf16(a.positional[1]);
  DWORD e = DeletePrinterDataExW(p.get(), key.c_str(), value.c_str());
  return e ? Fail("deleting " + a.positional[1], e) : 0;
}

std::string StatusText(DWORD s) {
  // The status is a set of bits, so several names can apply. They are joined in the order of this
  // table: a job that is both paused and printing shows "paused,printing". When no bit of the
  // table is set the job is shown as queued.
  static const std::pair<DWORD, const char*> kNames[] = {
      {JOB_STATUS_PAUSED, "paused"},     {JOB_STATUS_ERROR, "error"},         {JOB_STATUS_DELETING, "deleting"},
      {JOB_STATUS_SPOOLING, "spooling"}, {JOB_STATUS_PRINTING, "printing"},   {JOB_STATUS_PRINTED, "printed"},
      {JOB_STATUS_RESTART, "restart"},   {JOB_STATUS_COMPLETE, "complete"}};
  std::string out;
  for (const auto& n : kNames) {
    if (s & n.first) out += (out.empty() ? "" : ",") + std::string(n.second);
  }
  return out.empty() ? "queued" : out;
}

int ListJobs(const Args& a) {
  std::vector<std::string> printers;
  if (!a.positional.empty()) {
    printers = a.positional;
  } else {
    std::vector<BYTE> buf;
    DWORD count = 0;
    if (!Query(
            [](LPBYTE b, DWORD cb, LPDWORD need, LPDWORD n) {
              return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, b, cb, need, n);
            },
            &buf, &count))
      return Fail("listing printers", GetLastError());
    // Copies the names into strings, because the records and their text are gone when buf leaves
    // this block.
    for (DWORD i = 0; i < count; i++) printers.push_back(Text(((PRINTER_INFO_4W*)buf.data())[i].pPrinterName));
  }
  for (const auto& name : printers) {
    Printer p(name, PRINTER_ACCESS_USE);
    // Ends the command at the first printer that cannot be opened; the lines of the printers
    // before it have already been written.
    if (!p.get()) return Fail("opening printer " + name, GetLastError());
    std::vector<BYTE> buf;
    DWORD count = 0;
    // Asks for all jobs from position 0 with no practical limit on their number. Level 2 is the
    // one whose records carry the driver's status text.
    if (!Query(
            [&](LPBYTE b, DWORD cb, LPDWORD need, LPDWORD n) { return EnumJobsW(p.get(), 0, 0xFFFFFFFF, 2, b, cb, need, n); },
            &buf, &count))
      return Fail("listing jobs of " + name, GetLastError());
    auto* j = (JOB_INFO_2W*)buf.data();
    // The status text becomes one more tab-separated column only when it is set, so lines have
    // either seven or eight columns.
    for (DWORD i = 0; i < count; i++)
      std::cout << j[i].JobId << "\t" << name << "\t" << Text(j[i].pUserName) << "\t" << Text(j[i].pDocument) << "\t"
                << StatusText(j[i].Status) << "\t" << j[i].TotalPages << " page(s)\t" << j[i].Size << " byte(s)"
                << (j[i].pStatus ? "\t" + Text(j[i].pStatus) : std::string()) << "\n";
  }
  return 0;
}

int Export(const Args& a) {
  std::string text;
  if (DWORD e = QxvExportRegistry(&text)) return Fail("exporting the registry", e);
  if (a.positional.empty()) {
    std::cout << text;
    return 0;
  }
  // Binary mode writes the text exactly as it was exported, without translating its line ends.
  std::ofstream out(a.positional[0], std::ios::binary);
  out << text;
  // Closing before the test flushes what is still buffered, so a full disk is noticed here and not
  // lost in the destructor.
  out.close();
  if (!out) return Fail("writing " + a.positional[0], ERROR_WRITE_FAULT);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !strcmp(argv[1], "help") || !strcmp(argv[1], "--help")) {
    std::cout << kUsage;
    // Asking for help is a success, while running the tool without a command prints the same text
    // but returns 1.
    return argc < 2 ? 1 : 0;
  }
  Args a;
  std::string error;
  // Starts after the command word. Options are parsed before the command is looked up, so an
  // option without its value is reported first, even for an unknown command.
  if (!Parse(argc, argv, 2, &a, &error)) return Usage(error);
  const std::string cmd = argv[1];
  // Each command takes the parsed arguments and returns the exit code. The lambdas capture nothing
  // and so convert to function pointers; they adapt functions that take no arguments or need the
  // extra flag.
  const std::pair<const char*, int (*)(const Args&)> kCommands[] = {
      {"printers", [](const Args&) { return ListPrinters(); }},
      {"add-printer", AddPrinter},
      {"remove-printer", RemovePrinter},
      {"get-data", GetData},
      {"set-data", SetData},
      {"delete-data", DeleteData},
      {"connections", [](const Args&) { return ListConnections(); }},
      {"add-connection", [](const Args& a) { return ChangeConnection(a, true); }},
      {"remove-connection", [](const Args& a) { return ChangeConnection(a, false); }},
      {"jobs", ListJobs},
      {"export", Export},
  };
  for (const auto& c : kCommands) {
    if (cmd == c.first) return c.second(a);
  }
  return Usage("unknown command " + cmd);
}
