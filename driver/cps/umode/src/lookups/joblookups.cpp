// Paper, tray and job-value lookups of the job ticket generator.
#include "joblookups.h"

#include <cstring>
#include <vector>

#include "bindingrules.h"
#include "custompaperlimits.h"
#include "duplexrules.h"
#include "inputtrays.h"
#include "outpaper.h"
#include "winenv.h"
#include "winreg.h"
#include "winspool.h"

// Answers the ticket generator's questions about trays, papers and the current job by setting the
// job's DocDMode against the model's feature record, the tray table, the spooler and the user's
// registry key. Tray questions all pass through one search for the tray's media record. Output
// geometry builds on the smaller paper checks: whether the output follows the input paper, whether
// that paper exceeds the custom maximum, and what the default paper measures. Most lookups report
// failure by their return value, while the job search writes its result into the device state and
// keeps it there for later calls.
const PTInfo* FindTrayMediaRecord(const FeatureRecord* record, LONG trayCode, const DocDMode* doc) {
  if (!doc) return nullptr;
  // Resolved first, so that a document whose default source is the automatic tray still reaches
  // the test on the next line.
  if (trayCode == TRAY_OF_DOCUMENT) trayCode = doc->nDefaultSource;
  // The automatic tray has its own media record outside PTInfoEach, so the loop would not look at
  // it.
  if (trayCode == GetAutoTraySource(record)) return &doc->PTInfoAuto;
  for (const PTInfo& tray : doc->PTInfoEach)
    if (tray.nValue == trayCode) return &tray;
  return nullptr;
}

namespace {

const PTInfo* TrayOf(const FeatureRecord* record, LONG trayCode, const DocDMode* doc) {
  return FindTrayMediaRecord(record, trayCode, doc);
}

bool IsFormCode(LONG code) { return (code & PAPER_FORM_FLAG) != 0; }

// Width and height in thousandths of a millimetre of the spooler form behind a form code, when it
// is a user form.
bool UserFormSize(HANDLE printer, LONG code, LONG* width, LONG* height) {
  // The low twelve bits hold the form's index counted from 1: low bits of 3 mean entry 2 of the
  // enumeration, and 0 gives -1, which is refused.
  LONG index = (code & 0xFFF) - 1;
  if (!printer || index < 0) return false;
  DWORD needed = 0, count = 0;
  // This first call is expected to fail; it only reports how many bytes the list needs.
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  // The list can change between the two calls, so both the second call and the index are checked
  // again.
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count) || (DWORD)index >= count) return false;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  if (forms[index].Flags != FORM_USER) return false;
  *width = forms[index].Size.cx;
  *height = forms[index].Size.cy;
  return true;
}

// The largest stored job value read: a document name far longer than any the pop-up writes.
constexpr DWORD kStoredValueBytesMax = 64 * 1024;

// Returns 1 with a terminated text, or 0 with dest left as it was, since nothing is written before
// every check has passed.
int ReadStoredJobValue(HANDLE printer, LPCWSTR name, LPWSTR dest, DWORD capacity) {
  if (!dest || capacity == 0) return 0;
  std::u16string path = PrinterUserKeyPath(printer);
  if (path.empty()) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  // A value longer than the 512 bytes the job values are kept in is read whole and cut: its first
  // 256 characters stand (as far as the destination holds them), as a shorter value would.
  DWORD type = 0, size = 0;
  // Asks for the size alone, so that an oversized value is refused before memory is taken for it.
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  std::vector<WCHAR> value;
  if (status == ERROR_SUCCESS && size <= kStoredValueBytesMax) {
    // The extra zeroed character ends a text that was stored without a terminator, and leaves room
    // for an odd byte count: 5 bytes get 3 characters, which is 6 bytes.
    value.assign(size / sizeof(WCHAR) + 1, 0);
    status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size);
  } else if (status == ERROR_SUCCESS) {
    status = ERROR_FILE_TOO_LARGE;
  }
  // Closed before the status is judged, so the failure paths release the key too.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return 0;
  DWORD chars = size / sizeof(WCHAR);
  if (chars > 256) chars = 256;
  DWORD n = 0;
  while (n < chars && value[n]) ++n;
  // Leaves room for the terminator: a capacity of 200 takes at most 199 characters.
  if (n > capacity - 1) n = capacity - 1;
  // A cut never splits a surrogate pair.
  if (n > 0 && value[n - 1] >= 0xD800 && value[n - 1] <= 0xDBFF) --n;
  std::memcpy(dest, value.data(), n * sizeof(WCHAR));
  dest[n] = 0;
  return 1;
}

}  // namespace

