// qxvmodel: loads a device data file into the feature record, as the driver does at start-up,
// and prints what it holds: switches, ranges, model information, option lists, trays, papers,
// device options and weight units.
//
//   qxvmodel [FILE.QDT] [--section NAME] [--display [TABLE]]
//
// Without a file the model data file beside the program (QXVDDPRC.QDT) is read. With
// --section only the list or range read from that section is printed. With --display the
// tables the user-interface library builds at attach are printed instead: the display-string
// tables, the option display tables with their names, the watermark lists, the range limits
// and the single values (or just the table named).
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "deviceoptions.h"
#include "displaytables.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "featureswitches.h"
#include "inputtrays.h"
#include "mediatypes.h"
#include "sectionreaders.h"

namespace {

// Null gives an empty string, so optional names can be passed straight to printf.
std::string Utf8(const WCHAR* text) { return text ? Utf16ToUtf8(text) : std::string(); }

// A wide text at any address inside a row (rows lay texts out at odd offsets), read by bytes.
std::string Utf8At(const BYTE* bytes, size_t maxChars) {
  // Stops at a zero character or after maxChars, so a text that fills its whole field needs no
  // terminator.
  std::u16string text;
  for (size_t i = 0; i < maxChars; ++i) {
    WCHAR c;
    std::memcpy(&c, bytes + 2 * i, sizeof c);
    if (!c) break;
    text += c;
  }
  return Utf16ToUtf8(text);
}

// Cuts the program's own path at its last slash: "/opt/qxv/qxvmodel" gives "/opt/qxv". If the link
// cannot be read, the current folder "." is used.
std::string ProgramFolder() {
  char path[PATH_MAX] = {};
  // readlink adds no terminator, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

void PrintSwitches(const FeatureRecord* record) {
  std::printf("[switches]\n");
  DWORD count = 0;
  const SwitchRow* rows = FeatureSwitchTable(&count);
  for (DWORD i = 0; i < count; ++i)
    std::printf("%-30s %-28s %ld\n", rows[i].member, rows[i].key,
                static_cast<long>(GetSwitchField(record, rows[i])));
  // TwoColor is read straight from the record and not through a switch row, so it is printed after
  // the loop with a fixed label in the key column.
  std::printf("%-30s %-28s %ld\n", "TwoColor", "(SelectColor list)", static_cast<long>(record->TwoColor));
}

// The offset counts bytes from the start of the record. Nothing checks T against what is stored
// there, so the caller must pick it from the row's reader kind.
template <class T>
const T& MemberAt(const FeatureRecord* record, DWORD offset) {
  return *reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(record) + offset);
}

// Returns true when the row's kind is a range or single number and has been printed. False tells
// main to try the row as a list, so a new numeric kind needs a case here.
bool PrintRange(const FeatureRecord* record, const SectionReaderRow& row) {
  switch (row.kind) {
    // Kinds are grouped by the struct their member is read as. The two 16-bit groups use different
    // structs and formats, signed here and unsigned below, so a kind put in the wrong group would
    // print wrong limits.
    case ReaderKind::Range16MaxMin:
    case ReaderKind::NmeStartNumber: {
      const auto& r = MemberAt<RangeMaxMin16>(record, row.member);
      std::printf("%-30s max %d min %d\n", row.section, r.maximum, r.minimum);
      return true;
    }
    case ReaderKind::Range16MinMax:
    case ReaderKind::Pair16MinMax: {
      const auto& r = MemberAt<RangeMinMax16>(record, row.member);
      std::printf("%-30s min %u max %u\n", row.section, r.minimum, r.maximum);
      return true;
    }
    case ReaderKind::Range32:
    case ReaderKind::Range32NotNegative:
    case ReaderKind::Range32Zoom: {
      const auto& r = MemberAt<RangePair>(record, row.member);
      std::printf("%-30s max %ld min %ld\n", row.section, static_cast<long>(r.maximum),
                  static_cast<long>(r.minimum));
      return true;
    }
    // These kinds hold one LONG and not a pair, so one number is printed.
    case ReaderKind::Range32MaxOnly:
    case ReaderKind::Country:
      std::printf("%-30s %ld\n", row.section, static_cast<long>(MemberAt<LONG>(record, row.member)));
      return true;
    default: return false;
  }
}

// Tells two empty cases apart: a row without a list member prints nothing, while a list member
// that is null prints "absent".
void PrintList(FeatureRecord* record, const SectionReaderRow& row) {
  void** member = SectionReaderListMember(record, row);
  if (!member) return;
  const RowShapeLayout& layout = GetRowShapeLayout(row.shape);
  if (!*member) {
    std::printf("[list %s] absent\n", row.section);
    return;
  }
  std::printf("[list %s] rows of %lu bytes\n", row.section, static_cast<unsigned long>(layout.rowSize));
  // No row count is kept; the row with an empty key ends the list.
  for (DWORD i = 0;; ++i) {
    // Row shapes differ in size, so rows are stepped by the layout's rowSize. Each is viewed
    // through OptionEntry for its key, value and icon, and anything further is reached by the
    // layout's offsets.
    const OptionEntry* head = OptionListRow(*member, layout.rowSize, i);
    if (!head->key[0]) break;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(head);
    // A shape with zero nameChars has no name field, and its offset is then not used.
    std::string name = layout.nameChars
                           ? Utf8At(bytes + layout.nameOffset, layout.nameChars)
                           : std::string();
    std::string text =
        layout.textBytes ? std::string(reinterpret_cast<const char*>(bytes + layout.textOffset))
                         : std::string();
    std::printf("  %-32s %6ld%s  \"%s\"%s%s\n", head->key, static_cast<long>(head->value),
                head->iconId ? "" : " (no icon)", name.c_str(), text.empty() ? "" : "  text=",
                text.c_str());
  }
}

void PrintModel(const FeatureRecord* r) {
  std::printf("[model]\n");
  std::printf("print rate %ld ppm, %ld in unit %u; printable width %ld; staple %ld; colour %ld\n",
              static_cast<long>(r->PrintRatePPM), static_cast<long>(r->PrintRate), r->PrintRateUnit,
              static_cast<long>(r->PrintableWidth), static_cast<long>(r->DevStaple),
              static_cast<long>(r->ColorDevice));
  std::printf("PDL %d.%d; machine encryption %u; colour kind %u; MFP figures %ld\n",
              r->PdlVersionMajor, r->PdlVersionMinor, r->MachineEncryption, r->ColorKind,
              static_cast<long>(r->MfpFigure));
  std::printf("custom paper: width %ld..%ld, length %ld..%ld, margins %ld %ld %ld %ld\n",
              static_cast<long>(r->UserPaperMinWidth), static_cast<long>(r->UserPaperMaxWidth),
              static_cast<long>(r->UserPaperMinLength), static_cast<long>(r->UserPaperMaxLength),
              static_cast<long>(r->UserPaperMarginLeft), static_cast<long>(r->UserPaperMarginTop),
              static_cast<long>(r->UserPaperMarginRight), static_cast<long>(r->UserPaperMarginBottom));
  // A null machine list prints nothing, and an empty name ends it. The items of a machine follow
  // the same rule with their key.
  for (const MachineInfoEntry* m = r->Machines; m && m->name[0]; ++m) {
    std::printf("machine %s\n", m->name);
    for (const MachineInfoItem* item = m->items; item && item->key[0]; ++item)
      std::printf("  %s = %s\n", item->key, item->value);
  }
}

void PrintTrays() {
  std::printf("[trays]\n");
  // A zero paperSource marks the end of the tray table.
  for (const InputTrayRow* row = InputTrayTable(); row->paperSource; ++row) {
    std::printf("  %-14s source %5u tray %2d \"%s\"", row->trayKey, row->paperSource,
                row->trayNumber, row->text);
    // Empty columns are skipped and do not end the loop, so a key in a later column is still
    // printed.
    for (int c = 0; c < TRAY_LIST_COLUMNS; ++c)
      if (row->listKeys[c][0]) std::printf(" %s", row->listKeys[c]);
    std::printf("\n");
  }
}

void PrintPapers(const FeatureRecord* r) {
  std::printf("[papers]\n");
  // The half-size key is printed only when halfSizeValid is set; otherwise both trailing strings
  // are empty.
  for (const PaperSizeRow* p = r->PaperSizeList; p && p->head.key[0]; ++p)
    std::printf("  %-16s id %4ld %5ld x %-5ld margins %ld,%ld,%ld,%ld command %s/%s%s%s\n",
                p->head.key, static_cast<long>(p->head.value), static_cast<long>(p->width),
                static_cast<long>(p->length), static_cast<long>(p->marginLeft),
                static_cast<long>(p->marginTop), static_cast<long>(p->marginRight),
                static_cast<long>(p->marginBottom), p->commandName, p->commandName2,
                p->halfSizeValid ? " half " : "", p->halfSizeValid ? p->halfSizeKey : "");
}

void PrintDeviceOptions(DriverDataFile* file, const FeatureRecord* record) {
  // Zeroed first, then handed to the loader along with the record; the count and default values
  // printed below come from here.
  DevOption defaults{};
  DeviceOptionTable* table = LoadDeviceOptionTable(file, record, &defaults);
  std::printf("[device options] %ld with defaults\n", static_cast<long>(defaults.nDeviceOptionCount));
  for (DWORD i = 0; table && table[i].key[0]; ++i) {
    // Default values are indexed only below DEVICE_OPTION_SLOTS; a row at or past that index shows
    // -1 and reads no slot.
    LONG def = i < DEVICE_OPTION_SLOTS ? defaults.nDeviceOptionValue[i] : -1;
    std::printf("  %-24s \"%s\" default %ld\n", table[i].key, Utf8(table[i].name).c_str(),
                static_cast<long>(def));
    for (const OptionRowS144* v = table[i].values; v && v->head.key[0]; ++v)
      std::printf("    %2ld %-28s \"%s\"\n", static_cast<long>(v->head.value), v->head.key,
                  Utf8(v->name).c_str());
  }
  FreeDeviceOptionTable(table);
}

void PrintWeightUnits(DriverDataFile* file, FeatureRecord* record) {
  // Both loads run before the loop prints the unit table. The second also takes the record's media
  // weight list, so the record must still be alive here.
  LoadWeightUnitNames(file, "MediaType_WeightUnit");
  LoadMediaWeightUnitNames(file, "MediaWeight_by_Unit", record->MediaWeightList);
  std::printf("[weight units]\n");
  for (int i = 0; i < WEIGHT_UNIT_COUNT; ++i)
    std::printf("  %2d %-26s \"%s\"\n", i, WeightUnitTable()[i].unitKey,
                Utf8(WeightUnitTable()[i].displayText).c_str());
}

}  // namespace

