// The stand-in bidirectional device-information library: every entry point answers from the
// description of the device at the connection's address (devices/<address>.ini) and logs the
// call to devices/<address>.log.
#include "qxvlibwb.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "devicedescription.h"
#include "wstr.h"

using qxvlibwb::DeviceDescription;
using qxvlibwb::ToNumber;

// C linkage keeps the plain entry point names that callers bind by, and default visibility exports
// them even if the library is built with hidden symbols.
#define BDC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The columns of one record as text. Their order is a contract between the description and the
// writers below, which pick columns by index.
typedef std::vector<std::string> Row;

// Stores v in little-endian order whatever the host: 300 becomes 2C 01 00 00. The shift works on
// the unsigned value, so negatives keep their bit pattern. A field that would cross the end of the
// record is dropped whole.
void Put32(uint8_t* record, size_t size, size_t at, int32_t v) {
  if (at + 4 > size) return;
  for (int i = 0; i < 4; ++i) record[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
// Keeps the low 16 bits only, so 65537 is stored as 1.
void Put16(uint8_t* record, size_t size, size_t at, int32_t v) {
  if (at + 2 > size) return;
  record[at] = static_cast<uint8_t>(v);
  record[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Copies at most `chars` UTF-16 units and writes no terminator. Callers pass one unit less than
// the field holds and zero the record first, so a cut text still ends in NUL.
void PutWide(uint8_t* record, size_t size, size_t at, size_t chars, const std::string& text) {
  std::u16string w = Utf8ToUtf16(text);
  for (size_t i = 0; i < w.size() && i < chars && at + 2 * i + 2 <= size; ++i) Put16(record, size, at + 2 * i, w[i]);
}
// Copies the bytes of the text without converting them; the terminator comes from the zeroed
// record, as in PutWide.
void PutNarrow(uint8_t* record, size_t size, size_t at, size_t chars, const std::string& text) {
  for (size_t i = 0; i < text.size() && i < chars && at + i < size; ++i) record[at + i] = static_cast<uint8_t>(text[i]);
}
// A column missing at the end of a row reads as empty text, so short rows never index out of
// range.
std::string Field(const Row& r, size_t i) { return i < r.size() ? r[i] : std::string(); }
int32_t Num(const Row& r, size_t i) { return ToNumber(Field(r, i)); }

// The device of a connection; false (and the call logged) when there is none.
bool Device(const char* address, const char* call, DeviceDescription* d) {
  // On failure nothing is logged and the callers return before touching the status, the count or
  // the buffer.
  if (!d->Open(address)) return false;
  d->Log(call);
  return true;
}

// A result the description forces on a call, else `result`.
int Result(const DeviceDescription& d, const char* call, int result) { return d.Number("Results", call, result); }

using RecordWriter = std::function<void(const Row&, uint8_t*, size_t)>;

// Serves both steps of a list query: a null buffer asks for the number of rows, a second call with
// *count records of room fetches them. The section "Reported" can replace the count that the
// second step gives back without changing what was written.
int ListCall(BdcConnection* conn, int32_t* count, int32_t* status, void* buffer, const char* call, const char* section,
             size_t recordSize, const RecordWriter& write) {
  DeviceDescription d;
  if (!conn || !count || !Device(conn->address, call, &d)) return BDC_FAILED;
  if (status) *status = 0;
  std::vector<Row> rows = d.Rows(section);
  int32_t total = static_cast<int32_t>(rows.size());
  if (!buffer) {
    *count = total;
    // The inner result is the default of the outer one, so a key such as
    // "BdcGetDevOptionInfo.count" wins over "BdcGetDevOptionInfo", and BDC_OK is left when neither
    // is set. This lets the count step fail alone.
    return Result(d, (std::string(call) + ".count").c_str(), Result(d, call, BDC_OK));
  }
  // The room has to be read before *count is overwritten. With 5 rows and room for 3, three
  // records are written and 3 is the count; zero or negative room writes none.
  int32_t room = *count, filled = 0;
  for (int32_t i = 0; i < total && filled < room; ++i, ++filled) {
    uint8_t* record = static_cast<uint8_t*>(buffer) + static_cast<size_t>(filled) * recordSize;
    // Zeroing comes before the writer, which relies on it for text terminators and for the fields
    // it leaves out.
    std::memset(record, 0, recordSize);
    write(rows[i], record, recordSize);
  }
  *count = d.Number("Reported", call, filled);
  // The records and the count are already written here, so a forced failure still leaves them with
  // the caller.
  return Result(d, call, BDC_OK);
}

// A fixed answer from one key of the section "Answers"; missing: the call fails.
int FixedCall(BdcConnection* conn, int32_t* status, void* buffer, const char* call, size_t size,
              const RecordWriter& write) {
  DeviceDescription d;
  if (!conn || !buffer || !Device(conn->address, call, &d)) return BDC_FAILED;
  if (status) *status = 0;
  std::string text = d.Text("Answers", call);
  // On this path the status is already 0 and the buffer is untouched; only the return value tells
  // of the failure.
  if (text.empty()) return Result(d, call, BDC_FAILED);
  Row row;
  size_t start = 0;
  // Splits at each bar and keeps empty columns, so "a||b" gives "a", "" and "b", and later columns
  // hold their index. A text without a bar is one column.
  for (;;) {
    size_t bar = text.find('|', start);
    row.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::memset(buffer, 0, size);
  write(row, static_cast<uint8_t*>(buffer), size);
  return Result(d, call, BDC_OK);
}

void WriteOption(const Row& r, uint8_t* b, size_t n) {
  Put32(b, n, bdc::kOptionTypeAt, Num(r, 0));
  Put32(b, n, bdc::kOptionClassAt, Num(r, 1));
  PutNarrow(b, n, bdc::kOptionNameAt, bdc::kOptionNameSize - 1, Field(r, 2));
}

// One row describes a tray for both levels: columns 0 to 8 are common, 9 and 10 are for level 2,
// and 11 to 13 for level 3.
void WriteTray(const Row& r, uint8_t* b, size_t n) {
  Put32(b, n, bdc::kTrayNumberAt, Num(r, 0));
  Put16(b, n, bdc::kTraySizeCodeAt, Num(r, 1));
  Put32(b, n, bdc::kTrayMediaTypeAt, Num(r, 2));
  Put16(b, n, bdc::kTrayStateAt, Num(r, 3));
  Put32(b, n, bdc::kTrayOrientationAt, Num(r, 4));
  Put32(b, n, bdc::kTrayWeightAt, Num(r, 5));
  Put32(b, n, bdc::kTrayColourAt, Num(r, 6));
  Put32(b, n, bdc::kTrayHoleAt, Num(r, 7));
  Put32(b, n, bdc::kTrayThirdCodeAt, Num(r, 8));
  // The record size stands for the level. The branches must stay apart because their fields
  // overlap: the level 2 name covers bytes 172 to 427, where level 3 keeps its unit, profile name
  // and number.
  if (n == bdc::kTrayLevel2Size) {
    PutWide(b, n, bdc::kTrayNameAt, 127, Field(r, 9));
    PutNarrow(b, n, bdc::kTrayTextAt, 127, Field(r, 10));
  } else {
    Put32(b, n, bdc::kTrayWeightUnitAt, Num(r, 11));
    Put32(b, n, bdc::kTrayProfileNumberAt, Num(r, 12));
    PutWide(b, n, bdc::kTrayProfileNameAt, 63, Field(r, 13));
  }
}

void WriteIdName(const Row& r, uint8_t* b, size_t n) {
  Put32(b, n, 4, Num(r, 0));
  // The length follows from the record size: for 264 bytes it is (264 - 8) / 2 - 1 = 127 units,
  // which leaves the last two bytes as the terminator.
  PutWide(b, n, 8, (n - 8) / 2 - 1, Field(r, 1));
}

void WriteNameAt4(const Row& r, uint8_t* b, size_t n) { PutWide(b, n, 4, 127, Field(r, 0)); }

// Writes column `first` at offset `at` and each later column 4 bytes on. Surplus columns are
// harmless, since Put32 drops what lies past the record: with first 2, at 264 and size 280,
// columns 2 to 5 fit and column 6 is ignored.
void WriteValues(const Row& r, uint8_t* b, size_t n, size_t first, size_t at) {
  for (size_t i = first; i < r.size(); ++i) Put32(b, n, at + 4 * (i - first), Num(r, i));
}

}  // namespace

// Needs no device, so this call is neither logged nor open to a forced result.
BDC_EXPORT int BdcGetLibVersion(int32_t* status, void* buffer) {
  if (!buffer) return BDC_ERROR;
  if (status) *status = 0;
  int32_t version[4] = {1, 2, 0, 0};
  std::memcpy(buffer, version, sizeof version);
  return BDC_OK;
}

// Takes a bare address because the connection record is completed from this answer: its
// communication field comes from byte 72 written here.
BDC_EXPORT int BdcGetDevCommInfo(const char* address, int32_t* status, void* buffer) {
  DeviceDescription d;
  if (!buffer || !Device(address, "BdcGetDevCommInfo", &d)) return BDC_FAILED;
  if (status) *status = 0;
  std::memset(buffer, 0, bdc::kCommInfoSize);
  uint8_t* b = static_cast<uint8_t*>(buffer);
  PutNarrow(b, bdc::kCommInfoSize, 0, 63, d.Address());
  Put32(b, bdc::kCommInfoSize, bdc::kCommValueAt, d.Number("Device", "Communication", 1));
  return Result(d, "BdcGetDevCommInfo", BDC_OK);
}

// The selector is accepted but not looked at, unlike in the calls made by SELECTOR_CALL, which
// refuse values other than 1.
BDC_EXPORT int BdcGetDevNameEx(BdcConnection* conn, int32_t selector, int32_t* status, void* buffer) {
  DeviceDescription d;
  if (!conn || !buffer || !Device(conn->address, "BdcGetDevNameEx", &d)) return BDC_FAILED;
  if (status) *status = 0;
  uint8_t* b = static_cast<uint8_t*>(buffer);
  std::memset(b, 0, bdc::kDevNameSize);
  PutNarrow(b, bdc::kDevNameSize, 0, 127, d.Text("Device", "Name"));
  std::string oid = d.Text("Device", "ObjectId");
  // A leading dot is skipped, so ".1.3.6" and "1.3.6" give the same components.
  size_t i = 0, start = oid.empty() || oid[0] != '.' ? 0 : 1;
  // Stops after 255 components, so the last of the 256 slots stays 0 and ends the list.
  while (start < oid.size() && i + 1 < bdc::kDevNameOidComponents) {
    size_t dot = oid.find('.', start);
    // Without a further dot the length is a huge unsigned number, which substr cuts to the rest of
    // the text.
    Put16(b, bdc::kDevNameSize, bdc::kDevNameOidAt + 2 * i++, ToNumber(oid.substr(start, dot - start)));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return Result(d, "BdcGetDevNameEx", BDC_OK);
}

// #name makes the entry point's own name the key for the log, "Results" and "Reported". A writer
// given as a lambda must have no comma outside parentheses, or the preprocessor splits it into two
// arguments.
#define LIST_CALL(name, section, size, writer)                                         \
  BDC_EXPORT int name(BdcConnection* conn, int32_t* count, int32_t* status, void* buffer) { \
    return ListCall(conn, count, status, buffer, #name, section, size, writer);        \
  }

LIST_CALL(BdcGetDevMemoryCapacity, "Memory", bdc::kMemorySize,
          [](const Row& r, uint8_t* b, size_t n) { WriteValues(r, b, n, 0, 0); })
LIST_CALL(BdcGetDevFirmwareVersion, "Firmware", bdc::kFirmwareSize,
          [](const Row& r, uint8_t* b, size_t n) { PutNarrow(b, n, 0, 127, Field(r, 0)); })
LIST_CALL(BdcGetDevOptionInfo, "Options", bdc::kOptionSize, WriteOption)
LIST_CALL(BdcGetDevEntryPaperName, "EntryPapers", bdc::kEntryPaperSize, [](const Row& r, uint8_t* b, size_t n) {
  Put32(b, n, 4, Num(r, 0));
  PutWide(b, n, 8, 127, Field(r, 1));
  // Columns 2 to 5 become the four codes at 264, 268, 272 and 276.
  WriteValues(r, b, n, 2, 264);
})
LIST_CALL(BdcGetDevEntryCustomPaper, "CustomPapers", bdc::kCustomPaperSize, [](const Row& r, uint8_t* b, size_t n) {
  Put32(b, n, 4, Num(r, 0));
  PutNarrow(b, n, 8, 127, Field(r, 1));
  Put32(b, n, 136, Num(r, 2));
  Put32(b, n, 140, Num(r, 3));
})
LIST_CALL(BdcGetDevPaperProfileInfo, "PaperProfiles", bdc::kPaperProfileSize, [](const Row& r, uint8_t* b, size_t n) {
  Put32(b, n, 4, Num(r, 0));
  PutWide(b, n, 8, 63, Field(r, 1));
  WriteValues(r, b, n, 2, 136);  // colour, weight unit, weight, media type, hole, size, @160, @164
})
LIST_CALL(BdcGetDevOutputTrayInfo, "OutputTrays", bdc::kOutputTraySize,
          [](const Row& r, uint8_t* b, size_t n) { Put32(b, n, 0, Num(r, 0)); })
LIST_CALL(BdcGetDevFinisherInfo, "Finishers", bdc::kFinisherSize,
          [](const Row& r, uint8_t* b, size_t n) { Put32(b, n, bdc::kFinisherBitsAt, Num(r, 0)); })
LIST_CALL(BdcGetDevCMProfileInfo, "CMProfiles", bdc::kCMProfileSize, [](const Row& r, uint8_t* b, size_t n) {
  // The row's order differs from the record's: the two numbers come first in the row, while the
  // name lies before them in the record.
  Put32(b, n, 132, Num(r, 0));
  Put32(b, n, 136, Num(r, 1));
  PutWide(b, n, 4, 63, Field(r, 2));
})
LIST_CALL(BdcGetDevToneCurveInfo, "ToneCurves", bdc::kToneCurveSize, WriteIdName)
LIST_CALL(BdcGetDevColorConfigInfo, "ColorConfigs", bdc::kColorConfigSize, WriteIdName)
#undef LIST_CALL

BDC_EXPORT int BdcGetDevInputTrayInfoEx(BdcConnection* conn, int32_t* count, int32_t level, int32_t* status,
                                        void* buffer) {
  // Another level is refused before the device is opened, so it is not logged and the count and
  // status stay as they were.
  if (level != 2 && level != 3) return BDC_ERROR;
  size_t size = level == 3 ? bdc::kTrayLevel3Size : bdc::kTrayLevel2Size;
  return ListCall(conn, count, status, buffer, "BdcGetDevInputTrayInfoEx", "InputTrays", size, WriteTray);
}

#define FIXED_CALL(name, size, writer)                                               \
  BDC_EXPORT int name(BdcConnection* conn, int32_t* status, void* buffer) {          \
    return FixedCall(conn, status, buffer, #name, size, writer);                     \
  }
// As FIXED_CALL, but a selector other than 1 returns BDC_ERROR before the device is opened or the
// call logged.
#define SELECTOR_CALL(name, size, writer)                                                          \
  BDC_EXPORT int name(BdcConnection* conn, int32_t selector, int32_t* status, void* buffer) {      \
    if (selector != 1) return BDC_ERROR;                                                          \
    return FixedCall(conn, status, buffer, #name, size, writer);                                   \
  }

FIXED_CALL(BdcGetDevMediaPathInfo, bdc::kMediaPathSize,
           [](const Row& r, uint8_t* b, size_t n) { WriteValues(r, b, n, 0, 0); })
FIXED_CALL(BdcGetDevFullBleedInfo, bdc::kFullBleedSize,
           [](const Row& r, uint8_t* b, size_t n) { WriteValues(r, b, n, 0, 0); })
FIXED_CALL(BdcGetDevCPRGBDefProfileInfo, bdc::kDefaultRgbSize, [](const Row& r, uint8_t* b, size_t n) {
  WriteNameAt4(r, b, n);
  WriteValues(r, b, n, 1, 260);
})
FIXED_CALL(BdcGetDevCPDestProfileInfo, bdc::kDestinationSize, WriteNameAt4)
FIXED_CALL(BdcGetDevColorConfigDefInfo, bdc::kDefaultColorConfigSize, WriteNameAt4)
SELECTOR_CALL(BdcGetDevToneCurveDefInfo, bdc::kToneCurveDefaultSize,
              [](const Row& r, uint8_t* b, size_t n) { PutWide(b, n, 4, 511, Field(r, 0)); })
SELECTOR_CALL(BdcGetDevCCDefaultInfo, bdc::kColorConfigDefaultsSize,
              [](const Row& r, uint8_t* b, size_t n) { WriteValues(r, b, n, 0, 4); })
SELECTOR_CALL(BdcGetCPDevLinkInfo, bdc::kDeviceLinkSize, [](const Row& r, uint8_t* b, size_t n) {
  // Three name fields of 256 bytes each, at 4, 260 and 516; 127 units fill 254 bytes and leave the
  // terminator.
  for (size_t i = 0; i < 3; ++i) PutWide(b, n, 4 + 256 * i, 127, Field(r, i));
})
SELECTOR_CALL(BdcGetDevEngineScreenInfo, bdc::kEngineScreenSize,
              [](const Row& r, uint8_t* b, size_t n) { WriteValues(r, b, n, 0, 4); })
#undef FIXED_CALL
#undef SELECTOR_CALL

// Entry points the device services bind and never call: they answer that nothing is known.
#define UNUSED_CALL(name) \
  BDC_EXPORT int name(BdcConnection*, int32_t*, void*) { return BDC_FAILED; }
UNUSED_CALL(BdcGetDevIpAddress)
UNUSED_CALL(BdcGetDevName)
UNUSED_CALL(BdcGetDevInputTrayInfo)
UNUSED_CALL(BdcGetDevStatus)
UNUSED_CALL(BdcBeginDevEventNotify)
UNUSED_CALL(BdcEndDevEventNotify)
UNUSED_CALL(BdcBeginNotifyPrint)
UNUSED_CALL(BdcGetDevJobHistoryList)
UNUSED_CALL(BdcEndNotifyPrint)
UNUSED_CALL(BdcBeginNotifyJobCompletion)
UNUSED_CALL(BdcGetReceiveAddress)
UNUSED_CALL(BdcEndNotifyJobCompletion)
#undef UNUSED_CALL
