// qxvjobcmd: shows the job-command templates of a QXVPJLMC.QDT and expands one fragment.
//
//   qxvjobcmd templates [FILE.QDT]
//   qxvjobcmd expand [--printer P] [--devmode F] (--group G --key K | --row TEXT) [--set NAME=VALUE]...
//   qxvjobcmd check [FILE.QDT]
//   qxvjobcmd ticket --printer P [--devmode F] [--ticket IN.xml] [--per-page LIST] [--trace] [--values]
//                    [-o OUT.xml]
//   qxvjobcmd placeholder --printer P [--devmode F] PLACEHOLDER
//   qxvjobcmd caps --printer P [--trace] [-o OUT.xml]
//   qxvjobcmd hooks --printer P [--devmode F] --script FILE
//   qxvjobcmd docevent --printer P --ticket IN.xml --flags FLAGS [--devmode F] [--job-id N] [-o OUT.xml]
//
// `--set` makes value placeholder NAME answer VALUE. `--per-page LIST` stores the lines of LIST,
// each "PAGES|MODE|TAB|TABTEXT|TRAY|INSERT|MEDIA" (later fields may be left out), as the user's
// per-page list 10 of the printer and has the job use it. Exit 0 done, 1 usage, 2 failure.
// `ticket` and `docevent` write their ticket even when the generator left something out (a secret
// it could not encipher, a ticket it refused to rewrite); each such failure is then printed as
// "qxvjobcmd: SUBJECT: REASON" and the exit is 2.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capabilities.h"
#include "comref.h"
#include "docevent.h"
#include "drawhooks.h"
#include "grouprules.h"
#include "intersheetlists.h"
#include "jobcmdfailures.h"
#include "jobcommands.h"
#include "qxvdrivercore.h"
#include "objidl.h"
#include "privatedevmode.h"
#include "qxv_namespaces.h"
#include "rndmodule.h"
#include "templateexpand.h"
#include "ticketaccess.h"
#include "userkey.h"
#include "valueformatters.h"
#include "winbase.h"
#include "winmodule.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// Prints what the generator's last call left out; true when it left nothing out.
bool ReportJobCommandFailures() {
  // Goes to standard error, so a ticket written to standard output is not mixed with messages.
  for (const JobCommandFailure& f : JobCommandFailures())
    std::fprintf(stderr, "qxvjobcmd: %s: %s\n", f.subject.c_str(), f.reason.c_str());
  return JobCommandFailures().empty();
}

int Usage() {
  std::fprintf(stderr,
               "usage: qxvjobcmd templates [FILE.QDT]\n"
               "       qxvjobcmd expand [--printer P] [--devmode F] (--group G --key K | --row TEXT) "
               "[--set NAME=VALUE]...\n"
               "       qxvjobcmd check [FILE.QDT]\n"
               "       qxvjobcmd ticket --printer P [--devmode F] [--ticket IN.xml] [--per-page LIST] [--trace] [--values] "
               "[-o OUT.xml]\n"
               "       qxvjobcmd placeholder --printer P [--devmode F] PLACEHOLDER\n"
               "       qxvjobcmd caps --printer P [--trace] [-o OUT.xml]\n"
               "       qxvjobcmd hooks --printer P [--devmode F] --script FILE\n"
               "       qxvjobcmd docevent --printer P --ticket IN.xml --flags FLAGS [--devmode F] [--job-id N] "
               "[-o OUT.xml]\n");
  return 1;
}

// Keeps the trailing separator so that callers append a file name directly: "/opt/t/qxvjobcmd"
// gives "/opt/t/". When the path fails to load or fills the whole buffer, the result is empty and
// the file names become relative to the current directory.
std::u16string ToolFolder() {
  WCHAR self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::u16string path(self, n < MAX_PATH ? n : 0);
  size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
}

// A null file means the template file beside the tool. The caller closes what it gets with
// CloseDriverDataFile, after testing it for null.
DriverDataFile* OpenTemplates(const char* file) {
  std::u16string path = file ? Utf8ToUtf16(file) : ToolFolder() + u"QXVPJLMC.QDT";
  return OpenDriverDataFileW(path.c_str());
}

// Escapes quotes, backslashes and control characters, so a row stays on one output line: a line
// feed prints as \x0A. Bytes from 0x80 up pass through unchanged.
void PrintQuoted(const char* text) {
  std::putchar('"');
  for (const char* p = text; *p; ++p) {
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // would take the control-character branch.
    unsigned char c = (unsigned char)*p;
    if (c == '"' || c == '\\') std::printf("\\%c", c);
    else if (c < 0x20) std::printf("\\x%02X", c);
    else std::putchar(c);
  }
  std::putchar('"');
}

void PrintTable(const char* name, const JobCommandTable* table) {
  if (!table) return;
  std::printf("section %s\n", name);
  for (const JobCommandGroup& g : table->groups) {
    // An empty name ends the group array, just as an empty key ends a group's rows below.
    if (!g.name[0]) break;
    std::printf("group %s\n", g.name);
    // A group without rows still shows its name.
    if (!g.rows) continue;
    for (const JobCommandRow* r = g.rows; r->key[0]; ++r) {
      std::printf("  %s ", r->key);
      PrintQuoted(r->text ? r->text : "");
      std::putchar('\n');
    }
  }
}

// Reads the templates of the file (the shipped one when null) into t; false, said on standard
// error, when the file cannot be opened.
bool LoadTemplates(const char* path, JobCommandTemplates* t) {
  DriverDataFile* file = OpenTemplates(path);
  if (!file) {
    std::fprintf(stderr, "qxvjobcmd: cannot open the template file\n");
    return false;
  }
  // t is still used after the file is closed. Whoever calls LoadTemplates releases it with
  // FreeJobCommandTemplatesOf once this has returned true.
  LoadJobCommandTemplatesFrom(file, t);
  CloseDriverDataFile(file);
  return true;
}

