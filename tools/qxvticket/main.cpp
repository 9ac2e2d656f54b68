// qxvticket: the PrintTicket side of a printer through the driver core.
//
//   qxvticket caps --printer NAME [--ticket PT.xml]
//   qxvticket to-ticket --printer NAME [--devmode FILE]
//   qxvticket to-devmode --printer NAME --ticket PT.xml [--devmode BASE] -o FILE
//   qxvticket validate --printer NAME --ticket PT.xml
//   qxvticket docevent --printer NAME --ticket PT.xml (--job-id N | --new-job NAME) [--gdi] [--script FILE] -o FILE
//   and the filter framework's merge, chain, page-paper and page-write (framework.cpp)
//
// XML goes to standard output; exit codes: 0 done, 1 wrong usage, 2 the operation failed, 3 done,
// but the DEVMODE given was refused in whole or in part and the driver's defaults stand in for
// what was refused (the reason is on standard error).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "comref.h"
#include "doceventcmd.h"
#include "framework.h"
#include "privatedevmode.h"
#include "qxvdrivercore.h"
#include "wstr.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: qxvticket caps --printer NAME [--ticket PT.xml]\n"
          "       qxvticket to-ticket --printer NAME [--devmode FILE]\n"
          "       qxvticket to-devmode --printer NAME --ticket PT.xml [--devmode BASE] -o FILE\n"
          "       qxvticket validate --printer NAME --ticket PT.xml\n"
          "       qxvticket docevent --printer NAME --ticket PT.xml (--job-id N | --new-job NAME) [--gdi]\n"
          "                          [--script FILE] -o FILE\n"
          "       qxvticket merge|chain|page-paper|page-write ... (see qxvticket merge)\n");
  return 1;
}

int Fail(const char* what, HRESULT hr) {
  fprintf(stderr, "qxvticket: %s failed (0x%08X)\n", what, (unsigned)hr);
  return 2;
}

bool ReadFile(const std::string& path, std::vector<char>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), (std::streamsize)size);
  return (bool)out;
}

int Print(IXMLDOMDocument2* doc) {
  std::vector<char> xml;
  HRESULT hr = QxvDriverCore::SaveDocument(doc, &xml);
  if (FAILED(hr)) return Fail("writing the XML", hr);
  fwrite(xml.data(), 1, xml.size(), stdout);
  if (xml.empty() || xml.back() != '\n') fputc('\n', stdout);
  return 0;
}

int LoadTicket(const std::string& path, ComRef<IXMLDOMDocument2>* ticket) {
  // A file above the bound is refused before it is read.
  std::error_code error;
  uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > kMaxTicketSize) {
    fprintf(stderr, "qxvticket: %s is refused: the ticket is %ju bytes, above the bound of %zu bytes (0x%08X)\n",
            path.c_str(), size, kMaxTicketSize, (unsigned)E_PRINTTICKET_FORMAT);
    return 2;
  }
  std::vector<char> xml;
  if (!ReadFile(path, &xml)) {
    fprintf(stderr, "qxvticket: cannot read %s\n", path.c_str());
    return 2;
  }
  std::string reason;
  HRESULT hr = QxvDriverCore::LoadTicket(xml, ticket->Out(), &reason);
  if (FAILED(hr)) {
    fprintf(stderr, "qxvticket: %s is refused: %s (0x%08X)\n", path.c_str(), reason.empty() ? "not a ticket" : reason.c_str(),
            (unsigned)hr);
    return 2;
  }
  return 0;
}

constexpr int kDevModeRefused = 3;

// Why the driver cannot take a DEVMODE file as it is; empty when it can. `whole` tells whether
// nothing of it is usable (then the printer's default stands in) or only its private block.
std::string DevModeRefusal(const std::vector<char>& bytes, bool* whole) {
  *whole = true;
  if (bytes.empty()) return "the file is empty";
  if (bytes.size() < sizeof(DEVMODEW))
    return std::to_string(bytes.size()) + " bytes, shorter than a DEVMODE (" + std::to_string(sizeof(DEVMODEW)) + ")";
  DEVMODEW dm;
  std::memcpy(&dm, bytes.data(), sizeof(dm));
  if (dm.dmSize != sizeof(DEVMODEW))
    return "its dmSize is " + std::to_string(dm.dmSize) + ", not " + std::to_string(sizeof(DEVMODEW));
  *whole = false;
  if ((size_t)dm.dmSize + dm.dmDriverExtra > bytes.size())
    return "it declares " + std::to_string(dm.dmDriverExtra) + " driver-extra bytes but the file holds " +
           std::to_string(bytes.size() - dm.dmSize);
  if (dm.dmDriverExtra == 0) return "it carries no private block of this driver";
  if (!IsValidPrivateBlock(bytes.data(), bytes.size()))
    return "its private block is not one of this driver (layout, model, language or checksum)";
  return {};
}

