// The tables the library's dialogs read from its device data file at process attach: its
// feature record and default blocks, its display-string tables, the colour option lists, the
// media-type lists and the column captions of the tray list.
#pragma once

#include "colortables.h"
#include "dispstringrow.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "mediatypes.h"
#include "privatedevmode.h"

// The display-string tables of the library's dialogs.
enum class DDProcTexts { CommonItems, ColorSetting, PaperSourceTray };
DispStringRow* GetDDProcTexts(DDProcTexts table);
// The first row of a table with that key (whole key, without regard to case), or null.
const DispStringRow* FindDDProcText(DDProcTexts table, LPCSTR key);

// The captions of the tray list's columns, in their order, ended by an empty key.
struct ColumnCaption {
  WCHAR name[48];
  CHAR key[32];
};
const ColumnCaption* MediaTypeColumnCaptions();

// The single-row lists the paper dialogs name their unknown entries by.
OptionRowS144* PaperProfileUnknownRow();  // "MediaTypeList_PaperPrf_Unknown"
OptionRowS144* EntryNameNotSetRow();      // "EntryNameNoSet"

// Loads every table from the open file; without a feature record nothing else is loaded.
void LoadDeviceDialogTablesFrom(DriverDataFile* file);
// Frees the record and the media-type lists and puts every table back to its built-in rows.
void FreeDeviceDialogTables();

const MediaTypeLists* GetDDProcMediaTypeLists();
// The library's default blocks as the data file sets them.
const DocDMode& GetDDProcDefaultDocDMode();
const DevOption& GetDDProcDefaultDevOption();

// Reads the texts of the rows whose key a key/text section holds (at most 47 characters); rows
// the section does not name keep theirs.
void LoadDispStringTable(DriverDataFile* file, LPCSTR section, DispStringRow* table);