int Templates(int argc, char** argv) {
  if (argc > 3) return Usage();
  JobCommandTemplates t;
  if (!LoadTemplates(argc == 3 ? argv[2] : nullptr, &t)) return 2;
  PrintTable("PJL_StartCommand", t.start);
  PrintTable("BeginPage", t.beginPage);
  std::printf("section PJL_Encryption\n  EncKeyID %ld\n  ModelID %ld\n", (long)t.encKeyId, (long)t.modelId);
  // Damage is listed as part of the output and does not change the exit status.
  for (const std::string& d : t.damage) std::printf("damaged: %s\n", d.c_str());
  FreeJobCommandTemplatesOf(&t);
  return 0;
}

// Shared between Expand, which fills it from --set, and SetValueFormatter, which reads it during
// the expansion. A name given twice keeps its last value.
std::map<std::string, std::string>& SetValues() {
  static std::map<std::string, std::string> values;
  return values;
}

// The placeholder grammar "%s{HEAD(NAME),LEN,ENC,CIPHER}": NAME answers its --set value, cut
// at LEN when LEN is given; a malformed placeholder is not understood.
int SetValueFormatter(PDEVOBJ, LPCSTR placeholder, LPSTR out, int size, int* length, BYTE* cipher, void*) {
  // Cleared before any check, so each early return leaves an empty value with length 0 and no
  // cipher.
  out[0] = 0;
  *length = 0;
  *cipher = 0;
  std::string text(placeholder);
  size_t close = text.find('}');
  size_t open = text.find('(');
  size_t end = open == std::string::npos ? std::string::npos : text.find(')', open);
  // The parentheses must close before the first brace does. The result 0 means "not understood",
  // as opposed to 1 with an empty value.
  if (close == std::string::npos || open == std::string::npos || end == std::string::npos || end > close) return 0;
  std::string name = text.substr(open + 1, end - open - 1);
  // The longest name accepted has 31 bytes.
  if (name.size() >= 32) return 0;
  // Looks for the three commas after the closing parenthesis. In "%s{H(Name),12,0,0}" c1 stands
  // before 12 and c2 behind it, so LEN is "12". Once one comma is missing, npos carries through to
  // c3.
  size_t c1 = text.find(',', end), c2 = c1 == std::string::npos ? c1 : text.find(',', c1 + 1);
  size_t c3 = c2 == std::string::npos ? c2 : text.find(',', c2 + 1);
  // All three commas must come before the brace, and LEN may have at most three characters. An
  // empty LEN is accepted and reads as 0, which means no cut.
  if (c3 == std::string::npos || c3 > close || c2 - c1 - 1 > 3) return 0;
  long len = std::atol(text.substr(c1 + 1, c2 - c1 - 1).c_str());
  auto it = SetValues().find(name);
  // A name without a --set value is well formed, so it answers 1 with an empty value.
  if (it == SetValues().end()) return 1;
  size_t n = it->second.size();
  // Two limits apply in turn: the buffer less its terminator, then LEN. "ABCDEF" with LEN 4 in a
  // large buffer gives n = 4 and "ABCD". Both count bytes.
  if (n > (size_t)size - 1) n = (size_t)size - 1;
  if (len > 0 && (size_t)len < n) n = (size_t)len;
  std::memcpy(out, it->second.data(), n);
  out[n] = 0;
  *length = (int)n;
  return 1;
}

