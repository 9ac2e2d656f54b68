// The option lists of the colour-setting dialogs: each list's built-in rows and capacity, the
// maps from a data-file key to the value the private block stores, and their loading from the
// device data file's colour sections.
#pragma once

#include "driverdatafile.h"
#include "optionrows.h"
#include "windows.h"

// The lists, by what they offer. RGB source lists come in a short form (the two built-in
// profiles) and a full form.
enum class ColorList {
  CommonRgb,
  TextRgbShort,
  TextRgbFull,
  ImageRgbShort,
  ImageRgbFull,
  GraphRgbShort,
  GraphRgbFull,
  TextMatch,
  ImageMatch,
  GraphMatch,
  TextGray,
  ImageGray,
  GraphGray,
  TextHalftone,
  ImageHalftone,
  GraphHalftone,
  Simulation,
  DestinationProfile,
  CmykGray,
  TextDestination,
  ImageDestination,
  GraphDestination,
  Count,
};

// A list: its rows up to the empty end row, and its capacity with that end row.
struct ColorListRows {
  OptionRowS144* rows;
  DWORD capacity;
};
ColorListRows GetColorList(ColorList list);
// The options before the end row.
DWORD ColorListCount(ColorList list);
// The first row of the list with that value, or null.
const OptionRowS144* FindColorListValue(ColorList list, LONG value);

// Puts every list back to its built-in rows.
void ResetColorLists();
// Fills the lists from the colour sections that the file holds, in their fixed order.
void LoadColorSections(DriverDataFile* file);
// Rebuilds a destination list (object 1 text, 2 image, 4 graphics; others do nothing) from its
// section: each entry that names one of the list's first two rows takes that row's value.
void LoadDestinationTable(DriverDataFile* file, int object);
