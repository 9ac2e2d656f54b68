/*
 * Prints the loaded display-string, option, watermark, range-limit and single-value tables as text
 * on stdout. PrintDisplayTables loads the device data, checks for a feature record, hands the
 * tables to the printing helpers and frees them last, so the helpers must run between the load and
 * the free. A name limits the run to matching display or option tables; the watermarks and values
 * appear only in a full run.
 */
#include "displaytables.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "attach.h"
#include "devicedata.h"
#include "dispstrings.h"
#include "optiondisplay.h"
#include "watermarklists.h"
#include "wstr.h"

namespace {

// Texts of the tables sit in packed rows, often at odd addresses: read by bytes.
std::string Utf8(const WCHAR* text) {
  if (!text) return std::string();
  std::u16string out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // The step is one whole character, and only a zero character ends the loop, so the text must be
  // terminated.
  for (WCHAR c;; bytes += sizeof c) {
    std::memcpy(&c, bytes, sizeof c);
    if (!c) break;
    out += c;
  }
  return Utf16ToUtf8(out);
}

// A null name matches every table; otherwise the comparison ignores case.
bool Wanted(const char* only, const char* name) { return !only || _stricmp(only, name) == 0; }

void PrintDispTable(const DispStringTableInfo& t) {
  std::printf("[display %s] %lu rows\n", t.name, static_cast<unsigned long>(DispStringRowCount(t.rows)));
  // The end row has both a zero first id and an empty key. A row with just one of them blank is
  // still printed.
  for (const DispStringRow* row = t.rows; row->ids[0] != 0 || row->key[0]; ++row) {
    std::string ids;
    // Ids stop at the first zero or at DISP_MAX_IDS: 101, 102, 0 prints as "101,102".
    for (int i = 0; i < DISP_MAX_IDS && row->ids[i] != 0; ++i)
      ids += (ids.empty() ? "" : ",") + std::to_string(row->ids[i]);
    std::printf("  %-32s %-14s \"%s\"\n", row->key, ids.c_str(), Utf8(row->text).c_str());
  }
}

void PrintOptionTable(const OptionDisplayTable& t) {
  const DWORD rows = OptionTableRowCount(t);
  std::printf("[options %s] %lu rows of %lu bytes\n", t.name, static_cast<unsigned long>(rows),
              static_cast<unsigned long>(t.rowSize));
  for (DWORD i = 0; i < rows; ++i) {
    OptionEntry* row = OptionTableRow(t, i);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(row);
    // The size test comes first, because in a shorter row the flag offset would fall outside the
    // row.
    const bool flagged = t.rowSize > OPTION_FLAG_OFFSET && bytes[OPTION_FLAG_OFFSET];
    std::printf("  %-32s %9ld  \"%s\"%s\n", row->key, static_cast<long>(row->value),
                Utf8(OptionRowName(row)).c_str(), flagged ? "  (registered)" : "");
  }
}

void PrintWatermarks() {
  const WatermarkLists& w = Watermarks();
  std::printf("[watermarks] none \"%s\", default font \"%s\"\n", Utf8(w.noneName).c_str(),
              Utf8(w.defaultFont).c_str());
  for (const WatermarkRecord& r : w.records) {
    // An empty key ends the used part of the fixed array.
    if (!r.szKey[0]) break;
    std::printf("  %-12s \"%s\" text \"%s\" font \"%s\" style %d size %u angle %d at %ld,%ld frame %u\n",
                r.szKey, Utf8(r.szWmkTitle).c_str(), Utf8(r.szWmkStr).c_str(),
                Utf8(r.szFontName).c_str(), r.nStyle, r.wSize, r.nAngle,
                static_cast<long>(r.ptWmkPosX), static_cast<long>(r.ptWmkPosY), r.wFrame);
  }
  for (DWORD i = 0; i < w.fontCount; ++i) std::printf("  font %s\n", Utf8(w.fonts[i]).c_str());
}

void PrintValues() {
  DWORD count = 0;
  const RangeLimitPair* pairs = RangeLimitPairs(&count);
  std::printf("[range limits]\n");
  for (DWORD i = 0; i < count; ++i)
    std::printf("  %-22s %7ld .. %ld\n", pairs[i].section, static_cast<long>(pairs[i].minimum),
                static_cast<long>(pairs[i].maximum));
  const DeviceDataValues& v = DeviceValues();
  std::printf("[values]\n");
  for (int i = 0; i < 3; ++i) std::printf("  copyright %d \"%s\"\n", i + 1, Utf8(v.copyright[i]).c_str());
  std::printf("  consumables shop %u \"%s\"\n", v.consumablesShop, v.consumablesUrl);
  std::printf("  download manager \"%s\"\n  company \"%s\"\n", v.downloadManager,
              Utf8(v.companyName).c_str());
}

}  // namespace

bool PrintDisplayTables(DriverDataFile* file, const char* only) {
  LoadDeviceDataFrom(file);
  // The load's outcome is judged by whether a feature record exists afterwards.
  if (!GetFeatureRecord()) {
    std::fprintf(stderr, "qxvmodel: the feature record cannot be built\n");
    return false;
  }
  // Without a name the run counts as found from the start; with one, a table has to match.
  bool found = !only;
  DWORD count = 0;
  const DispStringTableInfo* disp = DispStringTables(&count);
  for (DWORD i = 0; i < count; ++i)
    if (Wanted(only, disp[i].name)) {
      PrintDispTable(disp[i]);
      found = true;
    }
  // The count is reused, so the display loop must be finished before this call overwrites it.
  const OptionDisplayTable* options = OptionDisplayTables(&count);
  for (DWORD i = 0; i < count; ++i)
    if (Wanted(only, options[i].name)) {
      PrintOptionTable(options[i]);
      found = true;
    }
  if (!only) {
    PrintWatermarks();
    PrintValues();
  }
  FreeDeviceDataTables();
  return found;
}
