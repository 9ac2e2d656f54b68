// The device's status over the print path: a raw PJL job asks for the option status and the
// print path writes the reply as an INI file whose name the job carries.
#include <cstring>
#include <string>
#include <vector>

#include "ansitext.h"
#include "ddprocexport.h"
#include "devicerecords.h"
#include "keywords.h"
#include "statustables.h"
#include "winfile.h"
#include "winmem.h"
#include "winnls.h"
#include "winprofile.h"
#include "winspool.h"
#include "winsync.h"
#include "wstr.h"

namespace {

constexpr WCHAR kSection[] = u"PrinterStatus";
// Every failed check is followed by a one-second sleep, so a missing reply is given up after about
// five seconds.
constexpr int kReplyChecks = 5;
constexpr DWORD kReplyWaitMs = 1000;
// The key list of the reply is read into a buffer that doubles up to this many characters.
constexpr DWORD kMaxKeyListChars = 1u << 20;

// The reply path as the job names it: ANSI, with no character that would end the quoted PJL
// value or the command line early.
bool JobPath(const std::u16string& path, std::string* out) {
  for (WCHAR c : path) {
    if (c == u'"' || c < 0x20) return false;
  }
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, &lossy);
  // A character outside the ANSI code page would be replaced and the job would name a different
  // file, so a lossy conversion is refused. The length n includes the terminating null.
  if (n <= 0 || lossy) return false;
  std::vector<CHAR> text(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, text.data(), n, nullptr, nullptr);
  *out = text.data();
  return true;
}

bool SendStatusJob(HANDLE printer, const std::string& replyPath) {
  std::string job = "\x1b%-12345X@PJL \r\n@PJL INFO ZVOPTSTATUS\r\n@PJL COMMENT = \"" + replyPath + "\"\r\n\x1b%-12345X";
  DOC_INFO_1W doc{};
  doc.pDocName = const_cast<LPWSTR>(u"Printer Configuration");
  doc.pOutputFile = nullptr;
  doc.pDatatype = const_cast<LPWSTR>(u"XPS_PASS");
  if (!StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc))) return false;
  DWORD written = 0;
  // A short write counts as failure, since a cut job could lose the reply path or the closing
  // escape sequence. EndDocPrinter runs in either case, so the started document is closed.
  bool ok = WritePrinter(printer, job.data(), static_cast<DWORD>(job.size()), &written) && written == job.size();
  EndDocPrinter(printer);
  return ok;
}

bool WaitForReply(const std::u16string& path) {
  for (int i = 0; i < kReplyChecks; ++i) {
    // Share mode 0 makes the open fail while another handle to the file is open, so a reply still
    // being written does not count as arrived.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      CloseHandle(f);
      return true;
    }
    Sleep(kReplyWaitMs);
  }
  return false;
}

PrinterStatusBlock* ReadPrinterStatusFile(const std::u16string& path) {
  std::vector<WCHAR> names(128);
  for (;;) {
    DWORD n = GetPrivateProfileStringW(kSection, nullptr, u"", names.data(), static_cast<DWORD>(names.size()), path.c_str());
    // With a null key name the call returns all key names, and a result of size minus 2 means the
    // list was cut. A return of 126 for the first 128 characters therefore doubles the buffer to
    // 256 and asks again.
    if (n != names.size() - 2) break;
    if (names.size() * 2 > kMaxKeyListChars) {
      SetLastError(ERROR_BAD_FORMAT);
      return nullptr;
    }
    names.assign(names.size() * 2, 0);
  }
  std::vector<const WCHAR*> keys;
  // The names lie one after another and an empty string ends the list. A section without keys
  // gives a block with count 0, not null.
  for (const WCHAR* k = names.data(); *k; k += wcslen(k) + 1) keys.push_back(k);
  // Header and entries share one allocation, so a single free releases both and the entries
  // pointer must not be freed on its own.
  SIZE_T bytes = sizeof(PrinterStatusBlock) + keys.size() * sizeof(PrinterStatusEntry);
  // GHND gives zeroed, movable memory. It stays locked when the block is returned, because the
  // caller holds the pointer; DDProc_DeletePrinterStatus_USB unlocks and frees it.
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  if (!memory) return nullptr;
  PrinterStatusBlock* block = static_cast<PrinterStatusBlock*>(GlobalLock(memory));
  if (!block) {
    GlobalFree(memory);
    return nullptr;
  }
  block->entries = reinterpret_cast<PrinterStatusEntry*>(block + 1);
  block->count = static_cast<LONG>(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    PrinterStatusEntry& e = block->entries[i];
    // lstrcpynA cuts an overlong key or value to the field and still terminates it.
    lstrcpynA(e.key, WideToAnsi(keys[i]).c_str(), sizeof e.key);
    WCHAR value[256] = {};
    GetPrivateProfileStringW(kSection, keys[i], u"", value, 256, path.c_str());
    lstrcpynA(e.value, WideToAnsi(value).c_str(), sizeof e.value);
  }
  return block;
}

