/*
 * Carries settings between the public DEVMODEW and the driver's DocDMode, in both directions.
 * MergeDMode cuts an incoming DEVMODEW down to the fields it really holds, takes over the values
 * the model accepts, converts the layout settings and ends in UpdateCmnDModeArea, which writes the
 * document back to the public structure. A caller therefore reads back the value in force, not the
 * one that was refused. Paper ids, sizes and form names are looked up in a catalogue built anew
 * for each call. The Prc_ functions supply the process's feature record.
 */
#include "publicmerge.h"

#include <cstddef>
#include <cstring>

#include "adjusters.h"
#include "attach.h"
#include "bindingrules.h"
#include "colorrules.h"
#include "custompaperlimits.h"
#include "neighbours.h"
#include "outpaper.h"
#include "papercatalogue.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// A printer opened by name for one call.
struct PrinterByName {
  HANDLE h = nullptr;
  explicit PrinterByName(LPCWSTR name) {
    // An empty name or a failed open leaves h null, with which BuildPaperCatalogue lists only the
    // data-file papers.
    if (name && *name && !OpenPrinterW(const_cast<LPWSTR>(name), &h, nullptr)) h = nullptr;
  }
  ~PrinterByName() {
    if (h) ClosePrinter(h);
  }
};

// The public fields of an incoming DEVMODE: a copy of what its dmSize covers, with the field
// bits of members that lie beyond it dropped (a DEVMODE of an older or smaller kind).
struct FieldExtent {
  DWORD bit;
  size_t end;
};
#define FIELD_END(member) (offsetof(DEVMODEW, member) + sizeof(DEVMODEW::member))
// Some bits need more than their own member: the paper merge also reads length and width, and the
// resolution merge compares both directions, so their extents end at dmPaperWidth and
// dmYResolution.
const FieldExtent kMergedFields[] = {
    {DM_ORIENTATION, FIELD_END(dmOrientation)},   {DM_PAPERSIZE, FIELD_END(dmPaperWidth)},
    {DM_COPIES, FIELD_END(dmCopies)},             {DM_DEFAULTSOURCE, FIELD_END(dmDefaultSource)},
    {DM_PRINTQUALITY, FIELD_END(dmYResolution)},  {DM_YRESOLUTION, FIELD_END(dmYResolution)},
    {DM_DUPLEX, FIELD_END(dmDuplex)},             {DM_COLLATE, FIELD_END(dmCollate)},
    {DM_MEDIATYPE, FIELD_END(dmMediaType)},
};

DEVMODEW PublicPart(const DEVMODEW* in) {
  DEVMODEW copy{};
  // A longer structure is cut to the size known here, a shorter one leaves the rest of the copy
  // zero.
  size_t size = in->dmSize < sizeof(DEVMODEW) ? in->dmSize : sizeof(DEVMODEW);
  if (size < FIELD_END(dmFields)) return copy;  // no field can be told apart
  std::memcpy(&copy, in, size);
  DWORD fields = 0;
  for (const FieldExtent& f : kMergedFields) {
    // A structure that ends right after dmDuplex keeps DM_DUPLEX but loses DM_PRINTQUALITY,
    // because dmYResolution follows it.
    if ((copy.dmFields & f.bit) && f.end <= size) fields |= f.bit;
  }
  copy.dmFields = fields;
  return copy;
}

// Tests the difference both ways: 2100 and 2103 match, 2100 and 2104 do not.
BOOL Within3(LONG a, LONG b) { return a - b <= 3 && b - a <= 3; }

// The first data-file paper within 3 tenths of a millimetre of the size, or -1.
LONG MatchDataFilePaper(const PaperCatalogue& cat, LONG width, LONG length) {
  // Only the first dataFileRows papers are sure to have a row pointer. The row's own size is
  // compared, since the catalogue's user paper carries the document's size instead.
  for (DWORD i = 0; i < cat.dataFileRows; ++i) {
    const PaperSizeRow* row = cat.papers[i].row;
    if (Within3(row->length, length) && Within3(row->width, width)) return static_cast<LONG>(i);
  }
  return -1;
}

