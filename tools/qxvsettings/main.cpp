// qxvsettings: writes and reads settings documents from DEVMODE files, and shows or rewrites any
// settings document.
//
//   qxvsettings oemdev write --devmode A.dm [--preset] [--model QXVDDPRC.QDT] -o OUT.ini
//   qxvsettings oemdev read IN.ini --devmode A.dm [--preset] [--flags 0,1,2] [--model M] -o B.dm
//   qxvsettings record write --devmode A.dm [--model M] [--name TEXT] -o OUT.ini
//   qxvsettings record read IN.ini --devmode A.dm [--model M] -o C.dm
//   qxvsettings doc IN.ini [--get SECTION KEY] [--rewrite OUT.ini]
//   qxvsettings init --printer P            (the plug-in's printer initialisation)
//   qxvsettings export|import|default --printer P FILE.ini
//   qxvsettings personal|fixed --printer P FILE.ini
//   qxvsettings watermarks --printer P
//   qxvsettings forms --printer P [--add F.QFM] [--check A.dm]
//   qxvsettings preset list --printer P
//   qxvsettings preset apply --printer P NAME -o OUT.dm
//
// The printer commands call QXVUIPRC (beside this program) by its exports; export, import,
// default, personal and fixed print "CODE message" and exit 0 only for code 0.
//
// Exit status: 0 done, 1 failed (the reason on standard error), 2 wrong usage, 3 a record read
// in which a section failed (the others were read and the output written).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bindingrules.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "settingsrecord.h"
#include "printercommands.h"
#include "wstr.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: qxvsettings oemdev write --devmode A.dm [--preset] [--model QXVDDPRC.QDT] -o OUT.ini\n"
          "       qxvsettings oemdev read IN.ini --devmode A.dm [--preset] [--flags 0,1,2] [--model M] -o B.dm\n"
          "       qxvsettings record write --devmode A.dm [--model M] [--name TEXT] -o OUT.ini\n"
          "       qxvsettings record read IN.ini --devmode A.dm [--model M] -o C.dm\n"
          "       qxvsettings doc IN.ini [--get SECTION KEY] [--rewrite OUT.ini]\n"
          "       qxvsettings init --printer P\n"
          "       qxvsettings export|import|default|personal|fixed --printer P FILE.ini\n"
          "       qxvsettings watermarks --printer P\n"
          "       qxvsettings forms --printer P [--add F.QFM] [--check A.dm]\n"
          "       qxvsettings preset list --printer P\n"
          "       qxvsettings preset apply --printer P NAME -o OUT.dm\n");
  return 2;
}

std::string ProgramDir(const char* argv0) {
  std::string p = argv0;
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

struct DocDeleter {
  void operator()(SettingsDocument* d) const { FreeSettingsDocument(d); }
};
using Doc = std::unique_ptr<SettingsDocument, DocDeleter>;

struct Options {
  std::string command, direction, input, devmode, model, output, flags = "0,1,2", name;
  std::string getSection, getKey, rewrite;
  bool preset = false;
};

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  return (bool)out;
}

// A DEVMODE file and its private block.
struct DevModeFile {
  std::vector<uint8_t> bytes;
  DocDMode* block = nullptr;
  bool Load(const std::string& path) {
    if (!ReadFile(path, &bytes)) {
      fprintf(stderr, "qxvsettings: cannot read %s\n", path.c_str());
      return false;
    }
    block = FindOEMDevPtrBounded(bytes.data(), bytes.size());
    if (!block) fprintf(stderr, "qxvsettings: %s holds no private block\n", path.c_str());
    return block != nullptr;
  }
  bool Save(const std::string& path) {
    UpdateDModeChecksum(block);
    if (WriteFile(path, bytes)) return true;
    fprintf(stderr, "qxvsettings: cannot write %s\n", path.c_str());
    return false;
  }
};

// The model's feature record, from the data file beside this program unless another is named.
struct Model {
  DriverDataFile* file = nullptr;
  FeatureRecord* record = nullptr;
  ~Model() {
    if (record) FreeFeatureRecord(record);
    if (file) CloseDriverDataFile(file);
  }
  bool Load(const std::string& path) {
    file = OpenDriverDataFileW(Utf8ToUtf16(path).c_str());
    if (file) record = LoadFeatureRecord(file);
    if (!record) fprintf(stderr, "qxvsettings: cannot load the model %s\n", path.c_str());
    return record != nullptr;
  }
  OEMDevModel OemDev() const { return OEMDevModel{record, GetTrayIndex}; }
};

