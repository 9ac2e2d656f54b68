// The library's process-wide state, set at process attach and cleared at detach.
#pragma once

#include <string>

#include "featurerecord.h"
#include "windows.h"

void ProcessAttach(HINSTANCE instance);
void ProcessDetach();

HINSTANCE GetDDProcModule();
// QXVLIBWS, the library of the dialog templates (null when it could not be loaded).
HMODULE GetDialogTemplateModule();
// The library's own feature record (null when QXVDDPRC.QDT could not be read).
const FeatureRecord* GetDDProcRecord();
// The folder of the library's module as a Windows path with its trailing backslash; empty when
// the module's path cannot be told.
std::u16string LibraryFolder();
// The full path of a file in the library's folder; empty when the folder is unknown or the
// path would not fit MAX_PATH.
std::u16string LibraryFilePath(const char16_t* file);