// The ok flag separates a file that cannot be opened from an empty one, as both return an empty
// vector.
std::vector<char> ReadAll(const char* path, bool* ok) {
  std::vector<char> bytes;
  FILE* f = std::fopen(path, "rb");
  *ok = f != nullptr;
  if (!f) return bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

int Expand(int argc, char** argv) {
  const char *printer = nullptr, *devmodeFile = nullptr, *group = nullptr, *key = nullptr, *row = nullptr;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Every option here takes a value, so arguments are consumed in pairs and a lone last one is
    // an error.
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--printer") printer = v;
    else if (a == "--devmode") devmodeFile = v;
    else if (a == "--group") group = v;
    else if (a == "--key") key = v;
    else if (a == "--row") row = v;
    else if (a == "--set") {
      // Splits at the first equals sign: "A=b=c" sets A to "b=c", and "A=" sets it to an empty
      // value. "=x" has no name and is refused.
      const char* eq = std::strchr(v, '=');
      if (!eq || eq == v) return Usage();
      SetValues()[std::string(v, eq)] = eq + 1;
    } else {
      return Usage();
    }
  }
  // Either --row stands alone, or --group and --key are both given without it.
  if (row ? (group || key) : !(group && key)) return Usage();

  DEVOBJ devobj{};
  // A zeroed private device area of the size the driver expects. devobj only points at it, so the
  // vector has to outlive the expansion.
  std::vector<BYTE> pdev(OEMPDEV_SIZE, 0);
  devobj.dwSize = sizeof(devobj);
  devobj.pdevOEM = pdev.data();
  HANDLE handle = nullptr;
  // The printer is optional; without one, hPrinter stays null.
  if (printer) {
    std::u16string name = Utf8ToUtf16(printer);
    if (!OpenPrinterW(name.data(), &handle, nullptr)) {
      std::fprintf(stderr, "qxvjobcmd: cannot open printer %s\n", printer);
      return 2;
    }
    devobj.hPrinter = handle;
  }
  std::vector<BYTE> devmode;
  if (devmodeFile) {
    bool read = false;
    std::vector<char> bytes = ReadAll(devmodeFile, &read);
    if (!read) {
      std::fprintf(stderr, "qxvjobcmd: cannot read %s\n", devmodeFile);
      return 2;
    }
    // The file's bytes are used as they are, without the driver's conversion that OpenJob applies.
    // devobj points into this vector below, so it must not be resized afterwards.
    devmode.assign(bytes.begin(), bytes.end());
    DocDMode* doc = FindOEMDevPtrBounded(devmode.data(), devmode.size());
    if (!doc) {
      std::fprintf(stderr, "qxvjobcmd: %s holds no private device mode\n", devmodeFile);
      return 2;
    }
    devobj.pPublicDM = reinterpret_cast<PDEVMODEW>(devmode.data());
    devobj.pOEMDM = doc;
  }

  // The prefixes of a ticket written with the usual ones.
  SetNamespacePrefix(kNsMspsk, u"psk:");
  SetNamespacePrefix(kNsMspsf, u"psf:");
  SetNamespacePrefix(kNsW3xsi, u"xsi:");
  SetNamespacePrefix(kNsW3xs, u"xsd:");
  SetNamespacePrefix(kNsZvpsd, u"zvdm:");
  SetNamespacePrefix(kNsZvpse, u"zv:");
  // Replaces the placeholder formatter, so values come from --set and not from the private block.
  SetPlaceholderFormatter(SetValueFormatter);

  ComRef<IStream> stream;
  // TRUE makes the stream free its memory when the last reference goes.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()))) return 2;
  // Stays 2 until an expansion has actually run, so a template file that won't open or an unknown
  // group ends in failure.
  int result = 2;
  JobCommandTemplates t;
  if (row) {
    // A row given as text needs no template file, so t stays unloaded on this route.
    ExpandTemplateText(&devobj, 0, nullptr, row, stream.Get(), nullptr);
    result = 0;
  } else {
    if (LoadTemplates(nullptr, &t)) {
      // Only the start table is searched; a group that exists just in the BeginPage table is
      // reported as missing.
      const JobCommandGroup* g = FindJobCommandGroup(t.start, group);
      if (!g) {
        std::fprintf(stderr, "qxvjobcmd: no group %s\n", group);
      } else {
        ExpandJobCommand(&devobj, 0, nullptr, g->rows, key, stream.Get(), nullptr);
        result = 0;
      }
    }
  }
  if (result == 0) {
    std::string text;
    ReadStreamText(stream.Get(), (size_t)-1, &text);
    // An empty expansion is a valid outcome: it is announced on standard error and the exit status
    // remains 0.
    if (text.empty()) std::fprintf(stderr, "dropped\n");
    else std::printf("%s\n", text.c_str());
  }
  FreeJobCommandTemplatesOf(&t);
  if (handle) ClosePrinter(handle);
  return result;
}

// The shipped model beside the tool: feature record and colour-setting commands.
struct ToolModel {
  FeatureRecord* record = nullptr;
  ColorSettingGroup* colors = nullptr;
  // Frees both members, including when they are still null after a failed load. Pass a ToolModel
  // by pointer, as a copy would free the same memory twice.
  ~ToolModel() {
    FreeFeatureRecord(record);
    FreeColorSettingCommands(colors);
  }
};

bool LoadToolModel(ToolModel* model) {
  std::u16string path = ToolFolder() + u"QXVDDPRC.QDT";
  DriverDataFile* file = OpenDriverDataFileW(path.c_str());
  if (!file) return false;
  model->record = LoadFeatureRecord(file);
  model->colors = LoadColorSettingCommands(file);
  CloseDriverDataFile(file);
  // The feature record is required. Colour commands may be null and the load still counts as good.
  return model->record != nullptr;
}

int Check(int argc, char** argv) {
  if (argc > 3) return Usage();
  JobCommandTemplates t;
  if (!LoadTemplates(argc == 3 ? argv[2] : nullptr, &t)) return 2;
  ToolModel model;
  if (!LoadToolModel(&model)) {
    std::fprintf(stderr, "qxvjobcmd: cannot read the model QXVDDPRC.QDT\n");
    // t has to be freed by hand on this path, while model cleans up after itself.
    FreeJobCommandTemplatesOf(&t);
    return 2;
  }
  // Compares the start table alone with what the rules can ask for under this model.
  TemplateCheck check = CheckTemplatesAgainstRules(t.start, model.record, model.colors);
  for (const std::string& m : check.missing) std::printf("missing %s\n", m.c_str());
  for (const std::string& u : check.unknown) std::printf("unknown %s\n", u.c_str());
  std::printf("%zu keys missing, %zu groups unknown\n", check.missing.size(), check.unknown.size());
  FreeJobCommandTemplatesOf(&t);
  // Any difference gives exit status 2, so a script can use the command as a test.
  return check.missing.empty() && check.unknown.empty() ? 0 : 2;
}

// The printer's plug-in and the job's DEVMODE (the printer's default, or a file made one of this
// driver) with its private block.
struct JobSetup {
  // The plug-in has to stay loaded for as long as the printer handle from core->Printer() is in
  // use.
  std::unique_ptr<QxvDriverCore> core;
  std::vector<BYTE> devmode;
  // Points into devmode and is not owned. Resizing or reassigning devmode would leave it dangling.
  DocDMode* doc = nullptr;
};

// Opens the printer's driver, obtains a DEVMODE and then finds the private block in it. On false
// the reason has been printed and job may be partly filled, so callers just return 2.
bool OpenJob(const char* printer, const char* devmodeFile, JobSetup* job) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::u16string name = Utf8ToUtf16(printer);
  HRESULT hr = E_FAIL;
  job->core = QxvDriverCore::Open(name.c_str(), &hr);
  if (!job->core) {
    std::fprintf(stderr, "qxvjobcmd: cannot open printer %s (0x%08X)\n", printer, (unsigned)hr);
    return false;
  }
  if (devmodeFile) {
    bool ok = false;
    std::vector<char> bytes = ReadAll(devmodeFile, &ok);
    if (!ok) {
      std::fprintf(stderr, "qxvjobcmd: cannot read %s\n", devmodeFile);
      return false;
    }
    // Unlike Expand, which takes the file as it is, this lets the driver turn the file into a
    // DEVMODE of its own.
    hr = job->core->ConvertDevMode(bytes.data(), bytes.size(), &job->devmode);
  } else {
    hr = job->core->DefaultDevMode(&job->devmode);
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "qxvjobcmd: cannot make the DEVMODE (0x%08X)\n", (unsigned)hr);
    return false;
  }
  // Looked up last, once devmode has its final contents and address.
  job->doc = FindOEMDevPtrBounded(job->devmode.data(), job->devmode.size());
  if (!job->doc) {
    std::fprintf(stderr, "qxvjobcmd: the DEVMODE holds no private device mode\n");
    return false;
  }
  return true;
}