// Puts a public paper into the document with its size, margins and dependent settings. A paper the
// catalogue lacks changes nothing.
void MergePaper(const FeatureRecord* record, const DEVMODEW& in, DocDMode* doc, const DevOption* devOption,
                HANDLE printer) {
  PaperCatalogue cat;
  BuildPaperCatalogue(record, doc, devOption, printer, &cat);
  LONG id = in.dmPaperSize;
  LONG position;
  LONG matchedId = PAPER_USER;
  // An id of 0 asks for a paper by size alone: 2102 x 2969 picks a 2100 x 2970 row. When no row is
  // near enough, it becomes the user paper, if the catalogue has one.
  if (id == 0) {
    position = MatchDataFilePaper(cat, in.dmPaperWidth, in.dmPaperLength);
    if (position >= 0) matchedId = cat.papers[position].id;
    else position = cat.PositionOf(PAPER_USER);
  } else {
    position = cat.PositionOf(id);
  }
  if (position < 0) return;
  // Naming the current paper again changes nothing. The user paper goes on, because its size may
  // differ under the same id.
  if (doc->nPaperSize == id && id != PAPER_USER) return;
  doc->nPaperSize = static_cast<int16_t>(id == 0 ? matchedId : id);
  const CataloguePaper& paper = cat.papers[position];
  LONG width = paper.width, length = paper.length;
  if (doc->nPaperSize == PAPER_USER) {
    // The user size is forced into the model's limits, so a width below lower.width becomes
    // lower.width and one above upper.width becomes upper.width.
    PaperExtent lower{}, upper{};
    GetCustomPaperLimits(record, &lower, &upper);
    width = in.dmPaperWidth < lower.width ? lower.width : in.dmPaperWidth;
    width = width > upper.width ? upper.width : width;
    length = in.dmPaperLength < lower.length ? lower.length : in.dmPaperLength;
    length = length > upper.length ? upper.length : length;
    // The inch values are worked out anew only when the millimetre size changes, so a size that
    // stays the same keeps the inch values it had.
    if (width != doc->sizInUserDefPaperMM_cx || length != doc->sizInUserDefPaperMM_cy) {
      doc->sizInUserDefPaperMM_cx = static_cast<int16_t>(width);
      doc->sizInUserDefPaperMM_cy = static_cast<int16_t>(length);
      doc->sizInUserDefPaperIN_cx = PaperLengthInInches(record, width);
      doc->sizInUserDefPaperIN_cy = PaperLengthInInches(record, length);
    }
  }
  LONG margins[4];
  // A data-file paper brings its own margins; the other sources have none, so the model's
  // user-paper margins serve.
  if (paper.row && paper.source == CatalogueSource::DataFile) {
    margins[0] = paper.row->marginLeft, margins[1] = paper.row->marginTop;
    margins[2] = paper.row->marginRight, margins[3] = paper.row->marginBottom;
  } else {
    GetCustomPaperMargins(record, margins);
  }
  doc->rcMargin_left = static_cast<int16_t>(margins[0]);
  doc->rcMargin_top = static_cast<int16_t>(margins[1]);
  doc->rcMargin_right = static_cast<int16_t>(margins[2]);
  doc->rcMargin_bottom = static_cast<int16_t>(margins[3]);
  // Uses the limited size, not the one that was asked for.
  doc->sizPaper_cx = static_cast<int16_t>(width);
  doc->sizPaper_cy = static_cast<int16_t>(length);
  // Server forms keep a second copy of their size.
  if (doc->nPaperSize & PAPER_FORM_FLAG) {
    doc->sizServerPaper_cx = doc->sizPaper_cx;
    doc->sizServerPaper_cy = doc->sizPaper_cy;
  }
  // Follows the paper size, because the zoom is computed from the document as it now stands.
  if (doc->bScaleAuto) doc->nScale = static_cast<int16_t>(ComputeFitZoom(record, doc));
  // Only an output paper that follows the input takes the new size; one chosen separately keeps
  // its own.
  if (doc->nOutPaperSize == OUT_PAPER_SAME || doc->nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE) {
    doc->sizOutPaper_cx = doc->sizPaper_cx;
    doc->sizOutPaper_cy = doc->sizPaper_cy;
  }
}

template <class Row>
bool ListHasValue(const Row* list, LONG value) {
  // The list ends at an empty key; a null list holds no value.
  for (const Row* row = list; row && row->head.key[0]; ++row) {
    if (row->head.value == value) return true;
  }
  return false;
}

