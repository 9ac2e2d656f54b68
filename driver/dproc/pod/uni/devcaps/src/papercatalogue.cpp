/*
 * Gathers the papers a printer offers into one vector: the model's data-file rows, then the papers
 * stored for the printer, the papers the device reports and the server's forms.
 * BuildPaperCatalogue runs the sources in that order and PositionOf returns the first match, so an
 * earlier source wins when two share an id. Sizes are brought to tenths of a millimetre, 2100 for
 * 210 mm. Without a printer handle the catalogue holds data-file rows alone.
 */
#include "papercatalogue.h"

#include <cstring>

#include "custompaper.h"
#include "devicecustompaper.h"
#include "outpaper.h"
#include "winnls.h"
#include "wstr.h"

namespace {

// The source field may lack a terminator, so srcChars bounds the read; dest needs room for
// CATALOGUE_NAME_CHARS + 1. A null source gives an empty name.
void CopyName(WCHAR* dest, const WCHAR* src, size_t srcChars) {
  size_t n = 0;
  while (src && n < srcChars && n < CATALOGUE_NAME_CHARS && src[n]) dest[n] = src[n], ++n;
  dest[n] = 0;
}

CataloguePaper Paper(WORD id, CatalogueSource source, LONG width, LONG length) {
  CataloguePaper p{};
  p.id = id;
  p.source = source;
  p.width = width;
  p.length = length;
  return p;
}

struct LocalBlock {
  void* p;
  // LPTR zeroes the memory. The allocation can fail, so users test p first; LocalFree takes null.
  explicit LocalBlock(size_t size) : p(LocalAlloc(LPTR, size)) {}
  ~LocalBlock() { LocalFree(p); }
};

void AddDataFileRows(const FeatureRecord* record, const DocDMode* doc, PaperCatalogue* cat) {
  if (!record->PaperSizeList) return;
  // A row with an empty key or a value of 0 ends the list.
  for (const PaperSizeRow* row = record->PaperSizeList; row->head.key[0] && row->head.value != 0; ++row) {
    bool user = row->head.value == PAPER_USER;
    // The user-size row takes its size from the document, because the user sets it there.
    CataloguePaper p = Paper(static_cast<WORD>(row->head.value), CatalogueSource::DataFile,
                             user ? doc->sizInUserDefPaperMM_cx : row->width,
                             user ? doc->sizInUserDefPaperMM_cy : row->length);
    CopyName(p.name, row->name, 48);
    p.row = row;
    cat->papers.push_back(p);
  }
  // This count equals the vector's size only while no other source has added papers, so the data
  // file must come first.
  cat->dataFileRows = static_cast<DWORD>(cat->papers.size());
}

void AddStoredPaper(const CustomPaperEntry& e, CatalogueSource source, PaperCatalogue* cat) {
  // Stored sizes are thousandths of a millimetre, rounded to the nearest tenth: 210049 gives 2100,
  // 210050 gives 2101.
  CataloguePaper p = Paper(e.paperId, source, (e.width + 50) / 100, (e.length + 50) / 100);
  CopyName(p.name, e.name, 68);
  cat->papers.push_back(p);
}

void AddDevicePapers(HANDLE printer, PaperCatalogue* cat) {
  LocalBlock block(sizeof(DeviceCustomPaperData));
  auto* device = static_cast<DeviceCustomPaperData*>(block.p);
  if (!device || LoadDeviceCustomPaperData(printer, device) != 0) return;
  DWORD count = device->count > DEVICE_CUSTOM_PAPER_COUNT ? DEVICE_CUSTOM_PAPER_COUNT : device->count;
  for (DWORD i = 0; i < count; ++i) {
    const DeviceCustomPaperEntry& e = device->entries[i];
    CataloguePaper p = Paper(e.paperId, CatalogueSource::Device, e.width, e.length);
    // One byte more than the field, so a name that fills it still ends in zero.
    CHAR name[sizeof(e.name) + 1] = {};
    std::memcpy(name, e.name, sizeof(e.name));
    MultiByteToWideChar(CP_ACP, 0, name, -1, p.name, CATALOGUE_NAME_CHARS + 1);
    p.name[CATALOGUE_NAME_CHARS] = 0;
    cat->papers.push_back(p);
  }
}

void AddServerForms(const FeatureRecord* record, const CustomPaperData* list, HANDLE printer,
                    PaperCatalogue* cat) {
  FormList forms;
  if (!EnumPrinterForms(printer, &forms)) return;
  for (DWORD i = 0; i < forms.count; ++i) {
    const FORM_INFO_1W* form = forms.form(i);
    // Refused forms still use up their index, so an id follows the server's numbering: the third
    // form is 3 | PAPER_FORM_FLAG even if the second was skipped.
    if (!IsCustomPaperAcceptable(record, list, form, nullptr)) continue;
    // Sizes in 0.1 mm rounded up, as the sheets' paper lists take them.
    CataloguePaper p = Paper(static_cast<WORD>((i + 1) | PAPER_FORM_FLAG), CatalogueSource::ServerForm,
                             (form->Size.cx + 99) / 100, (form->Size.cy + 99) / 100);
    CopyName(p.name, form->pName, CATALOGUE_NAME_CHARS);
    cat->papers.push_back(p);
  }
}

}  // namespace

// Compares 16 bits, so an id that went through a signed field still matches: -1 finds 65535.
LONG PaperCatalogue::PositionOf(LONG id) const {
  for (size_t i = 0; i < papers.size(); ++i) {
    if (papers[i].id == static_cast<WORD>(id)) return static_cast<LONG>(i);
  }
  return -1;
}

const CataloguePaper* PaperCatalogue::At(LONG position) const {
  if (position < 0 || static_cast<size_t>(position) >= papers.size()) return nullptr;
  return &papers[position];
}

void BuildPaperCatalogue(const FeatureRecord* record, const DocDMode* doc, const DevOption* devOption,
                         HANDLE printer, PaperCatalogue* cat) {
  cat->papers.clear();
  cat->dataFileRows = 0;
  if (!record || !doc) return;
  AddDataFileRows(record, doc, cat);
  if (!printer) return;
  LocalBlock block(sizeof(CustomPaperData));
  auto* list = static_cast<CustomPaperData*>(block.p);
  bool haveList = list && ReadCustomPaperData(printer, list);
  if (haveList) {
    for (DWORD i = 0; i < CustomPaperUserCount(list); ++i)
      AddStoredPaper(list->entries[i], CatalogueSource::UserCustom, cat);
    if (UsesStoredDevicePapers(record)) {
      for (DWORD i = 0; i < CustomPaperDeviceCount(list); ++i)
        AddStoredPaper(*CustomPaperDeviceEntry(list, i), CatalogueSource::StoredDevice, cat);
    }
  }
  // Device papers come either from the stored list or from the device itself, so they are not
  // listed twice.
  if (record->SetCustomPaper_Device && !UsesStoredDevicePapers(record)) AddDevicePapers(printer, cat);
  if (devOption && devOption->nUseServerForm) AddServerForms(record, haveList ? list : nullptr, printer, cat);
}

LONG GetMaxCopies(const FeatureRecord* record) { return record ? record->Copies.maximum : 1; }

// The order is left, top, right, bottom, as MergePaper reads them back. The record must not be
// null.
LONG* GetCustomPaperMargins(const FeatureRecord* record, LONG margins[4]) {
  margins[0] = record->UserPaperMarginLeft;
  margins[1] = record->UserPaperMarginTop;
  margins[2] = record->UserPaperMarginRight;
  margins[3] = record->UserPaperMarginBottom;
  return margins;
}