// The trace: one line per group visited, the keys its rule chose.
struct Trace {
  // Each element pairs a group with the keys chosen in it, in order of visit. A visit to G
  // followed by keys A and B prints as "G: A B", and a visit without keys as "G: -".
  std::vector<std::pair<std::string, std::vector<std::string>>> lines;
};
// Opens a new line for the group. TraceKey adds to the newest line, so the visit has to be
// reported before its keys.
void TraceVisit(LPCSTR group, void* user) { static_cast<Trace*>(user)->lines.push_back({group, {}}); }
void TraceKey(const JobCommandRow*, LPCSTR key, void*, void* user) {
  auto* trace = static_cast<Trace*>(user);
  // A key reported before any group has no line to join and is ignored.
  if (!trace->lines.empty()) trace->lines.back().second.push_back(key);
}

// The secret fields, whose plain values the tool never prints.
bool IsSecretName(const std::string& name) {
  // Names are compared exactly. A further secret field must be added to this list, or --values and
  // the placeholder command will print it.
  for (const char* secret : {"SecPassword", "RecipientPassword", "DepartmentPassword", "CSE_Password",
                             "ExpenseCodePassword"})
    if (name == secret) return true;
  return false;
}

// A negative length means that the formatter dropped the value. A secret is hidden if its
// placeholder asks for no cipher, and an empty secret prints as empty, which shows that it is
// unset.
std::string ShownValue(const PlaceholderParse& p, const char* value, int length) {
  if (length < 0) return "(dropped)";
  if (p.cipher == 0 && IsSecretName(p.name) && value[0]) return "(hidden)";
  return value;
}

// With --values: the values of the placeholders, added to the key being expanded.
Trace* g_valueTrace = nullptr;
int TracingFormatter(PDEVOBJ devobj, LPCSTR placeholder, LPSTR out, int size, int* length, BYTE* cipher,
                     void* context) {
  // The real formatter runs first, because the trace needs its output and length. Its result is
  // returned untouched, so tracing doesn't alter the ticket.
  int result = FormatUiPlaceholder(devobj, placeholder, out, size, length, cipher, context);
  PlaceholderParse p;
  // Values attach to the newest key, so there must be a traced group with at least one key. Null
  // g_valueTrace turns the recording off.
  if (g_valueTrace && !g_valueTrace->lines.empty() && !g_valueTrace->lines.back().second.empty() &&
      ParseUiPlaceholder(placeholder, &p) && p.hasPlaceholder) {
    // Extends the key's text in place: KEY becomes KEY[NAME="value"], with one bracket for each
    // placeholder.
    std::string& key = g_valueTrace->lines.back().second.back();
    key += "[" + p.name + "=\"" + ShownValue(p, out, *length) + "\"]";
  }
  return result;
}

// The list number that the tool writes and points the job at. Entries the user already has in that
// list for the printer are overwritten.
constexpr int kToolPerPageList = 10;

// Keeps empty fields, since the position gives a field its meaning: "1-3||2" gives "1-3", "" and
// "2". An empty line gives one empty field.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t bar = line.find('|', start);
    fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// Copies at most chars - 1 units and writes no terminator, so dest must be zeroed beforehand. With
// chars 33, up to 32 units are copied and the last one remains zero.
void CopyWide(WCHAR* dest, size_t chars, const std::string& utf8) {
  std::u16string wide = Utf8ToUtf16(utf8);
  size_t n = wide.size() < chars - 1 ? wide.size() : chars - 1;
  std::memcpy(dest, wide.data(), n * sizeof(WCHAR));
}

