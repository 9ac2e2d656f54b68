// DevMode of the user-interface object: sizing, defaults, conversion and merge of the private
// block, and the public fields corrected from it on the way.
#include "devmodemerge.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "monodriver.h"
#include "custompaperdata.h"
#include "custompaperlimits.h"
#include "devmodecheck.h"
#include "bindingrules.h"
#include "duplexrules.h"
#include "deviceoptions.h"
#include "hostnames.h"
#include "inputtrays.h"
#include "outpaper.h"
#include "pluginmodule.h"
#include "winreg.h"
#include "wstr.h"

namespace {

const FeatureRecord* Record() { return Plugin().record; }

// A failed read and a value that is not four bytes long both give 0, so callers cannot tell them
// from a stored zero.
DWORD ReadPrinterDword(HANDLE printer, const WCHAR* name) {
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), sizeof(value),
                      &needed) != ERROR_SUCCESS || needed != sizeof(value)) {
    return 0;
  }
  return value;
}

// The buffer gets its full size and zeros first, so a stored value shorter than the record leaves
// the remaining fields zero instead of undefined.
bool ReadPrinterBlob(HANDLE printer, const WCHAR* name, std::vector<BYTE>* out, DWORD size) {
  out->assign(size, 0);
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, out->data(), size, &needed) == ERROR_SUCCESS;
}

}  // namespace

bool ReadDevOption(HANDLE printer, std::vector<BYTE>* out) {
  return printer && ReadPrinterBlob(printer, u"DevOption", out, kDevOptionSize);
}

namespace {

bool AnyFormsOffered(HANDLE printer) {
  std::vector<BYTE> devOption;
  if (!ReadDevOption(printer, &devOption)) return false;
  WORD word;
  // A non-zero word widens the choice of spooler forms: with it, forms whose Flags are not
  // FORM_USER are accepted too, as long as IsFormUsable agrees.
  std::memcpy(&word, devOption.data() + offsetof(DevOption, nUseServerForm), sizeof word);
  return word != 0;
}

// "LDCol" set, or a system newer than NT 4, keeps the collate field.
bool CollateFieldKept(HANDLE printer) {
  DWORD ldcol = printer ? ReadPrinterDword(printer, u"LDCol") : 0;
  OSVERSIONINFOW v{sizeof(v)};
  // When the version call fails the system counts as newer than NT 4, and the collate field is
  // kept.
  bool nt4 = GetVersionExW(&v) && v.dwMajorVersion == 4;
  return ldcol != 0 || !nt4;
}

// The first call only asks for the size. The pName pointers in the entries lead into this same
// buffer, so it must stay alive as long as an entry is used, and a copy of the vector would still
// point into the first one. On failure the result is empty and the count 0.
std::vector<BYTE> EnumForms(HANDLE printer, DWORD* count) {
  *count = 0;
  DWORD needed = 0, returned = 0;
  std::vector<BYTE> buffer;
  if (!printer) return buffer;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return buffer;
  buffer.resize(needed);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &returned)) return {};
  *count = returned;
  return buffer;
}

const FORM_INFO_1W* FormAt(const std::vector<BYTE>& forms, DWORD i) {
  return reinterpret_cast<const FORM_INFO_1W*>(forms.data()) + i;
}

const PaperSizeRow* PaperRowById(SHORT id) {
  const FeatureRecord* r = Record();
  if (!r || !r->PaperSizeList) return nullptr;
  // The table has no count; a row with an empty key ends it.
  for (const PaperSizeRow* row = r->PaperSizeList; row->head.key[0]; ++row) {
    if ((SHORT)row->head.value == id) return row;
  }
  return nullptr;
}

// The first paper-table row within `tolerance` tenths of a millimetre of the size.
const PaperSizeRow* PaperRowBySize(LONG width, LONG length, LONG tolerance) {
  const FeatureRecord* r = Record();
  if (!r || !r->PaperSizeList) return nullptr;
  for (const PaperSizeRow* row = r->PaperSizeList; row->head.key[0]; ++row) {
    if (std::abs(row->length - length) <= tolerance && std::abs(row->width - width) <= tolerance) return row;
  }
  return nullptr;
}

