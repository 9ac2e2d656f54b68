// Lookups that the job-command rules and the value formatters share: tray media, the resolution
// index, the automatic binding edge, the output paper's geometry, the paper row of the job's input
// paper, the current job and the job values the UI plug-in stores, and a control-character filter.
#pragma once

#include "featurerecord.h"
#include "paperrow.h"
#include "privatedevmode.h"
#include "rndmodule.h"
#include "windows.h"

// Tray code 0x7FFF is the document's own tray; the automatic tray (the tray table's first row)
// takes PTInfoAuto, another tray the first PTInfoEach record with its code; none gives 0.
LONG GetTrayPaperWeight(const FeatureRecord* record, LONG trayCode, const DocDMode* doc);
LONG GetTrayPaperColor(const FeatureRecord* record, LONG trayCode, const DocDMode* doc);
LONG GetTrayPrePunched(const FeatureRecord* record, LONG trayCode, const DocDMode* doc);
// The media record itself, or null.
const PTInfo* FindTrayMediaRecord(const FeatureRecord* record, LONG trayCode, const DocDMode* doc);
// The source value of the tray table's first row ("InTrayAuto"), as the model's data set it.
LONG GetAutoTraySource(const FeatureRecord* record);
// The source value of the tray-table row with this key ("PITray2"), or -1.
LONG GetTraySourceByKey(const FeatureRecord* record, LPCSTR key);

// The job whose id and document name go into the ticket: the one the caller put into the
// OemPdev; without one the last queued job of the calling user, or of the printer when the caller
// is the spooler's own account; none leaves both empty.
void FindCurrentJob(OemPdev* pdev, HANDLE printer);

// 1 and the index of the resolution row whose value is byResolution; 0 (index 0) without one.
int FindResolutionIndex(const FeatureRecord* record, const DocDMode* doc, LONG* index);
// 15 (left) or 17 (top).
LONG GetLayoutBindingEdge(const FeatureRecord* record, LONG paperCode, LONG orientation, const DocDMode* doc);
BOOL IsOutputPaperFromInput(const FeatureRecord* record, const DocDMode* doc);
BOOL IsInputPaperOverCustomMax(const FeatureRecord* record, const DocDMode* doc, HANDLE printer);
BOOL GetDefaultPaperSize(const FeatureRecord* record, LONG defaultPaper, LONG* width, LONG* length);
// Size in 0.1 mm and margins {left, top, right, bottom}; FALSE for a paper code the model lacks.
BOOL GetOutputPaperGeometry(const FeatureRecord* record, const DocDMode* doc, HANDLE printer, LONG defaultPaper,
                            LONG size[2], LONG margins[4]);
// The paper row the job commands name for the input paper; both outputs optional, cleared first.
BOOL ResolveInputPaperRow(const FeatureRecord* record, const DocDMode* doc, SHORT* code,
                          const PaperSizeRow** row, const DEVMODEW* publicDM);

// The wide values "JOBID" and "JOBNAME" of the printer's per-user key: their first 256
// characters (a longer value is cut), terminated inside the destination (capacity in
// characters); the destination is left as it was when the key or the value is missing. 1 when read.
int ReadStoredJobId(HANDLE printer, LPWSTR dest, DWORD capacity);
int ReadStoredJobName(HANDLE printer, LPWSTR dest, DWORD capacity);

// Copies up to the first control character 1 to 8, 11, 12 or 14 to 31 and terminates there.
void CopyWithoutControlChars(LPCWSTR source, LPWSTR dest);
