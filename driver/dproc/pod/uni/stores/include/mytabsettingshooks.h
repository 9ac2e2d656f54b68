// The My Tab sections of the settings export and import: the My Tab store (of the pages) writes
// and reads them and registers itself here when it is part of the library; without it the
// settings file simply carries no My Tab sections.
#pragma once

#include "privatedevmode.h"
#include "windows.h"

using MyTabSettingsExportFn = int (*)(HANDLE printer, LPCWSTR fileName, const DevOption* devOption);
using MyTabSettingsImportFn = int (*)(HANDLE printer, LPCWSTR fileName, DevOption* devOption);
void RegisterMyTabSettingsFile(MyTabSettingsExportFn exporter, MyTabSettingsImportFn importer);
