// The data file's document defaults: once per process, right after the feature record is built,
// the fields of the default document image whose default the model decides are overwritten from
// the device data file (paper, media, trays, finishing, binding, image shift, covers, watermark,
// stamps and colour). Every source is optional: a missing section or a key that matches nothing
// leaves the field as it was.
#pragma once

#include "privatedevmode.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "perpage.h"

struct DocDefaultsContext {
  DriverDataFile* file;
  FeatureRecord* record;
  DocDMode* image;             // the image written into
  PerPageEntry* perPageEntry;  // the default per-page entry of the per-page dialogs (may be null)
  LPCSTR defaultPaperKey;      // the country's default paper key (may be null or empty)
  BOOL localeInches;           // the user's locale measures in inches
};

// Writes the data file's defaults into ctx.image (and ctx.perPageEntry).
void ApplyDocDModeDefaults(const DocDefaultsContext& ctx);

// The built-in default per-page element: no page text, the document's tray, staple, hole punch
// and glossy mode, tab text centred in 12 points, one inserted sheet, an A4 user size.
void InitBuiltInPerPageEntry(PerPageEntry* entry);
// The default per-page entry kept for the per-page dialogs: the built-in element with the data
// file's list defaults once the library attached.
PerPageEntry& DefaultPerPageEntry();

// The form the library's attach calls: writes into the process's DefaultDocDMode() and
// DefaultPerPageEntry(), with the locale's measurement system. The font flag's extra font
// defaults are not used by this system.
void LoadDocDModeDefaults(DriverDataFile* file, FeatureRecord* record, int fontFlag, LPCSTR defaultPaperKey);

// The keys of the document block that the defaults write (for checks against the field table),
// each NUL-terminated in a row of its own.
typedef char DocDefaultFieldKey[32];
const DocDefaultFieldKey* DocDefaultFieldKeys(size_t* count);