bool CustomPaperListHas(HANDLE printer, SHORT id) {
  std::vector<BYTE> rec;
  if (!printer || !ReadPrinterBlob(printer, u"CustomPaperData", &rec, sizeof(CustomPaperData))) return false;
  // User and device papers are searched as one run from entry 0: with counts 3 and 2, entries 0 to
  // 4 are looked at. A negative count is taken as none.
  const auto* list = reinterpret_cast<const CustomPaperData*>(rec.data());
  // Counts from printer data are bounded by the entries the record can hold.
  DWORD used = (DWORD)std::max<SHORT>(list->userCount, 0) + (DWORD)std::max<SHORT>(list->deviceCount, 0);
  used = std::min<DWORD>(used, CUSTOM_PAPER_ENTRIES);
  for (DWORD i = 0; i < used; ++i)
    if (static_cast<SHORT>(list->entries[i].paperId) == id) return true;
  return false;
}

bool ExcelHost() {
  WCHAR name[MAX_PATH] = {};
  if (!HostProcessFileName(name, MAX_PATH)) return false;
  return _wcsicmp(name, u"EXCEL.EXE") == 0;
}

DWORD ReadUserExcelJobCtrl(HANDLE printer) {
  DWORD value = Record() ? (DWORD)Record()->ExcelJobCtrlDefault : 0;
  ReadUserDword(printer, u"ExcelJobCtrl", &value);
  return value;
}

SHORT MaxCopies() {
  const FeatureRecord* r = Record();
  return (r && r->Copies.maximum > 0) ? r->Copies.maximum : 9999;
}

// A tray table row counts only when its key is one of these names, so a source that appears in the
// table under another key is still refused, and the merge then replaces it by the automatic tray.
bool IsKnownTraySource(SHORT source) {
  static const char* const kTrays[] = {"InTrayAuto", "InTray1", "InTray2", "InTray3", "InTray4", "InTray5",
                                       "InTray6",    "InTray7", "InTray8", "InTray9", "InTrayManual", "InTrayLCT"};
  for (const InputTrayRow* row = InputTrayTable(); row->paperSource; ++row) {
    for (const char* key : kTrays) {
      if (strcmp(row->trayKey, key) == 0 && (SHORT)row->paperSource == source) return true;
    }
  }
  return false;
}

SHORT AutoTraySource() {
  for (const InputTrayRow* row = InputTrayTable(); row->paperSource; ++row) {
    if (strcmp(row->trayKey, "InTrayAuto") == 0) return (SHORT)row->paperSource;
  }
  return DMBIN_AUTO;
}

// The last step of each mode that fills the block. It must stay last because it renews the
// checksum: a field changed afterwards would make IsPrivateChecksumValid fail on the next read.
void CommonTail(HANDLE printer, DocDMode* out) {
  std::memset(out->szParentProcessName, 0, sizeof(out->szParentProcessName));
  WCHAR name[MAX_PATH] = {};
  // The limit of 16 includes the terminator, so at most 15 characters of the host's name are kept;
  // without a name the field stays zeroed.
  if (HostProcessFileName(name, MAX_PATH)) lstrcpynW(out->szParentProcessName, name, 16);
  std::vector<BYTE> devOption;
  if (ReadDevOption(printer, &devOption) &&
      IsSecurePrintForced(Record(), reinterpret_cast<const DevOption*>(devOption.data()), Plugin().deviceOptions,
                          printer)) {
    // Overrides whatever output method the defaults or the merge left in the block.
    out->nOutputMethod = 3;
  }
  UpdateDModeChecksum(out);
}

// The public fields of a default DEVMODE, all taken from the default block so that the two
// never disagree: the paper's id with its size, orientation, copies and duplex beside the tray,
// media type, resolution and colour.
void PublishDefaults(const DocDMode& b, DEVMODEW* pub) {
  pub->dmPaperSize = b.nPaperSize;
  // The public size is replaced only when both sides are positive, so half a size never gets in.
  if (b.sizPaper_cx > 0 && b.sizPaper_cy > 0) {
    pub->dmPaperWidth = b.sizPaper_cx;
    pub->dmPaperLength = b.sizPaper_cy;
  }
  if (b.nOrientation == DMORIENT_PORTRAIT || b.nOrientation == DMORIENT_LANDSCAPE) pub->dmOrientation = b.nOrientation;
  if (b.nCopies > 0) pub->dmCopies = (short)std::min<LONG>(b.nCopies, MaxCopies());
  UpdateCmnDuplex(Record(), pub, &b, FALSE, nullptr, FALSE);
  pub->dmMediaType = (DWORD)(LONG)b.nMediaType;
  pub->dmDefaultSource = b.nDefaultSource;
  pub->dmPrintQuality = b.nResoH;
  pub->dmYResolution = b.nResoV;
  pub->dmColor = (Record() && Record()->ColorKind == 2) ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
}