bool HasEntry(const PrinterStatusBlock* block, LPCSTR key, LPCSTR value) {
  for (LONG i = 0; i < block->count; ++i) {
    if (std::strcmp(block->entries[i].key, key) == 0 && std::strcmp(block->entries[i].value, value) == 0) return true;
  }
  return false;
}

// The first entry with the key wins, and a missing key reads as an empty string, so the result can
// go straight into the lookups.
LPCSTR EntryValue(const PrinterStatusBlock* block, LPCSTR key) {
  for (LONG i = 0; i < block->count; ++i) {
    if (std::strcmp(block->entries[i].key, key) == 0) return block->entries[i].value;
  }
  return "";
}

// Answers false for a null block, which lets the exported functions use the block without a test
// of their own once this has passed.
bool IsSupportedModel(const PrinterStatusBlock* block) {
  if (!block) return false;
  for (LPCSTR model : kStatusModels) {
    if (HasEntry(block, "MODEL", model)) return true;
  }
  return false;
}

// The first rule whose conditions all hold decides. A condition with a null key is skipped, so a
// rule made only of those always holds and hides any rule after it.
LPCSTR MatchOptionRules(const PrinterStatusBlock* block, const StatusOptionRow& row) {
  for (size_t r = 0; r < row.ruleCount; ++r) {
    bool holds = true;
    for (const StatusCondition& c : row.rules[r].conditions) {
      if (c.key && !HasEntry(block, c.key, c.value)) holds = false;
    }
    if (holds) return row.rules[r].keyword;
  }
  return nullptr;
}

// A row with an empty value matches everything, so it serves as a default and must stand after the
// specific rows.
LPCSTR LookUpCode(TableView<StatusCodeRow> table, LPCSTR value) {
  for (size_t i = 0; i < table.count; ++i) {
    if (!table.rows[i].value[0] || std::strcmp(table.rows[i].value, value) == 0) return table.rows[i].keyword;
  }
  return nullptr;
}

// Each empty column matches any value, and the first row that fits in all three columns wins, so
// narrower rows must come before broader ones.
LPCSTR LookUpType(LPCSTR type, LPCSTR colour, LPCSTR secondSide) {
  TableView<StatusTypeRow> table = StatusTypeCodes();
  for (size_t i = 0; i < table.count; ++i) {
    const StatusTypeRow& r = table.rows[i];
    if (r.type[0] && std::strcmp(r.type, type) != 0) continue;
    if (r.colour[0] && std::strcmp(r.colour, colour) != 0) continue;
    if (r.secondSide[0] && std::strcmp(r.secondSide, secondSide) != 0) continue;
    return r.keyword;
  }
  return nullptr;
}

}  // namespace