// The colour depth of the document's current resolution row (1 black and white, 24 colour): the
// row byResolution names among the rows of the current pair, else the first row of that pair.
SHORT CurrentResolutionDepth(const FeatureRecord* record, const DocDMode* doc) {
  const ResolutionRow* pairRow = nullptr;
  for (const ResolutionRow* r = record->ResolutionList; r && r->head.key[0]; ++r) {
    if (r->horizontal != doc->nResoH || r->vertical != doc->nResoV) continue;
    // byResolution tells rows of one pair apart, so an exact hit beats the first row remembered
    // below.
    if (r->head.value == doc->byResolution) return r->colorDepth;
    if (!pairRow) pairRow = r;
  }
  return pairRow ? pairRow->colorDepth : 24;
}

// A new resolution pair from the public DEVMODE. Several rows may offer the same pair (600 dpi
// in colour and 600 dpi black and white): the row of the document's current colour depth is
// taken, so a colour job stays in colour; without such a row, the last row of the pair.
void MergeResolution(const FeatureRecord* record, const DEVMODEW& in, DocDMode* doc) {
  // An unchanged pair returns early, which keeps the row chosen among several that share it.
  if (in.dmPrintQuality == doc->nResoH && in.dmYResolution == doc->nResoV) return;
  // The depth must be read before the fields below change, as it depends on the current pair and
  // row.
  const SHORT depth = CurrentResolutionDepth(record, doc);
  const ResolutionRow* last = nullptr;
  const ResolutionRow* sameDepth = nullptr;
  for (const ResolutionRow* row = record->ResolutionList; row && row->head.key[0]; ++row) {
    if (row->horizontal != in.dmPrintQuality || row->vertical != in.dmYResolution) continue;
    last = row;
    // The first row of the same depth is kept, while last goes on to the end of the list.
    if (!sameDepth && row->colorDepth == depth) sameDepth = row;
  }
  const ResolutionRow* row = sameDepth ? sameDepth : last;
  if (!row) return;  // a pair the model does not offer is ignored
  // The four fields come from one row and change together, so that byResolution still names a row
  // of the stored pair.
  doc->nResoH = row->horizontal;
  doc->nResoV = row->vertical;
  doc->nResoHV = row->third;
  doc->byResolution = static_cast<uint8_t>(row->head.value);
}

bool IsExcelParent(const DocDMode* doc) {
  WCHAR name[21] = {};
  std::memcpy(name, doc->szParentProcessName, sizeof(doc->szParentProcessName));
  // The limit of 15 is longer than the name, so its end is compared too: EXCEL.EXE matches in
  // either case, EXCEL.EXE2 does not.
  return _wcsnicmp(name, u"EXCEL.EXE", 15) == 0;
}

// Merges the public duplex setting without breaking a booklet. With Excel's job control in force
// the public field is ignored, and only a booklet's binding is adjusted.
void MergeDuplex(const FeatureRecord* record, const DEVMODEW& in, DocDMode* doc, bool excel) {
  bool booklet = IsBookletRule(record, doc);
  if (excel) {
    if (booklet) AdjustBindingForDocOrientation(doc);
    return;
  }
  if (!(in.dmFields & DM_DUPLEX)) return;
  // Values other than the two long- and short-edge ones count as one-sided.
  bool twoSided = in.dmDuplex == DMDUP_VERTICAL || in.dmDuplex == DMDUP_HORIZONTAL;
  // For a booklet, a one-sided request turns duplex off, while a two-sided one keeps the booklet
  // and only adjusts its binding.
  if (booklet) {
    if (!twoSided) doc->nDuplex = DUPLEX_ONE_SIDED;
    else AdjustBindingForCmnOrientation(doc, in.dmOrientation);
    return;
  }
  // A booklet kind stays even where the booklet rule does not hold, as the plain values below
  // would overwrite it.
  if (IsDuplexBookletKind(doc->nDuplex)) return;
  doc->nDuplex = twoSided ? 2 : 1;
  // Models with a binding edge store the side there; others go through the separate one- and
  // two-sided merges.
  if (record->BindingEdge) MergeDuplexBindingEdge(doc, twoSided ? in.dmDuplex : 1);
  else if (twoSided) MergeDuplexTwoSided(record, doc, &in);
  else MergeDuplexOneSided(doc);
}

}  // namespace