HRESULT DefaultMode(POEMDMPARAM p) {
  if (!p->pOEMDMOut) return E_FAIL;
  DocDMode* out = static_cast<DocDMode*>(p->pOEMDMOut);
  *out = DefaultDocDMode();
  // Adjusts the fresh default block, so it has to follow the assignment above and come before the
  // block is published.
  ApplyMonoDriverDefaults(out, p->hPrinter, nullptr);
  if (p->pPublicDMIn) PublishDefaults(*out, p->pPublicDMIn);
  if (out->nColorMatch != COLOR_MATCH_ICM) out->ColorICM_nMethod = 1;
  if (p->pPublicDMOut) {
    DWORD ldcol = p->hPrinter ? ReadPrinterDword(p->hPrinter, u"LDCol") : 0;
    if (CollateFieldKept(p->hPrinter)) {
      p->pPublicDMOut->dmFields |= DM_COLLATE;
    } else {
      p->pPublicDMOut->dmFields &= ~DM_COLLATE;
    }
    // The field bit and the value are decided apart: on a system newer than NT 4 without "LDCol"
    // the bit is set but the value is DMCOLLATE_FALSE. The block's own collate flag is cleared in
    // both cases.
    p->pPublicDMOut->dmCollate = ldcol ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    out->bCollate = 0;
    p->pPublicDMOut->dmICMMethod = DMICMMETHOD_NONE;
  }
  CommonTail(p->hPrinter, out);
  return S_OK;
}

void TakePublicCopiesAndOrientation(POEMDMPARAM p, DocDMode* out);

// Fills the output block from the input block, or from the defaults when the input is not valid
// for this model. The caller must have put a header into the output block beforehand, because its
// size word limits the copy.
void ConvertPrivateBlock(POEMDMPARAM p) {
  const DEVMODEW* pubIn = p->pPublicDMIn;
  const BYTE* in = static_cast<const BYTE*>(p->pOEMDMIn);
  BYTE* outBytes = static_cast<BYTE*>(p->pOEMDMOut);
  DocDMode* out = static_cast<DocDMode*>(p->pOEMDMOut);
  if (!IsPrivateBlockValid(p->hPrinter, pubIn, in)) {
    *out = DefaultDocDMode();
    // The public copies and orientation still hold for the defaults, or the block and the
    // public fields would disagree about them.
    TakePublicCopiesAndOrientation(p, out);
    return;
  }
  // The output's header words are saved now because the copy below overwrites them. A valid input
  // declares 11312 bytes, so it is the output's size that can shorten the copy: if it says 8000,
  // then 8000 bytes are carried and the rest of the output stays as it was.
  DWORD inSize, outSize, signature, version;
  std::memcpy(&inSize, in, 4);
  std::memcpy(&outSize, outBytes, 4);
  std::memcpy(&signature, outBytes + 4, 4);
  std::memcpy(&version, outBytes + 8, 4);
  // Only the part both blocks hold is carried, and never more than the block itself; the bytes
  // a larger block declares beyond it belong to nobody here.
  DWORD carry = std::min({inSize, outSize, kDocDModeSize});
  // memmove, since the input and output blocks may be the same memory or overlap.
  std::memmove(outBytes, in, carry);
  std::memcpy(outBytes, &outSize, 4);
  std::memcpy(outBytes + 4, &signature, 4);
  std::memcpy(outBytes + 8, &version, 4);
  TakePublicCopiesAndOrientation(p, out);
  // Size and version end up as this driver's own; the signature stays the output's, and only a
  // merge writes it anew.
  out->dwSize = kDocDModeSize;
  out->dwVersion = kDocDModeVersion;
}

void TakePublicCopiesAndOrientation(POEMDMPARAM p, DocDMode* out) {
  const DEVMODEW* pubIn = p->pPublicDMIn;
  if (pubIn && (pubIn->dmFields & DM_COPIES)) {
    // Brings the count into the range 1 to MaxCopies: -5 or 0 becomes 1, and 12000 becomes 9999
    // where the model sets no maximum. Block and public output get the same number.
    LONG copies = std::min<LONG>(pubIn->dmCopies, MaxCopies());
    if (copies <= 0) copies = 1;
    out->nCopies = (WORD)copies;
    if (p->pPublicDMOut) p->pPublicDMOut->dmCopies = (short)copies;
  }
  // An orientation other than 1 or 2 is ignored, and the one already in the block stays.
  if (pubIn && (pubIn->dmFields & DM_ORIENTATION) && (pubIn->dmOrientation == 1 || pubIn->dmOrientation == 2)) {
    out->nOrientation = (BYTE)pubIn->dmOrientation;
    if (p->pPublicDMOut) p->pPublicDMOut->dmOrientation = out->nOrientation;
  }
}