// Exits with 2 for bad arguments, 1 when a file, record, section or table cannot be had, and 0
// otherwise. If several file names are given, the last one is used.
int main(int argc, char** argv) {
  std::string path, only, table;
  bool display = false;
  for (int i = 1; i < argc; ++i) {
    // A final --section without a value fails this test and falls through to the usage message
    // below.
    if (std::strcmp(argv[i], "--section") == 0 && i + 1 < argc) only = argv[++i];
    else if (std::strcmp(argv[i], "--display") == 0) {
      display = true;
      // The next argument is taken as a table name only if it has no leading dash and no dot.
      // "--display Property_1" picks a table, while "--display MODEL.QDT" prints all tables of
      // that file.
      if (i + 1 < argc && argv[i + 1][0] != '-' && !std::strchr(argv[i + 1], '.')) table = argv[++i];
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: qxvmodel [FILE.QDT] [--section NAME] [--display [TABLE]]\n");
      return 2;
    } else path = argv[i];
  }
  if (path.empty()) path = ProgramFolder() + "/QXVDDPRC.QDT";
  std::u16string wide = Utf8ToUtf16(path);
  DriverDataFile* file = OpenDriverDataFileW(wide.c_str());
  if (!file) {
    std::fprintf(stderr, "qxvmodel: cannot open %s\n", path.c_str());
    return 1;
  }
  // Display mode returns from inside this block, so a --section given with it has no effect.
  if (display) {
    // No name must be passed as null: an empty string would be compared with the table names
    // instead of selecting all of them.
    const bool found = PrintDisplayTables(file, table.empty() ? nullptr : table.c_str());
    CloseDriverDataFile(file);
    // Without a table name, a false result means the feature record failed, which has already been
    // reported.
    if (!found && !table.empty()) std::fprintf(stderr, "qxvmodel: no table %s\n", table.c_str());
    return found ? 0 : 1;
  }
  FeatureRecord* record = LoadFeatureRecord(file);
  if (!record) {
    std::fprintf(stderr, "qxvmodel: no memory for the feature record\n");
    CloseDriverDataFile(file);
    return 1;
  }
  DWORD count = 0;
  const SectionReaderRow* readers = SectionReaderTable(&count);
  // A full run needs no match; with --section at least one reader row has to name that section.
  bool found = only.empty();
  if (only.empty()) {
    PrintSwitches(record);
    std::printf("[ranges and lists, in load order]\n");
  }
  // The loop goes on after a match, so every reader of the same section is printed.
  for (DWORD i = 0; i < count; ++i) {
    if (!only.empty() && _stricmp(only.c_str(), readers[i].section) != 0) continue;
    found = true;
    // In a full run a row is tried as a list only if it was not a range. With --section the list
    // is tried as well, and PrintList stays silent when the row has no list member.
    if (!PrintRange(record, readers[i]) || !only.empty()) PrintList(record, readers[i]);
  }
  // These parts do not belong to a single reader row, so they are left out when one section is
  // asked for.
  if (only.empty()) {
    PrintModel(record);
    PrintTrays();
    PrintPapers(record);
    PrintDeviceOptions(file, record);
    PrintWeightUnits(file, record);
  }
  // Released only after the last printer, since those above read the record and two also read the
  // file. The missing-section check comes afterwards, so both outcomes pass through this cleanup.
  FreeFeatureRecord(record);
  CloseDriverDataFile(file);
  if (!found) {
    std::fprintf(stderr, "qxvmodel: no reader reads section %s\n", only.c_str());
    return 1;
  }
  return 0;
}