std::string ErrorText(DWORD error) { return "error " + std::to_string(error); }

bool WriteDoc(const SettingsDocument* doc, const std::string& path) {
  if (WriteSettingsDocumentFile(doc, Utf8ToUtf16(path).c_str())) return true;
  fprintf(stderr, "qxvsettings: cannot write %s (%s)\n", path.c_str(), ErrorText(GetLastError()).c_str());
  return false;
}

Doc ReadDoc(const std::string& path) {
  ClearSettingsProblem();
  Doc doc(ReadSettingsDocumentFile(Utf8ToUtf16(path).c_str()));
  if (!doc) {
    std::string why = SettingsProblem();
    fprintf(stderr, "qxvsettings: cannot read %s (%s)%s%s\n", path.c_str(), ErrorText(GetLastError()).c_str(),
            why.empty() ? "" : ": ", why.c_str());
  }
  return doc;
}

// The reason of the last refused key, for the messages of a failed read.
std::string Why() {
  std::string why = SettingsProblem();
  return why.empty() ? "" : ": " + why;
}

bool ParseFlags(const std::string& text, BYTE flags[8]) {
  memset(flags, 0, 8);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t comma = text.find(',', pos);
    std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    if (item.size() != 1 || item[0] < '0' || item[0] > '7') return false;
    flags[item[0] - '0'] = 1;
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return true;
}

int OemDev(const Options& o, const Model& model) {
  DevModeFile dm;
  if (!dm.Load(o.devmode)) return 1;
  if (o.direction == "write") {
    Doc doc(CreateSettingsDocument());
    BOOL ok = SerializeOEMDevSection(doc.get(), dm.block, TRUE, !o.preset, nullptr, nullptr, model.OemDev());
    if (!ok) fprintf(stderr, "qxvsettings: a key could not be written (%s)\n", ErrorText(GetLastError()).c_str());
    return WriteDoc(doc.get(), o.output) && ok ? 0 : 1;
  }
  BYTE flags[8];
  if (!ParseFlags(o.flags, flags)) return Usage();
  Doc doc = ReadDoc(o.input);
  if (!doc) return 1;
  BOOL ok = SerializeOEMDevSection(doc.get(), dm.block, FALSE, !o.preset, flags, nullptr, model.OemDev());
  if (!ok)
    fprintf(stderr, "qxvsettings: a key could not be read (%s)%s\n", ErrorText(GetLastError()).c_str(), Why().c_str());
  if (!dm.Save(o.output)) return 1;
  return ok ? 0 : 3;
}

// The document's sections that a reported section of the record stands for: the inter-sheet
// lists are reported as one.
bool HoldsSection(const SettingsDocument* doc, const std::string& section) {
  if (section == "DriverInfo") return FindSettingsSection(doc, u"DriverInfo") || FindSettingsSection(doc, u"EasySetName");
  if (section == "InterSheet") {
    for (int n = 1; n <= 10; ++n)
      if (FindSettingsSection(doc, Utf8ToUtf16("InterSheet" + std::to_string(n)).c_str())) return true;
    return false;
  }
  return FindSettingsSection(doc, Utf8ToUtf16(section).c_str()) != nullptr;
}

struct SectionReport {
  const SettingsDocument* doc;
  int present = 0;
};

// "ok" for a section read, "absent" for one the document does not hold, the error otherwise.
void PrintSection(void* context, const char* section, BOOL ok, DWORD error) {
  auto* report = static_cast<SectionReport*>(context);
  bool held = HoldsSection(report->doc, section);
  report->present += held;
  printf("%s: %s\n", section, !ok ? ErrorText(error).c_str() : held ? "ok" : "absent");
}

void FillHeader(SettingsRecordHeader* h, const std::string& name) {
  memcpy(h->tag, "ZVES", 4);
  h->versionNum = 1;
  std::u16string model = Utf8ToUtf16(kDocDModeModelId);
  wcsncpy(h->model, model.c_str(), 36);
  wcscpy(h->version, u"1.2.6");
  wcscpy(h->system, u"Windows NT x86 Version-3");
  wcscpy(h->language, u"EN");
  std::u16string wide = Utf8ToUtf16(name);
  wcsncpy(h->name, wide.c_str(), 31);
}