// Settles the paper id first, then the public size that belongs to it, and last the block's paper
// fields. Each stage reads the one before, so their order matters.
void MergePaper(POEMDMPARAM p, DocDMode* out, bool anyForms) {
  const DEVMODEW& in = *p->pPublicDMIn;
  DEVMODEW& pub = *p->pPublicDMOut;
  // An id of 0 passes as it is, and the block's paper is then found by size further down. An
  // unknown id is matched by size only if the output already names a paper; otherwise the output
  // id stays 0.
  if (IsPaperSizeKnown(p->hPrinter, in.dmPaperSize, anyForms) || in.dmPaperSize == 0) {
    pub.dmPaperSize = in.dmPaperSize;
  } else if (pub.dmPaperSize != 0) {
    pub.dmPaperSize = MatchPaperSize(p->hPrinter, in);
  }
  SHORT id = pub.dmPaperSize;
  // Custom papers have no size of their own to look up, so the incoming one is used, forced into
  // the model's limits. With a width range of 900 to 3200, a width of 500 becomes 900.
  if (id == DMPAPER_USER || (id >= 512 && id <= 1021)) {
    PaperExtent lower{}, upper{};
    GetCustomPaperLimits(Record(), &lower, &upper);
    LONG w = std::min<LONG>(std::max<LONG>(in.dmPaperWidth, lower.width), upper.width);
    LONG l = std::min<LONG>(std::max<LONG>(in.dmPaperLength, lower.length), upper.length);
    pub.dmPaperWidth = (short)w;
    pub.dmPaperLength = (short)l;
  } else if (id & 0x1000) {
    DWORD count = 0;
    std::vector<BYTE> forms = EnumForms(p->hPrinter, &count);
    for (DWORD i = 0; i < count; ++i) {
      const FORM_INFO_1W* f = FormAt(forms, i);
      // A form's id is its place in the enumeration, counted from 1, with 0x1000 added: the third
      // form is 0x1003.
      if ((SHORT)((i + 1) | 0x1000) != id) continue;
      if (IsFormUsable(*f) && (anyForms || f->Flags == FORM_USER)) {
        // Forms are measured in thousandths of a millimetre and DEVMODE in tenths, so this rounds
        // to the nearest tenth: 215900 gives 2159 and 215970 gives 2160. A form that may not be
        // offered leaves the public size as it was.
        pub.dmPaperWidth = (short)((f->Size.cx + 50) / 100);
        pub.dmPaperLength = (short)((f->Size.cy + 50) / 100);
      }
      break;
    }
  } else if (const PaperSizeRow* row = PaperRowById(id)) {
    pub.dmPaperWidth = (short)row->width;
    pub.dmPaperLength = (short)row->length;
  }
  pub.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  out->nPaperSize = pub.dmPaperSize;
  // Only the block gets a paper here; the public id stays 0. A table row within 0.3 mm of the
  // incoming size is taken, or else the user paper.
  if (out->nPaperSize == 0) {
    const PaperSizeRow* row = PaperRowBySize(in.dmPaperWidth, in.dmPaperLength, 3);
    out->nPaperSize = row ? (SHORT)row->head.value : (SHORT)DMPAPER_USER;
  }
  if (out->nPaperSize == DMPAPER_USER) {
    // The inch values are worked out again only when the millimetre size changed, so a stored inch
    // size does not drift by rounding in repeated merges.
    if (out->sizInUserDefPaperMM_cx != pub.dmPaperWidth || out->sizInUserDefPaperMM_cy != pub.dmPaperLength) {
      out->sizInUserDefPaperMM_cx = pub.dmPaperWidth;
      out->sizInUserDefPaperMM_cy = pub.dmPaperLength;
      bool mfp = Record() && Record()->MfpFigure;
      LONG scale = mfp ? 1000 : 100;
      // Converts tenths of a millimetre to inches, with 127 added to round. A width of 2100 gives
      // 827 hundredths at scale 100, or 8268 thousandths at scale 1000.
      out->sizInUserDefPaperIN_cx = (out->sizInUserDefPaperMM_cx * scale + 127) / 254;
      out->sizInUserDefPaperIN_cy = (out->sizInUserDefPaperMM_cy * scale + 127) / 254;
    }
    out->sizPaper_cx = out->sizInUserDefPaperMM_cx;
    out->sizPaper_cy = out->sizInUserDefPaperMM_cy;
  } else {
    out->sizPaper_cx = pub.dmPaperWidth;
    out->sizPaper_cy = pub.dmPaperLength;
  }
  // The output paper that follows the document paper follows it here too.
  RecomputePaperFields(out);
}