// Stores the entries of a list file as the user's per-page list of the printer, the way the
// per-page dialog stores one, and sets the job's private block to use it.
bool StorePerPageList(const char* file, HANDLE printer, DocDMode* doc) {
  bool ok = false;
  std::vector<char> bytes = ReadAll(file, &ok);
  if (!ok) {
    std::fprintf(stderr, "qxvjobcmd: cannot read %s\n", file);
    return false;
  }
  std::vector<PerPageEntry> entries;
  std::string text(bytes.begin(), bytes.end());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A last line without a line feed moves start to the end of the text, which ends the loop.
    start = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = SplitFields(line);
    // Makes f[0] to f[6] exist whatever the line holds. "1-3|2" leaves the last five empty, and
    // fields past the seventh are dropped.
    f.resize(7);
    PerPageEntry e;
    // The entry is stored as raw bytes, so everything in it is cleared, padding and reserved space
    // included. CopyWide also relies on these zeros as terminators.
    std::memset(&e, 0, sizeof e);
    CopyWide(e.szPageRange, 33, f[0]);
    e.nPrintType = (int32_t)std::atol(f[1].c_str());
    e.bEntrySet = (int32_t)std::atol(f[2].c_str());
    CopyWide(e.szEntryText, 301, f[3]);
    // An empty tray field stores 0x7FFF, whereas atol would have turned it into tray 0.
    e.nPaperSource = f[4].empty() ? 0x7FFF : (int32_t)std::atol(f[4].c_str());
    e.nInsertPageNumber = (int16_t)std::atol(f[5].c_str());
    // The media name goes into the reserved area as a fixed array of 128 characters, zero-filled
    // behind the name. nTabEntryPaperTray is set to 1 only when a name is given.
    if (!f[6].empty()) {
      e.nTabEntryPaperTray = 1;
      WCHAR name[128] = {};
      CopyWide(name, 128, f[6]);
      std::memcpy(e.reserved796, name, sizeof name);
    }
    entries.push_back(e);
  }
  WCHAR driver[261] = {}, name[261] = {};
  // The registry key is built from the names the handle reports, so it does not depend on how the
  // user spelled the printer on the command line.
  if (!GetPrinterDriverName(printer, driver, 261) || !GetPrinterNameOfHandle(printer, name, 261)) return false;
  // Reads the vendor name from the generator's state, which is why Ticket calls RenderAttach
  // before this function.
  HKEY key = OpenInterSheetListKey(Render().vendorName, driver, name, kToolPerPageList);
  if (!key) {
    std::fprintf(stderr, "qxvjobcmd: cannot store the per-page list\n");
    return false;
  }
  DWORD count = (DWORD)entries.size();
  RegSetValueExW(key, INTER_SHEET_COUNT_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
  // Runs one step past the last entry. Values are numbered from 1, so two entries write
  // ISPageListData1 and ISPageListData2, and the extra step deletes ISPageListData3 if an earlier,
  // longer list left it there.
  for (size_t i = 0; i <= entries.size(); ++i) {
    std::u16string value = u"ISPageListData" + Utf8ToUtf16(std::to_string(i + 1));
    if (i == entries.size()) RegDeleteValueW(key, value.c_str());
    else RegSetValueExW(key, value.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(&entries[i]), sizeof(PerPageEntry));
  }
  RegCloseKey(key);
  // Changed only after the list is stored, so a failure above leaves the job's block as it was.
  // The change is made in memory, not in the DEVMODE file.
  doc->CoverMFP_nPerPageList = kToolPerPageList;
  doc->CoverMFP_bUsePerPageSet = 1;
  return true;
}

int Ticket(int argc, char** argv) {
  const char *printer = nullptr, *devmodeFile = nullptr, *ticketFile = nullptr, *outFile = nullptr,
             *perPageFile = nullptr;
  bool trace = false, values = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // These two take no value, so they are handled before the check for a following argument.
    if (a == "--trace" || a == "--values") {
      (a == "--trace" ? trace : values) = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--printer") printer = v;
    else if (a == "--devmode") devmodeFile = v;
    else if (a == "--ticket") ticketFile = v;
    else if (a == "--per-page") perPageFile = v;
    else if (a == "-o") outFile = v;
    else return Usage();
  }
  if (!printer) return Usage();
  JobSetup job;
  if (!OpenJob(printer, devmodeFile, &job)) return 2;
  HRESULT hr = S_OK;
  std::vector<BYTE>& devmode = job.devmode;
  DocDMode* doc = job.doc;
  ComRef<IXMLDOMDocument2> ticket;
  if (ticketFile) {
    bool ok = false;
    std::vector<char> xml = ReadAll(ticketFile, &ok);
    std::string reason;
    // A ticket file takes the place of the conversion from the DEVMODE, but the DEVMODE is still
    // needed: the generator reads its private block through devobj.
    if (!ok || FAILED(QxvDriverCore::LoadTicket(xml, ticket.Out(), &reason))) {
      std::fprintf(stderr, "qxvjobcmd: %s is refused: %s\n", ticketFile, ok ? reason.c_str() : "cannot read it");
      return 2;
    }
  } else if (FAILED(hr = job.core->DevModeToTicket(devmode, ticket.Out()))) {
    std::fprintf(stderr, "qxvjobcmd: DEVMODE to ticket failed (0x%08X)\n", (unsigned)hr);
    return 2;
  }

  // The generator's state from the files beside the tool.
  RenderAttach(GetModuleHandleW(nullptr));
  // The ticket already exists at this point, so the list reaches the generator through the private
  // block and not through the conversion. A failure has to detach the state again before
  // returning.
  if (perPageFile && !StorePerPageList(perPageFile, job.core->Printer(), doc)) {
    RenderDetach();
    return 2;
  }
  Trace traced;
  // --values needs the recorders as well, because TracingFormatter hangs each value on the key
  // that TraceKey recorded last.
  if (trace || values) {
    SetGroupVisitRecorder(TraceVisit, &traced);
    SetExpandRecorder(TraceKey, &traced);
  }
  if (values) {
    g_valueTrace = &traced;
    SetPlaceholderFormatter(TracingFormatter);
  }
  std::vector<BYTE> pdev(OEMPDEV_SIZE, 0);
  DEVOBJ devobj{};
  devobj.dwSize = sizeof(devobj);
  devobj.pdevOEM = pdev.data();
  devobj.hPrinter = job.core->Printer();
  devobj.pPublicDM = reinterpret_cast<PDEVMODEW>(devmode.data());
  devobj.pOEMDM = doc;
  // Keeps white space in the document as it stands when text is written and the ticket is saved.
  ticket->put_preserveWhiteSpace(VARIANT_TRUE);
  // The order matters: existing entries go first, then the generator writes its own. The other way
  // round, the new entries would be deleted.
  DeletePrintTicketEntries(ticket.Get());
  OutputPJLStartCommand(&devobj, 0, ticket.Get());
  // Read directly after the generator call, because the list describes only the most recent one.
  bool complete = ReportJobCommandFailures();
  // The recorders hold a pointer to the local variable traced, so they are taken out before it
  // goes out of scope.
  SetGroupVisitRecorder(nullptr, nullptr);
  SetExpandRecorder(nullptr, nullptr);
  g_valueTrace = nullptr;
  RenderDetach();
  // The trace goes to standard error and leaves standard output to the ticket.
  for (const auto& line : traced.lines) {
    std::string keys;
    for (const std::string& k : line.second) keys += " " + k;
    std::fprintf(stderr, "%s:%s\n", line.first.c_str(), keys.empty() ? " -" : keys.c_str());
  }

  std::vector<char> xml;
  if (FAILED(hr = QxvDriverCore::SaveDocument(ticket.Get(), &xml))) {
    std::fprintf(stderr, "qxvjobcmd: cannot write the ticket (0x%08X)\n", (unsigned)hr);
    return 2;
  }
  if (outFile) {
    FILE* f = std::fopen(outFile, "wb");
    if (!f || std::fwrite(xml.data(), 1, xml.size(), f) != xml.size()) {
      if (f) std::fclose(f);
      std::fprintf(stderr, "qxvjobcmd: cannot write %s\n", outFile);
      return 2;
    }
    std::fclose(f);
  } else {
    std::fwrite(xml.data(), 1, xml.size(), stdout);
    // The closing line feed is for the terminal only; a file receives exactly the saved bytes.
    if (xml.empty() || xml.back() != '\n') std::putchar('\n');
  }
  return complete ? 0 : 2;
}

