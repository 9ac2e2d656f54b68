// The tables the user-interface library builds from the data file at attach, as qxvmodel
// prints them with --display.
#pragma once

#include "driverdatafile.h"

// Loads the data file as the library's attach does and prints its display-string tables, the
// option display tables with their names, the watermark lists, the range limits and the single
// values; with `only` set, just the table of that name. FALSE when no table has that name.
bool PrintDisplayTables(DriverDataFile* file, const char* only);