// Looks at the program running now, whereas IsExcelParent reads the name stored in the document.
BOOL IsExcelProcess() {
  WCHAR path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, so its file name cannot be relied on.
  if (n == 0 || n >= MAX_PATH) return FALSE;
  const WCHAR* file = path;
  for (const WCHAR* p = path; *p; ++p) {
    if (*p == u'\\' || *p == u'/') file = p + 1;
  }
  return _wcsicmp(file, u"EXCEL.EXE") == 0;
}

// Writes the document's settings into the public structure. Returns 0 and changes nothing when the
// record or either structure is missing.
LONG UpdateCmnDModeArea(const FeatureRecord* record, DEVMODEW* devMode, const DocDMode* doc,
                        const DevDMode* devDMode, LPVOID context, LPCWSTR printerName) {
  if (!record || !devMode || !doc) return 0;
  if (printerName) {
    std::memset(devMode->dmDeviceName, 0, sizeof(devMode->dmDeviceName));
    // Copies 31 characters at most, so the cleared 32-character field keeps its terminator.
    for (size_t i = 0; i < 31 && printerName[i]; ++i) devMode->dmDeviceName[i] = printerName[i];
  }
  devMode->dmOrientation = doc->nOrientation;
  devMode->dmPaperSize = doc->nPaperSize;
  devMode->dmPaperLength = doc->sizPaper_cy;
  devMode->dmPaperWidth = doc->sizPaper_cx;
  devMode->dmCopies = static_cast<short>(doc->nCopies);
  devMode->dmDefaultSource = doc->nDefaultSource;
  devMode->dmPrintQuality = doc->nResoH;
  devMode->dmColor = GetPublicColor(record, doc);
  LONG excelJobCtrl = 0;
  QueryExcelJobCtrl(record, printerName, &excelJobCtrl);
  BOOL excel = IsExcelProcess() && excelJobCtrl != 0;
  UpdateCmnDuplexFromDoc(record, devMode, doc, excel, &DefaultDocDMode());
  devMode->dmYResolution = doc->nResoV;
  // Other nTTFont values leave dmTTOption as the caller had it.
  if (doc->nTTFont == 0) devMode->dmTTOption = DMTT_SUBDEV;
  else if (doc->nTTFont == 1) devMode->dmTTOption = DMTT_DOWNLOAD;
  // Going through WORD stops sign extension: a stored -1 becomes 65535, not 4294967295.
  devMode->dmMediaType = static_cast<DWORD>(static_cast<WORD>(doc->nMediaType));
  devMode->dmICMMethod = doc->ColorICM_nMethod;
  devMode->dmICMIntent = doc->ColorICM_nIntent;
  devMode->dmFields |= DM_COLLATE;

  PrinterByName printer(printerName);
  PaperCatalogue cat;
  BuildPaperCatalogue(record, doc, devDMode ? &devDMode->Option : nullptr, printer.h, &cat);
  const CataloguePaper* paper = cat.At(cat.PositionOf(doc->nPaperSize));
  // A paper outside the catalogue has no name to give, so both the field bit and the old name are
  // cleared.
  if (!paper) {
    devMode->dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
    std::memset(devMode->dmFormName, 0, sizeof(devMode->dmFormName));
  } else if (devDMode && context) {
    // The name is renewed only when both devDMode and a context are given; without them the old
    // name stays.
    std::memset(devMode->dmFormName, 0, sizeof(devMode->dmFormName));
    for (size_t i = 0; i < 31 && paper->name[i]; ++i) devMode->dmFormName[i] = paper->name[i];
  }
  return 1;
}