LONG GetAutoTraySource(const FeatureRecord*) {
  // The first row of the tray table is the automatic tray.
  const InputTrayRow* rows = InputTrayTable();
  // The cast gives a source with the top bit set its negative value, as GetTraySourceByKey does,
  // so the two can be compared. An empty table falls back to TRAY_AUTO.
  return rows && rows[0].paperSource ? (SHORT)rows[0].paperSource : TRAY_AUTO;
}

// A row with source 0 ends the table. The result is -1 for a null or unknown key.
LONG GetTraySourceByKey(const FeatureRecord*, LPCSTR key) {
  if (!key) return -1;
  for (const InputTrayRow* row = InputTrayTable(); row && row->paperSource; ++row)
    if (std::strcmp(row->trayKey, key) == 0) return (SHORT)row->paperSource;
  return -1;
}

// An unknown tray gives 0, which a caller cannot tell from a stored 0; the colour and punch
// lookups below behave alike.
LONG GetTrayPaperWeight(const FeatureRecord* record, LONG trayCode, const DocDMode* doc) {
  const PTInfo* tray = TrayOf(record, trayCode, doc);
  return tray ? tray->nPaperWeight : 0;
}

LONG GetTrayPaperColor(const FeatureRecord* record, LONG trayCode, const DocDMode* doc) {
  const PTInfo* tray = TrayOf(record, trayCode, doc);
  return tray ? tray->nPaperColor : 0;
}

LONG GetTrayPrePunched(const FeatureRecord* record, LONG trayCode, const DocDMode* doc) {
  const PTInfo* tray = TrayOf(record, trayCode, doc);
  return tray ? tray->nPaperPrePunched : 0;
}