void MergeDuplex(POEMDMPARAM p, DocDMode* out, const DocDMode* in, bool excelHost) {
  const FeatureRecord* r = Record();
  const DEVMODEW& pubIn = *p->pPublicDMIn;
  DEVMODEW& pubOut = *p->pPublicDMOut;
  const DocDMode& def = DefaultDocDMode();
  // For the Excel host the incoming block decides duplex and binding, and the public kind is not
  // merged into it. Both fields are set before the booklet test and UpdateCmnDuplex, which are
  // handed this block.
  if (excelHost) {
    pubOut.dmDuplex = pubIn.dmDuplex;
    out->nDuplex = in->nDuplex;
    out->nBinding = in->nBinding;
    if (IsBookletRule(r, out)) AdjustBindingForDocOrientation(out);
    UpdateCmnDuplex(r, &pubOut, out, TRUE, &def, TRUE);
    return;
  }
  // Without the field bit the public kind means nothing, so the block keeps the duplex it was
  // converted with.
  if (!(pubIn.dmFields & DM_DUPLEX)) return;
  MergePublicDuplex(pubIn, &pubOut, out);
}

void MergeResolution(const DEVMODEW& in, DocDMode* out) {
  const FeatureRecord* r = Record();
  // One of the two bits is enough to start the search, but a row must match both values; a pair
  // the model does not list leaves the block's resolution alone.
  if (!(in.dmFields & (DM_PRINTQUALITY | DM_YRESOLUTION)) || !r || !r->ResolutionList) return;
  for (const ResolutionRow* row = r->ResolutionList; row->head.key[0]; ++row) {
    if (row->horizontal != in.dmPrintQuality || row->vertical != in.dmYResolution) continue;
    // Also stops later rows with the same pair once the first was taken. So nResoHV comes from the
    // first such row, while the inner loop, which runs to the end, takes byResolution from the
    // last.
    if (out->nResoH == in.dmPrintQuality && out->nResoV == in.dmYResolution) continue;
    out->nResoH = row->horizontal;
    out->nResoV = row->vertical;
    out->nResoHV = row->third;
    for (const ResolutionRow* last = r->ResolutionList; last->head.key[0]; ++last) {
      if (last->horizontal == out->nResoH && last->vertical == out->nResoV) out->byResolution = (BYTE)last->head.value;
    }
  }
}

// Moves the binding to the values used for the edge in force. The two tables are each other's
// inverse: on the long edge 6 becomes 0, on the short edge 0 becomes 6. A value already on the
// right side is not listed and stays, so a second run changes nothing.
void MapTwoSidedBinding(DocDMode* out) {
  static const BYTE kLong[][2] = {{4, 2}, {5, 3}, {6, 0}, {7, 1}, {11, 10}};
  static const BYTE kShort[][2] = {{0, 6}, {1, 7}, {2, 4}, {3, 5}, {10, 11}};
  bool longEdge = IsDuplexLongEdgeBinding(Record(), out->nOrientation, out);
  for (const auto& m : longEdge ? kLong : kShort) {
    if (out->nBinding == m[0]) {
      out->nBinding = m[1];
      break;
    }
  }
}

// Switches the overlay off and clears its file name when the user has no registered forms, that is
// when "FormCount" is zero or cannot be read. It applies only to models whose Overlay_DlgType is
// 0.
void CheckOverlay(HANDLE printer, const DocDMode* in, DocDMode* out) {
  const FeatureRecord* r = Record();
  if (!r || r->Overlay_DlgType != 0 || !in->bOverlay) return;
  DWORD forms = 0;
  if (ReadUserDword(printer, u"FormCount", &forms) && forms != 0) return;
  out->bOverlay = 0;
  std::memset(out->szOvlFname_PS, 0, sizeof(out->szOvlFname_PS));
}

