// The paper catalogue of a printer: one ordered list of every paper it offers (the data-file
// papers, the printer's custom papers, the device's custom papers and the admitted spooler
// forms), each with its id, name and size. The device capabilities and the public device-mode
// merge derive every paper answer from this one list, so ids, names and sizes always agree
// position by position.
#pragma once

#include <vector>

#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

#define CATALOGUE_NAME_CHARS 64

enum class CatalogueSource : BYTE { DataFile, UserCustom, StoredDevice, Device, ServerForm };

struct CataloguePaper {
  WORD id;
  CatalogueSource source;
  WCHAR name[CATALOGUE_NAME_CHARS + 1];  // at most 64 characters, terminated
  LONG width;   // 0.1 mm
  LONG length;  // 0.1 mm
  const PaperSizeRow* row;  // the data-file row, or null
};

struct PaperCatalogue {
  std::vector<CataloguePaper> papers;
  DWORD dataFileRows = 0;

  // The position of a paper id, or -1.
  LONG PositionOf(LONG id) const;
  const CataloguePaper* At(LONG position) const;
};

// Builds the catalogue. A null printer leaves out every part that needs it (custom papers,
// device papers, forms); a null devOption leaves out the forms.
void BuildPaperCatalogue(const FeatureRecord* record, const DocDMode* doc, const DevOption* devOption,
                         HANDLE printer, PaperCatalogue* catalogue);

// The data file's "Copies" maximum.
LONG GetMaxCopies(const FeatureRecord* record);
// The margins {left, top, right, bottom} of the data file's "UserPaper" row; returns margins.
LONG* GetCustomPaperMargins(const FeatureRecord* record, LONG margins[4]);