// One placeholder through the dispatch over the job's private block.
int Placeholder(int argc, char** argv) {
  const char *printer = nullptr, *devmodeFile = nullptr, *text = nullptr;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // The first argument that does not begin with "--" is the placeholder. A second one, or an
    // option without its value, ends in Usage.
    if (a == "--printer" && i + 1 < argc) printer = argv[++i];
    else if (a == "--devmode" && i + 1 < argc) devmodeFile = argv[++i];
    else if (!text && a.compare(0, 2, "--") != 0) text = argv[i];
    else return Usage();
  }
  if (!printer || !text) return Usage();
  JobSetup job;
  if (!OpenJob(printer, devmodeFile, &job)) return 2;
  RenderAttach(GetModuleHandleW(nullptr));
  // Set by hand here because no ticket is loaded whose prefixes could be used.
  SetNamespacePrefix(kNsZvpsd, u"zvdm:");
  std::vector<BYTE> pdev(OEMPDEV_SIZE, 0);
  DEVOBJ devobj{};
  devobj.dwSize = sizeof(devobj);
  devobj.pdevOEM = pdev.data();
  devobj.hPrinter = job.core->Printer();
  devobj.pPublicDM = reinterpret_cast<PDEVMODEW>(job.devmode.data());
  devobj.pOEMDM = job.doc;
  std::vector<char> out(JOBCMD_VALUE_BYTES, 0);
  int length = 0;
  BYTE cipher = 0;
  int result = FormatUiPlaceholder(&devobj, text, out.data(), (int)out.size(), &length, &cipher, nullptr);
  // The buffer is printed as a C string, so its last byte is forced to zero whatever the formatter
  // wrote.
  out.back() = 0;
  PlaceholderParse p;
  // Parsed a second time for the name and cipher that ShownValue needs to decide whether the value
  // must be hidden.
  ParseUiPlaceholder(text, &p);
  std::printf("value \"%s\"\n", ShownValue(p, out.data(), length).c_str());
  // The formatter's own result appears only in this line; the exit status is 0 even when the
  // placeholder was not understood.
  std::printf("result %d\n", result);
  const FeatureRecord* record = Render().record;
  // Key details are shown only if the formatter reported a cipher and the model's encryption mode
  // is 1 or 2. The record can be null, so it is tested before use.
  if (cipher != 0 && record && (record->MachineEncryption == 1 || record->MachineEncryption == 2)) {
    int keyId = 0, modelId = 0;
    DevOption devOption;
    std::memset(&devOption, 0, sizeof devOption);
    // Both reads fill devOption, which the selection below uses to choose the key id and model id.
    // The structure is cleared first so that fields they leave alone are zero.
    ReadDevOptionPrinterData(&devOption, devobj.hPrinter);
    ReadOptionIdList(&devobj, &devOption);
    if (record->MachineEncryption == 1) SelectCipherVariantMode1(&devOption, Render().deviceOptions, &keyId, &modelId);
    else SelectCipherVariantMode2(&devOption, Render().deviceOptions, &keyId, &modelId);
    std::printf("cipher %s key id %d model id %d\n", record->MachineEncryption == 1 ? "AES" : "DES", keyId, modelId);
  }
  SetPlaceholderFormatter(nullptr);
  RenderDetach();
  return 0;
}

// Saves the document to memory before opening the output, so a failed save does not truncate an
// existing file. The document stays the caller's.
bool WriteOutput(IXMLDOMDocument2* document, const char* outFile) {
  std::vector<char> xml;
  HRESULT hr = QxvDriverCore::SaveDocument(document, &xml);
  if (FAILED(hr)) {
    std::fprintf(stderr, "qxvjobcmd: cannot write the ticket (0x%08X)\n", (unsigned)hr);
    return false;
  }
  if (!outFile) {
    std::fwrite(xml.data(), 1, xml.size(), stdout);
    if (xml.empty() || xml.back() != '\n') std::putchar('\n');
    return true;
  }
  FILE* f = std::fopen(outFile, "wb");
  // fwrite runs only if the file opened. On failure the handle, if there is one, is closed before
  // the message.
  if (!f || std::fwrite(xml.data(), 1, xml.size(), f) != xml.size()) {
    if (f) std::fclose(f);
    std::fprintf(stderr, "qxvjobcmd: cannot write %s\n", outFile);
    return false;
  }
  std::fclose(f);
  return true;
}

// Writes to standard error so that the capabilities on standard output remain plain XML.
void TraceEntry(LPCSTR group, LPCSTR entry, LONG copies, void*) {
  std::fprintf(stderr, "%s %s: %ld\n", group, entry, (long)copies);
}