// Reads a DEVMODE file and makes it one of this driver; a refusal is said on standard error and
// turns *status into kDevModeRefused. Returns false (with the message) when the file cannot be read.
bool LoadDevMode(QxvDriverCore& core, const std::string& path, std::vector<BYTE>* devMode, int* status,
                 HRESULT* hr) {
  std::vector<char> bytes;
  if (!ReadFile(path, &bytes)) {
    fprintf(stderr, "qxvticket: cannot read %s\n", path.c_str());
    *hr = E_FAIL;
    return false;
  }
  bool whole = true;
  std::string why = DevModeRefusal(bytes, &whole);
  if (!why.empty()) {
    fprintf(stderr, "qxvticket: %s: the DEVMODE was refused (%s); %s\n", path.c_str(), why.c_str(),
            whole ? "the printer's default DEVMODE was used instead"
                  : "its sound public fields were kept and the driver's defaults used for the rest");
    *status = kDevModeRefused;
  }
  *hr = whole ? core.DefaultDevMode(devMode) : core.ConvertDevMode(bytes.data(), bytes.size(), devMode);
  return true;
}

}  // namespace

// The driver this process opened. It stays loaded until the process ends: one command uses it
// for the process's whole life, and the system takes back its provider, keyword tables and
// device model at exit faster than freeing them one by one would (a few million instructions,
// as much as writing the ticket). Nothing of it is written at release.
QxvDriverCore* g_processDriver = nullptr;

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (int rc = RunFrameworkCommand(argc, argv); rc >= 0) return rc;
  if (int rc = RunDocEventCommand(argc, argv); rc >= 0) return rc;
  std::string command = argv[1];
  std::map<std::string, std::string> options;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--printer" || a == "--devmode" || a == "--ticket" || a == "-o") && i + 1 < argc) {
      options[a] = argv[++i];
    } else {
      return Usage();
    }
  }
  if (!options.count("--printer")) return Usage();
  if ((command == "to-devmode" && (!options.count("--ticket") || !options.count("-o"))) ||
      (command == "validate" && !options.count("--ticket"))) {
    return Usage();
  }
  if (command != "caps" && command != "to-ticket" && command != "to-devmode" && command != "validate") return Usage();

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::u16string printer = Utf8ToUtf16(options["--printer"]);
  HRESULT hr = E_FAIL;
  g_processDriver = QxvDriverCore::Open(printer.c_str(), &hr).release();
  QxvDriverCore* const core = g_processDriver;
  if (!core) return Fail("opening the printer and its driver", hr);

  // The DEVMODE to start from: the one given (made one of this driver) or the printer's default.
  int status = 0;
  std::vector<BYTE> devMode;
  if (command == "to-ticket" || command == "to-devmode") {
    if (options.count("--devmode")) {
      if (!LoadDevMode(*core, options["--devmode"], &devMode, &status, &hr)) return 2;
    } else {
      hr = core->DefaultDevMode(&devMode);
    }
    if (FAILED(hr)) return Fail("making the DEVMODE", hr);
  }
  if (command == "to-ticket") {
    ComRef<IXMLDOMDocument2> ticket;
    hr = core->DevModeToTicket(devMode, ticket.Out());
    if (FAILED(hr)) return Fail("DEVMODE to ticket", hr);
    int rc = Print(ticket.Get());
    return rc ? rc : status;
  }
  ComRef<IXMLDOMDocument2> ticket;
  if (options.count("--ticket")) {
    int rc = LoadTicket(options["--ticket"], &ticket);
    if (rc) return rc;
  }
  if (command == "caps") {
    ComRef<IXMLDOMDocument2> caps;
    hr = core->Capabilities(ticket.Get(), caps.Out());
    if (FAILED(hr)) return Fail("PrintCapabilities", hr);
    return Print(caps.Get());
  }
  if (command == "validate") {
    hr = core->ValidateTicket(ticket.Get());
    if (FAILED(hr)) return Fail("validation", hr);
    return Print(ticket.Get());
  }
  hr = core->TicketToDevMode(ticket.Get(), &devMode);
  if (FAILED(hr)) return Fail("ticket to DEVMODE", hr);
  if (!WriteFile(options["-o"], devMode.data(), devMode.size())) {
    fprintf(stderr, "qxvticket: cannot write %s\n", options["-o"].c_str());
    return 2;
  }
  return status;
}
