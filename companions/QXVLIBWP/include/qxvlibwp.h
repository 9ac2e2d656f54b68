// The print processor QXVLIBWP as its callers bind it: a job is opened on a printer for XPS
// packages, the package the last filter produced is printed on it, or the job is cancelled.
#pragma once

#include "windows.h"
#include "winspool.h"

#ifndef JOB_CONTROL_CANCEL
#define JOB_CONTROL_CANCEL 3
#endif

// What a job is opened with. The processor starts the spooler job itself (data type "XPS_PASS"
// unless pDatatype names it) and gives its id in JobId; the other fields are read.
typedef struct _PRINTPROCESSOROPENDATA {
  PDEVMODEW pDevMode;     // the job's DEVMODE (may be null)
  LPWSTR pDatatype;       // null or "XPS_PASS"
  LPWSTR pParameters;     // unused
  LPWSTR pDocumentName;   // the job's document name
  DWORD JobId;            // out: the spooler job started
  LPWSTR pOutputFile;     // null, or a file the job goes to instead of the printer's port
  LPWSTR pPrinterName;    // unused: the printer is the first argument
} PRINTPROCESSOROPENDATA, *PPRINTPROCESSOROPENDATA;

extern "C" {
// Opens the printer and starts its job; null with the reason in the last error.
HANDLE OpenPrintProcessor(LPWSTR pPrinterName, PPRINTPROCESSOROPENDATA pPrintProcessorOpenData);
// Takes the XPS package in the file pDocumentName to the job: its bytes by WritePrinter, one page
// mark per page of the package, then the end of the document, which sends the job to the port.
// Any failure (a damaged package, a cancelled job, a port that refuses it) abandons the job, so
// nothing of it reaches the port; FALSE with the reason in the last error
// (ERROR_PRINT_CANCELLED for a cancelled job).
BOOL PrintDocumentOnPrintProcessor(HANDLE hPrintProcessor, LPWSTR pDocumentName);
// JOB_CONTROL_CANCEL abandons the job (nothing reaches the port); other commands are refused.
BOOL ControlPrintProcessor(HANDLE hPrintProcessor, DWORD Command);
// Closes the job's printer; a job never printed is abandoned.
BOOL ClosePrintProcessor(HANDLE hPrintProcessor);
}

typedef HANDLE (*PFN_OpenPrintProcessor)(LPWSTR, PPRINTPROCESSOROPENDATA);
typedef BOOL (*PFN_PrintDocumentOnPrintProcessor)(HANDLE, LPWSTR);
typedef BOOL (*PFN_ControlPrintProcessor)(HANDLE, DWORD);
typedef BOOL (*PFN_ClosePrintProcessor)(HANDLE);
