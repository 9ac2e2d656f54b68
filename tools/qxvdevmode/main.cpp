// qxvdevmode: prints a DEVMODE file (public fields, then every field of the private document
// block by name), or writes the default DEVMODE the driver produces.
//
//   qxvdevmode dump FILE
//   qxvdevmode default [-o FILE] [--printer NAME | --model QXVDDPRC.QDT]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devmode.h"
#include "objbase.h"
#include "privatedevmode.h"
#include "qxvdrivercore.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;

// Returns 2 so that a caller can write `return Usage();`. Failures after the command line has been
// accepted return 1, which lets a script tell the two apart.
int Usage() {
  fprintf(stderr,
          "usage: qxvdevmode dump FILE\n"
          "       qxvdevmode default [-o FILE] [--printer NAME | --model QXVDDPRC.QDT]\n");
  return 2;
}

// Cuts argv[0] at its last slash: "bin/qxvdevmode" gives "bin", a bare name gives ".".
// "/qxvdevmode" gives an empty string, which still works because callers append "/NAME".
std::string ProgramDir(const char* argv0) {
  std::string p = argv0;
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

int Dump(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "qxvdevmode: cannot open %s\n", path.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The copy below reads a whole DEVMODEW, so a shorter file has to be turned away first.
  if (bytes.size() < sizeof(DEVMODEW)) {
    fprintf(stderr, "qxvdevmode: %s: %zu bytes, shorter than a DEVMODE (%zu)\n", path.c_str(), bytes.size(),
            sizeof(DEVMODEW));
    return 1;
  }
  DEVMODEW dm;
  memcpy(&dm, bytes.data(), sizeof(dm));
  printf("[DEVMODE]\n");
  // The name fills a fixed array that may lack a terminating zero, so wcsnlen bounds the read at
  // CCHDEVICENAME. dmFormName below gets the same care.
  printf("dmDeviceName=%s\n", Utf16ToUtf8(std::u16string(dm.dmDeviceName, wcsnlen(dm.dmDeviceName, CCHDEVICENAME))).c_str());
  printf("dmSpecVersion=0x%04x\ndmDriverVersion=0x%04x\ndmSize=%u\ndmDriverExtra=%u\ndmFields=0x%08x\n",
         dm.dmSpecVersion, dm.dmDriverVersion, dm.dmSize, dm.dmDriverExtra, dm.dmFields);
  printf("dmOrientation=%d\ndmPaperSize=%d\ndmPaperLength=%d\ndmPaperWidth=%d\ndmScale=%d\ndmCopies=%d\n",
         dm.dmOrientation, dm.dmPaperSize, dm.dmPaperLength, dm.dmPaperWidth, dm.dmScale, dm.dmCopies);
  printf("dmDefaultSource=%d\ndmPrintQuality=%d\ndmColor=%d\ndmDuplex=%d\ndmYResolution=%d\ndmTTOption=%d\n",
         dm.dmDefaultSource, dm.dmPrintQuality, dm.dmColor, dm.dmDuplex, dm.dmYResolution, dm.dmTTOption);
  printf("dmCollate=%d\ndmFormName=%s\ndmICMMethod=%u\ndmICMIntent=%u\ndmMediaType=%u\ndmNup=%u\n", dm.dmCollate,
         Utf16ToUtf8(std::u16string(dm.dmFormName, wcsnlen(dm.dmFormName, CCHFORMNAME))).c_str(), dm.dmICMMethod,
         dm.dmICMIntent, dm.dmMediaType, dm.dmNup);
  // Searches the file's bytes, not the copy in dm, since the private block lies in the
  // driver-extra area behind the public fields. Finding none is still a successful dump.
  const DocDMode* block = FindOEMDevPtrBounded(bytes.data(), bytes.size());
  if (!block) {
    printf("\n# no private block in the driver-extra area\n");
    return 0;
  }
  // Validity only adds a remark. The fields are printed either way, so a damaged block can still
  // be examined.
  bool valid = IsValidPrivateBlock(bytes.data(), bytes.size());
  printf("\n[OEMDEV]\n# block at offset %td, checksum %s\n", reinterpret_cast<const uint8_t*>(block) - bytes.data(),
         VerifyDModeChecksum(block) ? "correct" : "WRONG");
  if (!valid) printf("# the block is not one the driver trusts (size, model id, language or checksum)\n");
  fputs(DumpStoredBlock(block, kDocDModeFields, kDocDModeFieldCount).c_str(), stdout);
  return 0;
}

// An empty name or "-" means standard output, and a short write there counts as failure.
bool WriteBytes(const std::string& out, const std::vector<BYTE>& bytes) {
  if (out.empty() || out == "-") return fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  std::ofstream f(out, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  // A stream that failed to open stays in its failed state, so this is false for an unopened file
  // too.
  return (bool)f;
}

// A folder holding the plug-in and the given model under the name the plug-in reads, so that the
// plug-in defaults from that model; removed again by the destructor.
class StagedDriver {
 public:
  StagedDriver(const std::string& plugin, const std::string& model) {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "qxvdevmode-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own buffer. dir_ is set only
    // once the folder exists, which keeps the destructor from removing anything else.
    if (ec || !mkdtemp(pattern.data())) return;
    dir_ = pattern;
    // Link targets are made absolute because a relative one would be resolved from the temporary
    // folder, not from the current directory.
    fs::create_symlink(fs::absolute(plugin, ec), dir_ + "/QXVPSUIP.so", ec);
    if (!ec) fs::create_symlink(fs::absolute(model, ec), dir_ + "/QXVDDPRC.QDT", ec);
    ok_ = !ec;
  }
  // remove_all deletes the links themselves and leaves the plug-in and model they point to alone.
  ~StagedDriver() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  bool Ok() const { return ok_; }
  std::string Plugin() const { return dir_ + "/QXVPSUIP.so"; }

 private:
  std::string dir_;
  bool ok_ = false;
};

// Compares file identity, not spelling, so "./x" and "x" match. An error answers false, which
// makes Default stage the model.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// The default DEVMODE as the driver produces it: through the printer's own plug-in, or through
// the plug-in beside this program over the given model (with the user locale's country paper).
int Default(const std::string& out, const std::string& printer, const std::string& model, const std::string& bin) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HRESULT hr = E_FAIL;
  std::unique_ptr<QxvDriverCore> core;
  // Declared outside the branch so that the staged folder still exists when DefaultDevMode runs
  // below.
  std::unique_ptr<StagedDriver> staged;
  if (!printer.empty()) {
    core = QxvDriverCore::Open(Utf8ToUtf16(printer).c_str(), &hr);
    if (!core) {
      fprintf(stderr, "qxvdevmode: cannot open the printer %s and its driver (0x%08X)\n", printer.c_str(),
              (unsigned)hr);
      return 1;
    }
  } else {
    std::string plugin = bin + "/QXVPSUIP.so";
    std::string modelPath = model.empty() ? bin + "/QXVDDPRC.QDT" : model;
    // Tested before staging, because a symbolic link to a missing file can be created without an
    // error.
    if (!fs::is_regular_file(modelPath)) {
      fprintf(stderr, "qxvdevmode: cannot open the model %s\n", modelPath.c_str());
      return 1;
    }
    if (!SameFile(modelPath, bin + "/QXVDDPRC.QDT")) {
      staged = std::make_unique<StagedDriver>(plugin, modelPath);
      if (!staged->Ok()) {
        fprintf(stderr, "qxvdevmode: cannot stage the driver with the model %s\n", modelPath.c_str());
        return 1;
      }
      // Loading the plug-in through the staged folder makes the given model its neighbour under
      // the expected name.
      plugin = staged->Plugin();
    }
    core = QxvDriverCore::OpenPlugin(Utf8ToUtf16(plugin).c_str(), u"QXV Printer", &hr);
    if (!core) {
      fprintf(stderr, "qxvdevmode: cannot load the driver's plug-in %s (0x%08X)\n", plugin.c_str(), (unsigned)hr);
      return 1;
    }
  }
  std::vector<BYTE> bytes;
  hr = core->DefaultDevMode(&bytes);
  if (FAILED(hr)) {
    fprintf(stderr, "qxvdevmode: the driver made no default DEVMODE (0x%08X)\n", (unsigned)hr);
    return 1;
  }
  if (!WriteBytes(out, bytes)) {
    fprintf(stderr, "qxvdevmode: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "dump") return argc == 3 ? Dump(argv[2]) : Usage();
  if (cmd != "default") return Usage();
  std::string out, model, printer;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // An option that comes last without its value fails the i + 1 test and ends in Usage.
    if (a == "-o" && i + 1 < argc) out = argv[++i];
    else if (a == "--model" && i + 1 < argc) model = argv[++i];
    else if (a == "--printer" && i + 1 < argc) printer = argv[++i];
    else return Usage();
  }
  // A model applies only to the plug-in beside this program, and a printer brings its own driver,
  // so the two exclude each other.
  if (!printer.empty() && !model.empty()) return Usage();
  return Default(out, printer, model, ProgramDir(argv[0]));
}