// Fills in the job's id and document name once. A found id stays in pdev, so a later call takes
// the first branch and only retries a name that is still empty.
void FindCurrentJob(OemPdev* pdev, HANDLE printer) {
  if (!pdev) return;
  if (pdev->jobId != 0) {
    // The document event names the job itself; only its name may still be missing.
    if (!pdev->documentName[0] && printer)
      GetJobDocumentName(printer, (DWORD)pdev->jobId, pdev->documentName, 200);
    return;
  }
  // Cleared before the search, so that no earlier name survives if no job is found.
  pdev->documentName[0] = 0;
  if (!printer) return;
  WCHAR user[260] = {};
  DWORD userLength = 260;
  if (!GetUserNameW(user, &userLength) || !user[0]) return;
  // The spooler's own account converts the tickets of every user's jobs: for it the current job
  // is the queue's last, whoever owns it. Any other user's ticket is only ever one of his own jobs.
  const bool spooler = IsSpoolerAccountName(user);
  DWORD needed = 0, count = 0;
  EnumJobsW(printer, 0, 0xFFFFFFFF, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return;
  std::vector<BYTE> buffer(needed);
  if (!EnumJobsW(printer, 0, 0xFFFFFFFF, 2, buffer.data(), needed, &needed, &count)) return;
  const auto* jobs = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
  // Runs from the newest entry back. The test decrements the unsigned index after comparing it, so
  // a count of 0 ends the loop at once.
  for (DWORD i = count; i-- > 0;) {
    // A job without a user name cannot be matched and is passed over, except for the spooler's
    // account, which takes the last job unseen.
    if (!spooler && (!jobs[i].pUserName || std::u16string(jobs[i].pUserName) != std::u16string(user))) continue;
    pdev->jobId = (LONG)jobs[i].JobId;
    GetJobDocumentName(printer, jobs[i].JobId, pdev->documentName, 200);
    return;
  }
}

int FindResolutionIndex(const FeatureRecord* record, const DocDMode* doc, LONG* index) {
  // Set before any check, so even a failed search leaves a usable first index; only the return
  // value tells it from a real match in row 0.
  if (index) *index = 0;
  if (!record || !record->ResolutionList || !doc) return 0;
  for (LONG i = 0; record->ResolutionList[i].head.key[0]; ++i) {
    if (record->ResolutionList[i].head.value == doc->byResolution) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

// Needs a document, while the model record may be null. An orientation other than portrait counts
// as landscape.
LONG GetLayoutBindingEdge(const FeatureRecord* record, LONG paperCode, LONG orientation, const DocDMode* doc) {
  LONG o = orientation;
  // The layout setting turns the sheet, so the edge is chosen for the opposite orientation.
  if (doc->bLayout) o = orientation == SHEET_PORTRAIT ? SHEET_LANDSCAPE : SHEET_PORTRAIT;
  // All custom codes share the one row of the user paper.
  if (IsCustomPaperCode(paperCode)) paperCode = PAPER_USER;
  bool booklet = IsDuplexBookletKind(doc->nDuplex) && !(record && record->BookletPrint);
  bool adhesive = doc->bMusenToji && record && record->AdhesiveBind;
  // Decided before the paper row is read, so the row's edge flag has no say for these bindings.
  if (booklet || adhesive) return o == SHEET_PORTRAIT ? BINDING_LEFT : BINDING_TOP;
  const PaperSizeRow* row = record ? FindPaperSizeEntry(record, paperCode) : nullptr;
  if (!row) return BINDING_LEFT;
  // The row's edge flag is the first of its extra values.
  if (row->extra[0]) return o == SHEET_PORTRAIT ? BINDING_TOP : BINDING_LEFT;
  return o == SHEET_PORTRAIT ? BINDING_LEFT : BINDING_TOP;
}

BOOL IsOutputPaperFromInput(const FeatureRecord* record, const DocDMode* doc) {
  if (doc->nOutPaperSize == OUT_PAPER_DOUBLE) return TRUE;
  // These two settings follow the input paper only if the model yields no layout paper; without a
  // record they count as following it.
  if (doc->nOutPaperSize == OUT_PAPER_SAME || doc->nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE) {
    LayoutPaperRecord paper{};
    return record && GetLayoutOutPaperRecord(record, doc, &paper) ? FALSE : TRUE;
  }
  return FALSE;
}

BOOL IsInputPaperOverCustomMax(const FeatureRecord* record, const DocDMode* doc, HANDLE printer) {
  if (!record || !IsOutputPaperFromInput(record, doc)) return FALSE;
  PaperExtent lower{}, upper{};
  GetUserPaperLimits(record, &lower, &upper);
  LONG code = doc->nPaperSize;
  if (IsFormCode(code)) {
    LONG w = 0, h = 0;
    if (!UserFormSize(printer, code, &w, &h)) return FALSE;
    // Forms are in thousandths of a millimetre and the limits in tenths, hence the factor: a limit
    // of 2970 becomes 297000. A paper exactly at the limit is not over it.
    return w > upper.width * 100 || h > upper.length * 100;
  }
  if (code == PAPER_USER)
    return doc->sizInUserDefPaperMM_cx > upper.width || doc->sizInUserDefPaperMM_cy > upper.length;
  const PaperSizeRow* row = FindPaperSizeEntry(record, code);
  if (!row) return FALSE;
  return row->width > upper.width || row->length > upper.length;
}

// Writes nothing when the paper has no row, so GetOutputPaperGeometry then keeps the size it took
// from the document.
BOOL GetDefaultPaperSize(const FeatureRecord* record, LONG defaultPaper, LONG* width, LONG* length) {
  const PaperSizeRow* row = record ? FindPaperSizeEntry(record, defaultPaper) : nullptr;
  if (!row) return FALSE;
  if (width) *width = row->width;
  if (length) *length = row->length;
  return TRUE;
}

// Gives width and length, then margins as left, top, right and bottom. When it returns FALSE,
// neither array has been written.
BOOL GetOutputPaperGeometry(const FeatureRecord* record, const DocDMode* doc, HANDLE printer, LONG defaultPaper,
                            LONG size[2], LONG margins[4]) {
  if (!record || !doc) return FALSE;
  LayoutPaperRecord layout{};
  bool hasLayout = GetLayoutOutPaperRecord(record, doc, &layout) != FALSE;
  LONG out = doc->nOutPaperSize;
  auto fromDoc = [&] {
    size[0] = doc->sizPaper_cx;
    size[1] = doc->sizPaper_cy;
    margins[0] = doc->rcMargin_left;
    margins[1] = doc->rcMargin_top;
    margins[2] = doc->rcMargin_right;
    margins[3] = doc->rcMargin_bottom;
  };
  auto fromRow = [&](const PaperSizeRow* row, bool withSize) {
    if (withSize) {
      size[0] = row->width;
      size[1] = row->length;
    }
    margins[0] = row->marginLeft;
    margins[1] = row->marginTop;
    margins[2] = row->marginRight;
    margins[3] = row->marginBottom;
  };
  if ((out == OUT_PAPER_SAME || out == OUT_PAPER_USE_PAPER_SIZE) && !hasLayout) {
    fromDoc();
    // Only the size is replaced by the default paper's; the margins stay those of the document.
    if (IsInputPaperOverCustomMax(record, doc, printer)) GetDefaultPaperSize(record, defaultPaper, &size[0], &size[1]);
  } else if (out == OUT_PAPER_DOUBLE) {
    fromDoc();
  } else if (!hasLayout) {
    // Such papers carry their size in the document, and only the margins come from the user
    // paper's row.
    if (IsCustomPaperCode(out) || out == PAPER_USER) {
      size[0] = out == PAPER_USER ? doc->sizOutUserDefPaperMM_cx : doc->sizOutPaper_cx;
      size[1] = out == PAPER_USER ? doc->sizOutUserDefPaperMM_cy : doc->sizOutPaper_cy;
      const PaperSizeRow* user = FindPaperSizeEntry(record, PAPER_USER);
      if (user) fromRow(user, false);
      else margins[0] = margins[1] = margins[2] = margins[3] = 0;
    } else {
      const PaperSizeRow* row = FindPaperSizeEntry(record, out);
      if (!row) return FALSE;
      fromRow(row, true);
    }
  } else {
    size[0] = layout.width;
    size[1] = layout.length;
    for (int i = 0; i < 4; ++i) margins[i] = layout.margins[i];
  }
  // Comes after all the branches, so full bleed clears the margins wherever they came from.
  if (record->FullBleed && doc->nFullBleed) margins[0] = margins[1] = margins[2] = margins[3] = 0;
  return TRUE;
}

BOOL ResolveInputPaperRow(const FeatureRecord* record, const DocDMode* doc, SHORT* code, const PaperSizeRow** row,
                          const DEVMODEW* publicDM) {
  if (code) *code = 0;
  if (row) *row = nullptr;
  if (!doc) return FALSE;
  LONG a = doc->nPaperSize;
  // A form has no row in the model's list, so success here comes with a null row, which the caller
  // must expect.
  if (IsFormCode(a) && code) {
    *code = (SHORT)a;
    return TRUE;
  }
  // The public paper size goes first if there is one. With 9 stored and 8 public, row 8 is tried
  // and row 9 only if 8 is missing.
  LONG v = publicDM ? publicDM->dmPaperSize : a;
  if (a >= PAPER_CUSTOM_FIRST && a <= PAPER_CUSTOM_LAST) v = PAPER_USER;
  // For these two pairs the private code wins over the public one: 2499 with a public 44 is looked
  // up as 2499.
  if (a != v && ((a == 2499 && v == 44) || (a == 2312 && v == PAPER_USER))) v = a;
  const PaperSizeRow* found = record ? FindPaperSizeEntry(record, v) : nullptr;
  if (!found && record) found = FindPaperSizeEntry(record, a);
  if (!found) return FALSE;
  if (code) *code = (SHORT)found->head.value;
  if (row) *row = found;
  return TRUE;
}

int ReadStoredJobId(HANDLE printer, LPWSTR dest, DWORD capacity) {
  return ReadStoredJobValue(printer, u"JOBID", dest, capacity);
}

int ReadStoredJobName(HANDLE printer, LPWSTR dest, DWORD capacity) {
  return ReadStoredJobValue(printer, u"JOBNAME", dest, capacity);
}

// The copy ends at the first control character other than tab, line feed or carriage return; what
// follows it is dropped. No capacity is passed, so dest must hold the whole source and its
// terminator. A null source gives an empty text.
void CopyWithoutControlChars(LPCWSTR source, LPWSTR dest) {
  if (!dest) return;
  size_t n = 0;
  if (source) {
    for (; source[n]; ++n) {
      WCHAR c = source[n];
      if (c < 32 && c != 9 && c != 10 && c != 13) break;
      dest[n] = c;
    }
  }
  dest[n] = 0;
}
