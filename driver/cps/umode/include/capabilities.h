// The private capability entries of a PrintCapabilities document: the "PC_" entries of every
// "PJL_StartCommand" group, their capability placeholders resolved from the device model, the
// user's papers and the "BeginPage" table, option rows repeated per list element and per-page
// entries numbered per list line.
#pragma once

#include <string>

#include "msxml6.h"
#include "windows.h"

class CDeviceModelCore;

// The imageable-area values of the printer's default paper ("%ld" of the value x 100 through
// WriteValueText, 10 bytes). 0 and nothing written when the printer's information or its default
// DEVMODE cannot be read; a paper code without a row writes "0".
int WriteImageableSizeWidth(LPSTR out, HANDLE printer);
int WriteImageableSizeHeight(LPSTR out, HANDLE printer);
int WriteImageableOriginWidth(LPSTR out, HANDLE printer);
int WriteImageableOriginHeight(LPSTR out, HANDLE printer);
int WriteImageableExtentWidth(LPSTR out, HANDLE printer);
int WriteImageableExtentHeight(LPSTR out, HANDLE printer);

// The device model and printer the capability placeholders resolve against while
// OutputPC_StartCommand runs (null clears them); the paper and user-paper lists are loaded here.
void SetCapabilityModel(CDeviceModelCore* model, HANDLE printer);
// Resolves the first "%s{" placeholder of `text` into `value` (UTF-8); 1 on success, 0 on failure
// (also at once without a model). A list placeholder starts a repetition over its list when none
// runs, else gives the current element's display text.
int ResolveCapabilityPlaceholder(LPCSTR text, std::string* value, const std::string& currentOption);

// Called for each capability entry written, with its group, its entry key and the copies written
// (1 for an entry that is no per-page entry); null stops. For tracing.
typedef void (*CapabilityEntryRecorder)(LPCSTR group, LPCSTR entry, LONG copies, void* user);
void SetCapabilityEntryRecorder(CapabilityEntryRecorder recorder, void* user);

// The whole export; answers the HRESULT of the last stream write (S_OK when all was written).
HRESULT OutputPCStartCommand(IXMLDOMDocument2* capabilities, HANDLE printer);