HRESULT ConvertOrMerge(DWORD mode, POEMDMPARAM p) {
  // The private block is converted first, because the steps below correct fields in the result and
  // the copy would undo them.
  if (p->pOEMDMIn && p->pOEMDMOut) ConvertPrivateBlock(p);
  DocDMode* out = static_cast<DocDMode*>(p->pOEMDMOut);
  if (mode == OEMDM_MERGE && out) {
    out->dwSize = kDocDModeSize;
    out->signature[0] = 'S', out->signature[1] = 'P', out->signature[2] = 'L', out->signature[3] = 'X';
    out->dwVersion = kDocDModeVersion;
  }
  // Correcting fields needs both public DEVMODEs and the input block. If one is missing, the
  // output block is only completed and given its checksum, and the call still succeeds.
  if (!p->pPublicDMIn || !p->pOEMDMIn || !p->pPublicDMOut) {
    if (out) CommonTail(p->hPrinter, out);
    return S_OK;
  }
  if (!out) return S_OK;
  const DocDMode* in = static_cast<const DocDMode*>(p->pOEMDMIn);
  const DEVMODEW& pubIn = *p->pPublicDMIn;
  DEVMODEW& pubOut = *p->pPublicDMOut;
  bool anyForms = AnyFormsOffered(p->hPrinter);
  if (CollateFieldKept(p->hPrinter)) {
    pubOut.dmFields |= DM_COLLATE;
    pubOut.dmCollate = pubIn.dmCollate;
  } else {
    pubOut.dmFields &= ~DM_COLLATE;
    pubOut.dmCollate = 0;
  }
  bool excelHost = ExcelHost() && ReadUserExcelJobCtrl(p->hPrinter) != 0;
  // Done before MergeDuplex, which leaves the public kind out of the block in this case.
  if (excelHost) pubOut.dmFields &= ~DM_DUPLEX;
  MergePaper(p, out, anyForms);
  if ((pubIn.dmFields & DM_SCALE) && pubIn.dmScale != 0) pubOut.dmScale = pubIn.dmScale;
  // A source outside the known trays is replaced by the automatic tray, and the block receives the
  // same value below so that the two agree.
  pubOut.dmDefaultSource = IsKnownTraySource(pubIn.dmDefaultSource) ? pubIn.dmDefaultSource : AutoTraySource();
  pubOut.dmFields |= DM_DEFAULTSOURCE;
  pubOut.dmICMMethod = in->ColorICM_nMethod;
  out->nDefaultSource = pubOut.dmDefaultSource;
  MergeDuplex(p, out, in, excelHost);
  MergeResolution(pubIn, out);
  // These two steps rework the binding that MergeDuplex has just settled, so they cannot come
  // before it.
  if (Record() && Record()->BindingEdge == 1) ConvertBindingEdgeForSheet(Record(), out);
  if (out->nDuplex == DUPLEX_TWO_SIDED) MapTwoSidedBinding(out);
  CheckOverlay(p->hPrinter, in, out);
  CommonTail(p->hPrinter, out);
  return S_OK;
}

}  // namespace