// The printer's PrintCapabilities through its plug-in, with the private entries written by the
// generator beside the tool (the provider's own run without them is replaced).
int Caps(int argc, char** argv) {
  const char *printer = nullptr, *outFile = nullptr;
  bool trace = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--trace") {
      trace = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--printer") printer = v;
    else if (a == "-o") outFile = v;
    else return Usage();
  }
  if (!printer) return Usage();
  JobSetup job;
  if (!OpenJob(printer, nullptr, &job)) return 2;
  ComRef<IXMLDOMDocument2> caps;
  HRESULT hr = job.core->Capabilities(nullptr, caps.Out());
  // Success without a document is treated as failure too, since caps is dereferenced below.
  if (FAILED(hr) || !caps) {
    std::fprintf(stderr, "qxvjobcmd: no capabilities (0x%08X)\n", (unsigned)hr);
    return 2;
  }
  RenderAttach(GetModuleHandleW(nullptr));
  caps->put_preserveWhiteSpace(VARIANT_TRUE);
  // Entries already present are removed first, so the generator's run does not add a second set.
  DeleteCapabilitiesEntries(caps.Get());
  if (trace) SetCapabilityEntryRecorder(TraceEntry, nullptr);
  hr = OutputPCStartCommand(caps.Get(), job.core->Printer());
  // Removed on success and failure alike, before the status is examined.
  SetCapabilityEntryRecorder(nullptr, nullptr);
  RenderDetach();
  if (FAILED(hr)) {
    std::fprintf(stderr, "qxvjobcmd: the capability entries failed (0x%08X)\n", (unsigned)hr);
    return 2;
  }
  return WriteOutput(caps.Get(), outFile) ? 0 : 2;
}

// Empties the record after printing, so the output under each script line shows just the calls
// that line caused.
void PrintCoreCalls() {
  for (const std::string& call : RecordedCoreCalls()) std::printf("core %s\n", call.c_str());
  RecordedCoreCalls().clear();
}

// The text of a quoted script argument, "\n" read as a line feed.
std::u16string ScriptText(const std::string& rest) {
  // Takes the text between the first and the last quote, so quotes inside it survive. Without a
  // pair of quotes the whole argument is the text.
  size_t open = rest.find('"'), close = rest.rfind('"');
  std::string body = open != std::string::npos && close > open ? rest.substr(open + 1, close - open - 1) : rest;
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    // Only backslash plus n is converted; any other backslash is copied as it is, together with
    // the character behind it.
    if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += body[i];
    }
  }
  return Utf8ToUtf16(out);
}

// Two digits make one byte: "1B5a" gives 0x1B and 0x5A. An odd length or a pair such as "G0" is
// refused, and an empty string succeeds with no bytes. On false, bytes may already hold the pairs
// before the bad one.
bool HexBytes(const std::string& hex, std::vector<BYTE>* bytes) {
  if (hex.size() % 2) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    std::string pair = hex.substr(i, 2);
    unsigned long v = std::strtoul(pair.c_str(), &end, 16);
    if (!end || *end) return false;
    bytes->push_back((BYTE)v);
  }
  return true;
}

// The drawing hooks over a recording core, driven by a script of document events.
int Hooks(int argc, char** argv) {
  const char *printer = nullptr, *devmodeFile = nullptr, *scriptFile = nullptr;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--printer") printer = v;
    else if (a == "--devmode") devmodeFile = v;
    else if (a == "--script") scriptFile = v;
    else return Usage();
  }
  if (!printer || !scriptFile) return Usage();
  bool ok = false;
  std::vector<char> script = ReadAll(scriptFile, &ok);
  if (!ok) {
    std::fprintf(stderr, "qxvjobcmd: cannot read %s\n", scriptFile);
    return 2;
  }
  JobSetup job;
  if (!OpenJob(printer, devmodeFile, &job)) return 2;
  RenderAttach(GetModuleHandleW(nullptr));
  std::vector<BYTE> pdevBytes(OEMPDEV_SIZE, 0);
  auto* pdev = reinterpret_cast<OemPdev*>(pdevBytes.data());
  // Enables the hooks over a table that records calls, so the script shows what they would ask of
  // the core.
  EnableRenderingState(pdev, RecordingCoreTable());
  // Drops anything recorded while enabling, so the first script line starts with an empty record.
  RecordedCoreCalls().clear();
  DEVOBJ devobj{};
  devobj.dwSize = sizeof(devobj);
  devobj.pdevOEM = pdev;
  devobj.hPrinter = job.core->Printer();
  devobj.pPublicDM = reinterpret_cast<PDEVMODEW>(job.devmode.data());
  devobj.pOEMDM = job.doc;
  SURFOBJ surface{};
  // The hooks receive only the surface and reach the job through this pointer, so devobj must
  // outlive the loop.
  surface.dhpdev = &devobj;
  int status = 0;
  std::string text(script.begin(), script.end());
  size_t start = 0;
  while (start < text.size() && status == 0) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find(' ');
    // Without a space, npos makes the first substr take the whole line as the command, and rest is
    // empty.
    std::string command = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "startdoc") {
      std::u16string name = ScriptText(rest);
      // A bare "startdoc" passes a null document name, which is different from an empty quoted
      // one.
      OEMStartDoc(&surface, rest.empty() ? nullptr : name.data(), 1);
    } else if (command == "page") {
      // One "page" line stands for a complete page: it is started and sent, with nothing drawn
      // unless a separate "textout" line does so.
      OEMStartPage(&surface);
      OEMSendPage(&surface);
    } else if (command == "textout") {
      // Everything but the surface is null or zero, so the line exercises only what the hook does
      // for any text at all.
      OEMTextOut(&surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    } else if (command == "escape") {
      // The arguments are CODE, then optional input bytes in hexadecimal or "-" for none, then an
      // optional output size. For example, "escape 0x10 1B5A 4" sends two bytes and offers a
      // buffer of four.
      std::vector<std::string> words;
      for (size_t p = 0; p < rest.size();) {
        size_t q = rest.find(' ', p);
        // Equal positions mean two spaces in a row, which add no empty word.
        if (q != p) words.push_back(rest.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos) break;
        p = q + 1;
      }
      char* endp = nullptr;
      // Base 0 accepts the code in decimal or with a 0x prefix.
      unsigned long code = words.empty() ? 0 : std::strtoul(words[0].c_str(), &endp, 0);
      std::vector<BYTE> in;
      unsigned long outSize = 0;
      if (words.empty() || !endp || *endp || (words.size() > 1 && words[1] != "-" && !HexBytes(words[1], &in))) {
        std::fprintf(stderr, "qxvjobcmd: bad escape line: %s\n", line.c_str());
        status = 1;
        break;
      }
      if (words.size() > 2) outSize = std::strtoul(words[2].c_str(), nullptr, 10);
      std::vector<BYTE> out(outSize ? outSize : 1, 0);
      // An empty input or an output size of 0 is passed as a null pointer with a zero length.
      ULONG answer = OEMEscape(&surface, (ULONG)code, (ULONG)in.size(), in.empty() ? nullptr : in.data(),
                               (ULONG)outSize, outSize ? out.data() : nullptr);
      std::printf("escape %lu: %lu\n", code, (unsigned long)answer);
    } else if (command == "enddoc") {
      OEMEndDoc(&surface, 0);
      // Printed here and not by the shared call below, so that the core calls come before the page
      // totals.
      PrintCoreCalls();
      std::printf("last pages %ld sheets %ld faces %ld name \"%s\"\n", (long)pdev->lastDocumentPages,
                  (long)pdev->sheetCount, (long)pdev->faceCount, Utf16ToUtf8(pdev->documentName).c_str());
      continue;
    } else {
      std::fprintf(stderr, "qxvjobcmd: unknown script line: %s\n", line.c_str());
      status = 1;
      break;
    }
    PrintCoreCalls();
  }
  RenderDetach();
  return status;
}