QXVDDPRC_EXPORT PrinterStatusBlock* DDProc_GetPrinterStatus_USB(HANDLE printer) {
  WCHAR folder[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH, folder);
  if (n == 0 || n > MAX_PATH) return nullptr;
  WCHAR file[MAX_PATH] = {};
  if (!GetTempFileNameW(folder, u"dat", 0, file)) return nullptr;
  // GetTempFileNameW has created an empty file to reserve the name. It must go before the job is
  // sent, or WaitForReply would take it for the reply.
  DeleteFileW(file);
  std::u16string path = file;
  // The failures answer null with a last error that names them: the spooler's for the job, or
  // one of ours for a path the job cannot carry and for a reply that never came.
  std::string jobPath;
  if (!JobPath(path, &jobPath)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (!SendStatusJob(printer, jobPath)) return nullptr;
  if (!WaitForReply(path)) {
    SetLastError(ERROR_TIMEOUT);
    return nullptr;
  }
  PrinterStatusBlock* block = ReadPrinterStatusFile(path);
  // The file is removed whether or not it could be read into a block.
  DeleteFileW(path.c_str());
  return block;
}

QXVDDPRC_EXPORT void DDProc_DeletePrinterStatus_USB(PrinterStatusBlock* block) {
  if (!block) return;
  // The caller has only the locked pointer, so the memory handle is recovered from it first.
  HGLOBAL memory = GlobalHandle(block);
  if (!memory) return;
  GlobalUnlock(memory);
  GlobalFree(memory);
}

QXVDDPRC_EXPORT BOOL DDProc_IsSupportModel_USB(LPVOID, const PrinterStatusBlock* block) {
  return IsSupportedModel(block);
}

QXVDDPRC_EXPORT BOOL DDProc_OptionRequest_USB(LPVOID, const PrinterStatusBlock* block, LONG count,
                                              OptionRequestEntry* entries) {
  if (!IsSupportedModel(block)) return FALSE;
  if (count <= 0) return TRUE;
  if (!entries) return FALSE;
  TableView<StatusOptionRow> table = StatusOptionNameTable();
  for (LONG i = 0; i < count; ++i) {
    OptionRequestEntry& e = entries[i];
    // The value is reset before the search, so a feature without a table row does not keep what
    // the caller left there.
    CopyKeyword(e.value, nullptr);
    for (size_t r = 0; r < table.count; ++r) {
      // The comparison ignores case and stops at the field size, so a name filling the whole field
      // is not read past its end.
      if (_strnicmp(table.rows[r].feature, e.feature, sizeof e.feature) != 0) continue;
      CopyKeyword(e.value, MatchOptionRules(block, table.rows[r]));
      break;
    }
  }
  return TRUE;
}

QXVDDPRC_EXPORT BOOL DDProc_InputTrayStatus_USB(LPVOID, const PrinterStatusBlock* block, LONG count,
                                                InputTrayRecord* trays) {
  if (!IsSupportedModel(block)) return FALSE;
  if (count <= 0) return TRUE;
  if (!trays) return FALSE;
  TableView<StatusTrayRow> table = StatusTrayTable();
  for (LONG i = 0; i < count; ++i) {
    InputTrayRecord& t = trays[i];
    // The tray key is compared after this reset, so ResetTrayRecord must leave it standing.
    ResetTrayRecord(&t);
    for (size_t r = 0; r < table.count; ++r) {
      const StatusTrayRow& row = table.rows[r];
      if (_strnicmp(row.tray, t.tray, sizeof t.tray) != 0) continue;
      // A key absent from the reply is looked up as an empty string, which only a default row
      // matches; otherwise the lookup gives null.
      CopyKeyword(t.size, LookUpCode(StatusSizeCodes(), EntryValue(block, row.sizeKey)));
      CopyKeyword(t.orientation, LookUpCode(StatusDirectionCodes(), EntryValue(block, row.directionKey)));
      // The media type depends on three reply values together; the colour value is used again
      // below for the colour field.
      CopyKeyword(t.mediaType, LookUpType(EntryValue(block, row.typeKey), EntryValue(block, row.colourKey),
                                          EntryValue(block, row.secondSideKey)));
      CopyKeyword(t.weight, LookUpCode(StatusWeightCodes(), EntryValue(block, row.weightKey)));
      CopyKeyword(t.colour, LookUpCode(StatusColourCodes(), EntryValue(block, row.colourKey)));
      CopyKeyword(t.hole, LookUpCode(StatusHoleCodes(), EntryValue(block, row.holeKey)));
      // State 1 says that the tray has a table row, not that the reply held values for it.
      t.state = 1;
      break;
    }
  }
  return TRUE;
}