HRESULT RunOemDevMode(DWORD mode, POEMDMPARAM p) {
  if (!p || mode < OEMDM_SIZE || mode > OEMDM_MERGE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  switch (mode) {
    // Besides reporting the size needed, this completes a block if the caller passed one. The
    // block must already be filled, as only the common fields and the checksum are written.
    case OEMDM_SIZE:
      p->cbBufSize = kDocDModeSize;
      if (p->pOEMDMOut) CommonTail(p->hPrinter, static_cast<DocDMode*>(p->pOEMDMOut));
      return S_OK;
    case OEMDM_DEFAULT:
      return DefaultMode(p);
    // Only convert and merge get here, since the range test above refuses everything else.
    default:
      return ConvertOrMerge(mode, p);
  }
}

// A form qualifies through one of three size ranges (user, long length, large), each within the
// overall limits, or by having exactly the size of a table paper. Two vetoes follow: a form wider
// than long on models that forbid it, and a form named like a table paper, which the model offers
// already.
bool IsFormUsable(const FORM_INFO_1W& form) {
  const FeatureRecord* r = Record();
  if (!r) return false;
  LONG w = form.Size.cx, l = form.Size.cy;
  // The model's limits are in tenths of a millimetre and forms in micrometres, so a minimum of 900
  // admits widths from 90000 on.
  auto within = [](LONG v, LONG lo, LONG hi) { return v >= lo * 100 && v <= hi * 100; };
  bool inOverall = within(w, r->UserPaperMinWidth, r->UserPaperMaxWidth) &&
                   within(l, r->UserPaperMinLength, r->UserPaperMaxLength);
  bool user = inOverall && within(w, r->UserPaper_Width.minimum, r->UserPaper_Width.maximum) &&
              within(l, r->UserPaper_Length.minimum, r->UserPaper_Length.maximum);
  bool longLength = inOverall && r->UseLongLengthPaper &&
                    within(w, r->UserLongLengthPaper_Width.minimum, r->UserLongLengthPaper_Width.maximum) &&
                    within(l, r->UserLongLengthPaper_Length.minimum, r->UserLongLengthPaper_Length.maximum);
  bool large = inOverall && r->UseLargeCustomPaper &&
               within(w, r->UserLargePaper_Width.minimum, r->UserLargePaper_Width.maximum) &&
               within(l, r->UserLargePaper_Length.minimum, r->UserLargePaper_Length.maximum);
  bool qualifies = user || longLength || large;
  if (!user && r->PaperSizeList) {
    for (const PaperSizeRow* row = r->PaperSizeList; row->head.key[0]; ++row) {
      if (row->width * 100 == w && row->length * 100 == l) qualifies = true;
    }
  }
  if (r->Paper_L_LargerThan_W && w > l) qualifies = false;
  if (qualifies && form.pName && r->PaperSizeList) {
    char name[128] = {};
    WideCharToMultiByte(CP_UTF8, 0, form.pName, -1, name, sizeof(name) - 1, nullptr, nullptr);
    for (const PaperSizeRow* row = r->PaperSizeList; row->head.key[0]; ++row) {
      if (wcscmp(row->name, form.pName) == 0 || strcmp(row->head.key, name) == 0) return false;
    }
  }
  return qualifies;
}

bool IsPaperSizeKnown(HANDLE printer, SHORT id, bool anyForms) {
  if (id & 0x1000) {
    DWORD count = 0;
    std::vector<BYTE> forms = EnumForms(printer, &count);
    // Undoes the numbering of form ids: 0x1003 is index 2. The bare flag 0x1000 gives -1 and fails
    // the test below, as do negative ids.
    LONG index = (LONG)(id - 0x1000) - 1;
    if (index >= 0 && (DWORD)index < count) {
      const FORM_INFO_1W* f = FormAt(forms, (DWORD)index);
      if (IsFormUsable(*f) && (anyForms || f->Flags == FORM_USER)) return true;
    }
  }
  const FeatureRecord* r = Record();
  if (r && r->SetCustomPaper_Device && r->DeviceCustomPaperDlgOpen == 2 && id >= 512 && id <= 1021 &&
      CustomPaperListHas(printer, id)) {
    return true;
  }
  return PaperRowById(id) != nullptr;
}

SHORT MatchPaperSize(HANDLE printer, const DEVMODEW& in) {
  DWORD count = 0;
  std::vector<BYTE> forms = EnumForms(printer, &count);
  // The public id is tried as a plain form number without the flag. If form 120 is a usable user
  // form of the same size, the answer is 0x1078. Here the form's size is cut to tenths, not
  // rounded.
  LONG i = in.dmPaperSize;
  if (i >= 1 && (DWORD)i <= count) {
    const FORM_INFO_1W* f = FormAt(forms, (DWORD)(i - 1));
    if (f->Flags == FORM_USER && IsFormUsable(*f) && f->Size.cx / 100 == in.dmPaperWidth &&
        f->Size.cy / 100 == in.dmPaperLength) {
      return (SHORT)(i | 0x1000);
    }
  }
  // Next a table paper within 0.1 mm is taken; failing that, the id goes back unchanged, so the
  // result may still be unknown.
  if (const PaperSizeRow* row = PaperRowBySize(in.dmPaperWidth, in.dmPaperLength, 1)) return (SHORT)row->head.value;
  return in.dmPaperSize;
}

// Works along a chain: the document size is settled first, then copied to the server paper for a
// form and to an output paper that follows the document. An id without a table row keeps the size
// already in the block, which is why MergePaper sets it before calling.
void RecomputePaperFields(DocDMode* out) {
  if (!out) return;
  if (out->nPaperSize == DMPAPER_USER) {
    out->sizPaper_cx = out->sizInUserDefPaperMM_cx;
    out->sizPaper_cy = out->sizInUserDefPaperMM_cy;
  } else if (const PaperSizeRow* row = PaperRowById(out->nPaperSize)) {
    out->sizPaper_cx = (SHORT)row->width;
    out->sizPaper_cy = (SHORT)row->length;
  }
  if (out->nPaperSize & PAPER_FORM_FLAG) {
    out->sizServerPaper_cx = out->sizPaper_cx;
    out->sizServerPaper_cy = out->sizPaper_cy;
  }
  const LONG output = out->nOutPaperSize;
  if (output == OUT_PAPER_SAME || output == OUT_PAPER_USE_PAPER_SIZE) {
    out->sizOutPaper_cx = out->sizPaper_cx;
    out->sizOutPaper_cy = out->sizPaper_cy;
  } else if (output == DMPAPER_USER) {
    out->sizOutPaper_cx = out->sizOutUserDefPaperMM_cx;
    out->sizOutPaper_cy = out->sizOutUserDefPaperMM_cy;
  } else if (const PaperSizeRow* row = PaperRowById((SHORT)output)) {
    out->sizOutPaper_cx = (SHORT)row->width;
    out->sizOutPaper_cy = (SHORT)row->length;
  }
}

void MergePublicDuplex(const DEVMODEW& pubIn, DEVMODEW* pubOut, DocDMode* out) {
  const FeatureRecord* r = Record();
  // Everything but 2 and 3 counts as one-sided, so a stray public value cannot reach the block.
  const int kind = (pubIn.dmDuplex == 2 || pubIn.dmDuplex == 3) ? pubIn.dmDuplex : 1;
  const BYTE target = kind == 1 ? 1 : 2;
  // A booklet gives way only to a one-sided kind. A two-sided kind leaves it in place and just
  // adapts its binding to the public orientation.
  if (IsBookletRule(r, out)) {
    if (kind == 1) {
      out->nDuplex = target;
    } else {
      AdjustBindingForCmnOrientation(out, pubIn.dmOrientation);
    }
  } else if (!IsDuplexBookletKind(out->nDuplex)) {
    out->nDuplex = target;
    if (r && r->BindingEdge == 1) {
      MergeDuplexBindingEdge(out, kind);
    } else if (kind == 1) {
      MergeDuplexOneSided(out);
    } else {
      MergeDuplexTwoSided(r, out, &pubIn);
    }
  }
  // The public kind is taken from the merged block, not from the request, so it shows what the
  // block really holds.
  UpdateCmnDuplex(r, pubOut, out, FALSE, &DefaultDocDMode(), TRUE);
}

BOOL AgreeOnDuplex(DEVMODEW* devMode, DocDMode* block, const DocDMode& before) {
  if (!devMode || !block) return FALSE;
  const FeatureRecord* r = Record();
  // The kind the block published before the ticket was read: a public kind other than that one
  // is what the ticket asked for, and it is merged in as the device-mode merge does (the edge
  // of a two-sided kind becomes the block's binding). A booklet the ticket's private side keeps
  // is not undone by a one-sided public kind, as the ticket's validation keeps it too.
  DEVMODEW published = *devMode;
  UpdateCmnDuplex(r, &published, &before, FALSE, nullptr, FALSE);
  const bool oneSided = devMode->dmDuplex != DMDUP_VERTICAL && devMode->dmDuplex != DMDUP_HORIZONTAL;
  const DocDMode was = *block;
  const short wasDuplex = devMode->dmDuplex;
  // If the block published 1 before and the ticket now says 2, the public side was changed and is
  // merged in. If both are 1, any change came through the private side, and the block is published
  // instead.
  if (published.dmDuplex != devMode->dmDuplex && !(oneSided && IsBookletRule(r, block))) {
    // Copied because the merge reads the request while it writes to the same DEVMODE.
    const DEVMODEW in = *devMode;
    MergePublicDuplex(in, devMode, block);
  } else {
    // Otherwise the block's duplex, booklet and binding, as the ticket's private side left
    // them, are published.
    UpdateCmnDuplex(r, devMode, block, FALSE, nullptr, FALSE);
  }
  devMode->dmFields |= DM_DUPLEX;
  // Any differing byte of the block counts as a change; setting the DM_DUPLEX bit alone does not.
  return wasDuplex != devMode->dmDuplex || std::memcmp(&was, block, sizeof(was)) != 0;
}
