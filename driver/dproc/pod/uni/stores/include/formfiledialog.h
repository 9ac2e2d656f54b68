// The overlay form file dialog export: the system's open (import) or save (create) dialog for a
// form file (.QFM) with the form-name child template, remembering the folder last used
// ("FormInitialDir", in the store of the form-file list).
#pragma once

#include "formfilerequest.h"
#include "windows.h"

// The folder a dialog starts in: the request path's folder, the shared folder in shared mode,
// the remembered "FormInitialDir", or the drive root of the Windows folder.
void GetFormDialogStartFolder(const FormFileDialogRequest* request, LPWSTR folder, DWORD count);

extern "C" int GetFormFileName(FormFileDialogRequest* request);