// The document-event rewrite of a ticket, as the UI plug-in calls it at the start of a document.
int DocEvent(int argc, char** argv) {
  const char *printer = nullptr, *devmodeFile = nullptr, *ticketFile = nullptr, *outFile = nullptr;
  const char *flagsText = nullptr, *jobIdText = nullptr;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--printer") printer = v;
    else if (a == "--devmode") devmodeFile = v;
    else if (a == "--ticket") ticketFile = v;
    else if (a == "--flags") flagsText = v;
    else if (a == "--job-id") jobIdText = v;
    else if (a == "-o") outFile = v;
    else return Usage();
  }
  if (!printer || !ticketFile || !flagsText) return Usage();
  char* end = nullptr;
  // Base 0 accepts 0x notation. The range test matters where unsigned long has 64 bits, because
  // the value is later cut to a DWORD.
  unsigned long flags = std::strtoul(flagsText, &end, 0);
  if (!end || *end || flags > 0xFFFFFFFFul) return Usage();
  long jobId = 0;
  if (jobIdText) {
    jobId = std::strtol(jobIdText, &end, 10);
    // A job id must be positive and fit the LONG it is stored in. Leaving the option out gives 0,
    // which can therefore not be requested explicitly.
    if (!end || *end || jobId <= 0 || jobId > 0x7FFFFFFFl) return Usage();
  }
  JobSetup job;
  if (!OpenJob(printer, devmodeFile, &job)) return 2;
  bool ok = false;
  std::vector<char> xml = ReadAll(ticketFile, &ok);
  std::string reason;
  ComRef<IXMLDOMDocument2> ticket;
  if (!ok || FAILED(QxvDriverCore::LoadTicket(xml, ticket.Out(), &reason))) {
    std::fprintf(stderr, "qxvjobcmd: %s is refused: %s\n", ticketFile, ok ? reason.c_str() : "cannot read it");
    return 2;
  }
  RenderAttach(GetModuleHandleW(nullptr));
  std::vector<BYTE> pdev(OEMPDEV_SIZE, 0);
  // The rewrite takes no job id argument, so the id is handed over in the private device area.
  reinterpret_cast<OemPdev*>(pdev.data())->jobId = (LONG)jobId;
  DEVOBJ devobj{};
  devobj.dwSize = sizeof(devobj);
  devobj.pdevOEM = pdev.data();
  devobj.hPrinter = job.core->Printer();
  devobj.pPublicDM = reinterpret_cast<PDEVMODEW>(job.devmode.data());
  devobj.pOEMDM = job.doc;
  ticket->put_preserveWhiteSpace(VARIANT_TRUE);
  OutputPJLWPFDocEvent(ticket.Get(), &devobj, (DWORD)flags);
  // Collected before detaching and directly after the rewrite, whose failures it lists.
  bool complete = ReportJobCommandFailures();
  RenderDetach();
  // WriteOutput stands first so that the ticket is written even when something was left out; the
  // incomplete result then still gives exit status 2.
  return WriteOutput(ticket.Get(), outFile) && complete ? 0 : 2;
}

}  // namespace


// Hands the full argument list to the command, which parses from argv[2] on and returns the exit
// status. A missing or unknown command ends in Usage.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "templates") return Templates(argc, argv);
  if (command == "expand") return Expand(argc, argv);
  if (command == "check") return Check(argc, argv);
  if (command == "ticket") return Ticket(argc, argv);
  if (command == "placeholder") return Placeholder(argc, argv);
  if (command == "docevent") return DocEvent(argc, argv);
  if (command == "caps") return Caps(argc, argv);
  if (command == "hooks") return Hooks(argc, argv);
  return Usage();
}