int Record(const Options& o, const Model& model) {
  DevModeFile dm;
  if (!dm.Load(o.devmode)) return 1;
  auto record = std::make_unique<SettingsRecord>();
  memset(record.get(), 0, sizeof(SettingsRecord));
  record->docDMode = dm.block;
  ResetDevOption(&record->devOption);
  SettingsModel settingsModel;
  settingsModel.oemDev = model.OemDev();
  if (o.direction == "write") {
    FillHeader(&record->header, o.name);
    Doc doc(CreateSettingsDocument());
    BOOL ok = SerializeSettingsRecord(TRUE, doc.get(), settingsModel, record.get());
    if (!ok) fprintf(stderr, "qxvsettings: a section could not be written (%s)\n", ErrorText(GetLastError()).c_str());
    return WriteDoc(doc.get(), o.output) && ok ? 0 : 1;
  }
  Doc doc = ReadDoc(o.input);
  if (!doc) return 1;
  SectionReport report{doc.get()};
  BOOL ok = SerializeSettingsRecord(FALSE, doc.get(), settingsModel, record.get(), PrintSection, &report);
  FreeSettingsRecordLists(record.get());
  if (!report.present) {
    fprintf(stderr, "qxvsettings: %s holds none of the sections of a settings file\n", o.input.c_str());
    return 1;
  }
  if (!ok) fprintf(stderr, "qxvsettings: a section could not be read%s\n", Why().c_str());
  if (!dm.Save(o.output)) return 1;
  return ok ? 0 : 3;
}

int ShowDoc(const Options& o) {
  Doc doc = ReadDoc(o.input);
  if (!doc) return 1;
  if (!o.getSection.empty()) {
    std::u16string section = Utf8ToUtf16(o.getSection), key = Utf8ToUtf16(o.getKey);
    const SettingsLine* line = FindSettingsKey(FindSettingsSection(doc.get(), section.c_str()), key.c_str());
    if (!line) {
      fprintf(stderr, "qxvsettings: no key %s in section %s\n", o.getKey.c_str(), o.getSection.c_str());
      return 1;
    }
    printf("%s\n", Utf16ToUtf8(std::u16string(line->Value())).c_str());
  }
  if (!o.rewrite.empty()) return WriteDoc(doc.get(), o.rewrite) ? 0 : 1;
  if (o.getSection.empty()) {
    for (const SettingsSection* s = doc->first; s; s = s->next) {
      size_t settings = 0;
      for (const SettingsLine* l = s->first; l; l = l->next) settings += l->kind == kSettingsSetting;
      printf("[%s] %zu keys\n", Utf16ToUtf8(s->name).c_str(), settings);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && IsPrinterCommand(argv[1])) return PrinterCommand(argc, argv);
  if (argc < 3) return Usage();
  Options o;
  o.command = argv[1];
  int i = 2;
  if (o.command == "oemdev" || o.command == "record") {
    o.direction = argv[i++];
    if (o.direction != "write" && o.direction != "read") return Usage();
    if (o.direction == "read") {
      if (i >= argc) return Usage();
      o.input = argv[i++];
    }
  } else if (o.command == "doc") {
    o.input = argv[i++];
  } else {
    return Usage();
  }
  for (; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--devmode") ok = next(&o.devmode);
    else if (a == "--model") ok = next(&o.model);
    else if (a == "-o") ok = next(&o.output);
    else if (a == "--flags") ok = next(&o.flags);
    else if (a == "--name") ok = next(&o.name);
    else if (a == "--preset") o.preset = true;
    else if (a == "--rewrite") ok = next(&o.rewrite);
    else if (a == "--get") ok = next(&o.getSection) && next(&o.getKey);
    else ok = false;
    if (!ok) return Usage();
  }
  if (o.command == "doc") return ShowDoc(o);
  if (o.devmode.empty() || o.output.empty() || (o.command == "record" && o.preset)) return Usage();
  Model model;
  if (!model.Load(o.model.empty() ? ProgramDir(argv[0]) + "/QXVDDPRC.QDT" : o.model)) return 1;
  return o.command == "oemdev" ? OemDev(o, model) : Record(o, model);
}
