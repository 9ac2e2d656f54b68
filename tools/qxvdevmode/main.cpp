// qxvdevmode: prints a DEVMODE file (public fields, then every field of the private document
// block by name), or writes the default DEVMODE of the shipped model.
//
//   qxvdevmode dump FILE
//   qxvdevmode default [-o FILE] [--model QXVDDPRC.QDT]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devmode.h"
#include "docdefaults.h"
#include "privatedevmode.h"

namespace {

// The driver core keeps a private part of its own ahead of the driver's block; its 16-bit size
// stands 8 bytes in. The default DEVMODE written here carries a minimal one.
constexpr uint16_t kCorePrivateSize = 16;

int Usage() {
  fprintf(stderr,
          "usage: qxvdevmode dump FILE\n"
          "       qxvdevmode default [-o FILE] [--model QXVDDPRC.QDT]\n");
  return 2;
}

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
  if (bytes.size() < sizeof(DEVMODEW)) {
    fprintf(stderr, "qxvdevmode: %s: %zu bytes, shorter than a DEVMODE (%zu)\n", path.c_str(), bytes.size(),
            sizeof(DEVMODEW));
    return 1;
  }
  DEVMODEW dm;
  memcpy(&dm, bytes.data(), sizeof(dm));
  printf("[DEVMODE]\n");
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
  const DocDMode* block = FindOEMDevPtrBounded(bytes.data(), bytes.size());
  if (!block) {
    printf("\n# no private block in the driver-extra area\n");
    return 0;
  }
  bool valid = IsValidPrivateBlock(bytes.data(), bytes.size());
  printf("\n[OEMDEV]\n# block at offset %td, checksum %s\n", reinterpret_cast<const uint8_t*>(block) - bytes.data(),
         VerifyDModeChecksum(block) ? "correct" : "WRONG");
  if (!valid) printf("# the block is not one the driver trusts (size, model id, language or checksum)\n");
  fputs(DumpStoredBlock(block, kDocDModeFields, kDocDModeFieldCount).c_str(), stdout);
  return 0;
}

int Default(const std::string& out, const std::string& model) {
  DocDMode image = BuiltinDocDMode();
  std::u16string wide = Utf8ToUtf16(model);
  DriverDataFile* file = OpenDriverDataFileW(wide.c_str());
  if (!file) {
    fprintf(stderr, "qxvdevmode: cannot open the model %s\n", model.c_str());
    return 1;
  }
  FeatureRecord* record = LoadFeatureRecord(file);
  if (record) {
    DocDefaultsContext ctx{file, record, &image, nullptr, nullptr, FALSE};
    ApplyDocDModeDefaults(ctx);
    FreeFeatureRecord(record);
  }
  CloseDriverDataFile(file);
  UpdateDModeChecksum(&image);

  std::vector<uint8_t> bytes(sizeof(DEVMODEW) + kCorePrivateSize + sizeof(DocDMode), 0);
  DEVMODEW dm;
  memset(&dm, 0, sizeof(dm));
  lstrcpynW(dm.dmDeviceName, u"QXV Printer", CCHDEVICENAME);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = kCorePrivateSize + sizeof(DocDMode);
  // The public fields that mirror the block directly; the full publication rules belong to
  // the device-mode merge.
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE;
  dm.dmOrientation = image.nOrientation;
  dm.dmPaperSize = image.nPaperSize;
  dm.dmCopies = (short)image.nCopies;
  dm.dmCollate = image.bCollate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
  memcpy(bytes.data(), &dm, sizeof(dm));
  memcpy(bytes.data() + sizeof(dm) + 8, &kCorePrivateSize, 2);
  memcpy(bytes.data() + sizeof(dm) + kCorePrivateSize, &image, sizeof(image));
  if (out.empty() || out == "-") {
    fwrite(bytes.data(), 1, bytes.size(), stdout);
  } else {
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    if (!f) {
      fprintf(stderr, "qxvdevmode: cannot write %s\n", out.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "dump") return argc == 3 ? Dump(argv[2]) : Usage();
  if (cmd != "default") return Usage();
  std::string out, model = ProgramDir(argv[0]) + "/QXVDDPRC.QDT";
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) out = argv[++i];
    else if (a == "--model" && i + 1 < argc) model = argv[++i];
    else return Usage();
  }
  return Default(out, model);
}
