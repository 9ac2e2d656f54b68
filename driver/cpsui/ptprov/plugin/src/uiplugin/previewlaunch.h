// The start of the driver family's preview application for a job that asks for a preview: a
// launch file of KEY=value lines (UTF-16LE, line feeds) in the user's temporary folder names the
// job, its pipe, the printer and its server and the driver's data files; the preview program,
// found among the driver's dependent files beside the plug-in, is started with that file and not
// waited for. Every failure is silent: the job goes on as it is.
#pragma once

#include <string>
#include <vector>

#include "windows.h"
#include "winspool.h"

// .NET Framework 3.0 or 3.5 is installed ("Install" = 1 under the version's setup key).
BOOL IsNetFrameworkInstalled();
void LaunchPreview(HANDLE printer, const JOB_INFO_2W* job);
// Writes the launch file; 1 when written, its path in `path` (`size` characters).
BOOL WritePreviewLaunchFile(LPWSTR path, DWORD size, const JOB_INFO_2W* job, const PRINTER_INFO_2W* printerInfo,
                            HANDLE printer);
void StartPreviewApplication(LPCWSTR launchFile, const JOB_INFO_2W* job, HANDLE printer);

// The lines of the launch file in their order for the job, the printer and the module folder
// (drive and folder of the plug-in) with the driver's dependent files.
std::vector<std::u16string> PreviewLaunchLines(const JOB_INFO_2W* job, const PRINTER_INFO_2W* printerInfo,
                                               const std::u16string& moduleFolder, LPCWSTR dependentFiles);
