// User papers of the ticket side: the printer data "CustomPaperData" as this side reads it, the
// user paper source (spooler forms for the PostScript and XPS languages, the record for any
// other), and the paper-size resolver behind the full-bleed check.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ansitext.h"
#include "custompaperdata.h"
#include "privatedevmode.h"
#include "settingstore.h"
#include "userpapertypes.h"
#include "windows.h"

struct FeatureRecord;

class UserPaperSource : public CPTSettingStore {
 public:
  // `record` is the model's feature record (paper table, ranges, margins); may be null.
  UserPaperSource(HANDLE printer, const WCHAR* keyText, const char* vendor, const FeatureRecord* record);

  // Reads the whole record into `buffer` (83,480 bytes).
  HRESULT ReadCustomPaperData(BYTE* buffer);
  HRESULT SetPdlName(const char* name);
  bool UsesSpoolerForms() const;
  bool IsCustomPaperName(const WCHAR* name);
  // out: width and length in 1/100 mm (whole tenths), then their dots at `resolution`.
  HRESULT GetUserPaperSize(LONG paperId, LONG out[4], LONG mode, LONG resolution);
  HRESULT CollectUserPapers(UserPaperList* list, bool half);
  HRESULT CollectFormUserPapers(UserPaperList* list, bool half);

 private:
  // The printer's level-1 forms; false when there are none.
  bool EnumerateForms(std::vector<BYTE>* buffer, DWORD* count) const;
  const FeatureRecord* record_;
  std::string pdl_;
  bool hasPdl_ = false;
};

// The paper-size resolver over a printer's user papers and the model's paper table; sizes in
// 0.1 mm.
class PaperSizeTable {
 public:
  PaperSizeTable(HANDLE printer, const WCHAR* keyText, const char* vendor, const FeatureRecord* record);

  bool FindModelPaper(LONG id, LONG* width, LONG* length, MarginQuad* margins) const;
  bool GetUserPaperSize(LONG id, LONG* width, LONG* length);
  bool GetPageSize(const DocDMode* block, LONG out[2], bool printable);
  bool GetOutputPrintableSize(const DocDMode* block, LONG out[2]);
  bool IsOutputSmallerThanPage(const DocDMode* block);
  // `fullBleed` and `fullBleedDepend`: the model's "FullBleed" and "FullBleedDepend" switches.
  bool NeedsFullBleedFallback(const DocDMode* block, bool fullBleed, bool fullBleedDepend);

 private:
  HANDLE printer_;
  const WCHAR* keyText_;
  const char* vendor_;
  const FeatureRecord* record_;
};

// The narrow text of `wide` in the code page, in `buffer` (`size` bytes, always terminated);
// false, with an empty buffer, when the conversion fails or an argument is missing.
bool WideToCodePage(char* buffer, const WCHAR* wide, size_t size, UINT codePage);
bool WideToAnsi(char* buffer, const WCHAR* wide, size_t size);