// Returns 0 without changes when a needed pointer or the work memory is missing. A null input
// skips the merge, but the conversions and the write-back still run.
LONG MergeDMode(const FeatureRecord* record, DEVMODEW* out, DocDMode* doc, LPVOID context, const DEVMODEW* in,
                LPCWSTR printerName, const DevOption* devOption) {
  if (!record || !out || !doc) return 0;
  DevDMode* work = static_cast<DevDMode*>(LocalAlloc(LPTR, sizeof(DevDMode)));
  if (!work) return 0;
  // The work copy carries the caller's options, so the paper merge and the final write-back build
  // their catalogues from the same settings.
  ResetDevDMode(work);
  if (devOption) std::memcpy(&work->Option, devOption, sizeof(DevOption));
  if (in) {
    DEVMODEW pub = PublicPart(in);
    DWORD fields = pub.dmFields;
    if ((fields & DM_ORIENTATION) && (pub.dmOrientation == SHEET_PORTRAIT || pub.dmOrientation == SHEET_LANDSCAPE))
      doc->nOrientation = static_cast<uint8_t>(pub.dmOrientation);
    if (fields & DM_PAPERSIZE) {
      PrinterByName printer(printerName);
      MergePaper(record, pub, doc, &work->Option, printer.h);
    }
    if ((fields & DM_MEDIATYPE) && ListHasValue(record->MediaTypeList, static_cast<LONG>(pub.dmMediaType)))
      doc->nMediaType = static_cast<int16_t>(pub.dmMediaType);
    if (fields & DM_COPIES) {
      // With a maximum of 99, a request for 150 gives 99, and 0 or a negative count gives 1.
      LONG copies = pub.dmCopies > GetMaxCopies(record) ? GetMaxCopies(record) : pub.dmCopies;
      doc->nCopies = static_cast<uint16_t>(copies < 1 ? 1 : copies);
    }
    if ((fields & DM_DEFAULTSOURCE) && ListHasValue(record->InTrayList, pub.dmDefaultSource))
      doc->nDefaultSource = pub.dmDefaultSource;
    // Either bit is enough, as the merge compares both directions and looks for a row of that
    // pair.
    if (fields & (DM_PRINTQUALITY | DM_YRESOLUTION)) MergeResolution(record, pub, doc);
    LONG excelJobCtrl = 0;
    bool excel = QueryExcelJobCtrl(record, printerName, &excelJobCtrl) && excelJobCtrl != 0 && IsExcelParent(doc);
    // Comes after the orientation is stored, because the binding helpers work on the document.
    MergeDuplex(record, pub, doc, excel);
    // Collation goes straight to the output structure, not through the document;
    // UpdateCmnDModeArea sets its field bit later.
    if ((fields & DM_COLLATE) && (pub.dmCollate == 0 || pub.dmCollate == 1)) out->dmCollate = pub.dmCollate;
  }
  // The conversions change the document and so must come before it is written to the public
  // structure.
  ConvertBindingEdgeForDMode(record, doc);
  ConvertNupLayoutForSheet(doc);
  ConvertBookletOrderForSheet(doc);
  ConvertLayoutModeForSheet(record, doc);
  LONG result = UpdateCmnDModeArea(record, out, doc, work, context, printerName);
  LocalFree(work);
  return result;
}

LONG Prc_GetDriverVersion() { return DRIVER_VERSION_NUMBER; }

void Prc_NormalizeDMode(LPVOID, LPVOID, LPVOID, LPVOID) {}

LONG Prc_ResetDocDMode(DEVMODEW* devMode, DocDMode* doc, LPVOID context, LPCWSTR printerName) {
  if (doc) {
    // The defaults are laid out on a copy, so the process's image stays as attach made it.
    DocDMode* image = static_cast<DocDMode*>(LocalAlloc(LPTR, sizeof(DocDMode)));
    if (image) {
      std::memcpy(image, &DefaultDocDMode(), sizeof(DocDMode));
      ApplyCountryDefaultPaperTo(image);
      std::memcpy(doc, image, sizeof(DocDMode));
      LocalFree(image);
    } else {
      std::memcpy(doc, &DefaultDocDMode(), sizeof(DocDMode));
    }
    // Needs the defaults in place first, since it changes the document filled above.
    ApplyMonoDriverDefaults(doc, nullptr, printerName);
    PrinterByName printer(printerName);
    if (printer.h) ReadEasySetFirstOEMDev(printer.h, doc);
  }
  // No DevDMode is passed, so server forms are left out and a form name stays unless the paper is
  // unknown. The function returns 1 whatever was done.
  if (devMode && doc) UpdateCmnDModeArea(GetFeatureRecord(), devMode, doc, nullptr, context, printerName);
  return 1;
}

LONG Prc_UpdateCmnDModeArea(DEVMODEW* devMode, const DocDMode* doc, const DevDMode* devDMode, LPVOID context,
                            LPCWSTR printerName) {
  return UpdateCmnDModeArea(GetFeatureRecord(), devMode, doc, devDMode, context, printerName);
}

LONG Prc_MergeDMode(DEVMODEW* out, DocDMode* doc, LPVOID context, const DEVMODEW* in, LPCWSTR printerName,
                    const DevOption* devOption) {
  return MergeDMode(GetFeatureRecord(), out, doc, context, in, printerName, devOption);
}
