// The settings of the separator-page filter as the job's PrintTicket carries them, and the
// readers of the job-level keywords the separator-page and layout filters share: the N-in-1
// setting, the duplex kind, collation, copies, the separator's owner and the printer name.
// Readers take an accessor over one effective ticket; 0x80070490 means the ticket lacks the value.
#pragma once

#include "nupsettings.h"
#include "papersizeinfo.h"
#include "printticketaccessor.h"

// One line of the separator sheet.
struct SeparatorTextItem {
  Bstr fontName{u"Arial"};
  LONG size = 36;  // points
  Bstr text;
};

// The paper the font sizes of the settings are given for: sizes in 0.01 mm, the rest in dots.
struct AppliedPaperSize {
  LONG width = 21000;
  LONG height = 29700;
  LONG widthDots = 4958;
  LONG heightDots = 7017;
  LONG leftMargin = 100;
  LONG topMargin = 100;
  LONG rightMargin = 100;
  LONG bottomMargin = 100;
  LONG printableWidth = 4758;
  LONG printableHeight = 6817;
};

enum SeparatorTextIndex : int { kSeparatorTitle = 0, kSeparatorUser = 1, kSeparatorCopyCount = 2, kSeparatorModel = 3 };
enum SeparatorType : LONG { kSeparatorJobHeader = 0, kSeparatorCopyHeader = 1, kSeparatorCopyTrailer = 2 };

struct SeparatorPageSettings {
  SeparatorTextItem texts[4];
  AppliedPaperSize appliedPaper;
  LONG type = kSeparatorJobHeader;
  InputBinSelection tray;
  LONG enabled = 0;
};

// The duplex kind of a job.
enum DuplexKind : LONG { kDuplexKindSimplex = 0, kDuplexKindDuplex = 1, kDuplexKindBooklet = 2, kDuplexKindBookletNoreduction = 3 };

// JobZVdmSeparatePage and, when "ON", its texts, type, tray and applied paper. A required value
// that is absent (a font name, the type, the tray, an applied-paper number) fails the read.
HRESULT ReadSeparatorPageSettings(CPrintTicketAccessor* accessor, SeparatorPageSettings* settings);
HRESULT ReadSeparatorTexts(CPrintTicketAccessor* accessor, SeparatorPageSettings* settings);
HRESULT ReadSeparatorType(CPrintTicketAccessor* accessor, SeparatorPageSettings* settings);
// S_FALSE when the tray has no device name.
HRESULT ReadSeparatorTray(CPrintTicketAccessor* accessor, SeparatorPageSettings* settings);
HRESULT ReadAppliedPaperSize(CPrintTicketAccessor* accessor, AppliedPaperSize* paper);

// PageZVdmDuplexType, with "Duplex" and an N-in-1 booklet read as booklet; absent: simplex.
HRESULT ReadDuplexKind(CPrintTicketAccessor* accessor, LONG* kind);
// PageZVdmNin1 and its sub-features into a cleared record; absent: on 0 and 0x80070490.
HRESULT ReadNupSettings(CPrintTicketAccessor* accessor, NupSettings* nup);
// JobZVdmCollateForFilter: "OFF" 0, "ON" 1; absent: 0 and S_OK.
HRESULT ReadCollateForFilter(CPrintTicketAccessor* accessor, LONG* collate);
// The ParameterInit JobCopiesAllDocuments of the keywords namespace.
HRESULT ReadCopiesAllDocuments(CPrintTicketAccessor* accessor, LONG* copies);
// The Devmode Property ZVdmSeparatePagePrint; absent: an empty text and S_OK.
HRESULT ReadSeparatePagePrintOwner(CPrintTicketAccessor* accessor, BSTR* owner);
// The Devmode Property ZVdmPrinterName.
HRESULT ReadPrinterNameProperty(CPrintTicketAccessor* accessor, BSTR* name);
// True unless the owner is "Printer" (the device then prints the separator itself).
bool IsFeatureOwnerNotPrinter(const WCHAR* owner);

// Replaces the Devmode Feature JobWITHHEADERPAGE by one with "OFF" (0) or "ON" (1).
HRESULT WriteJobWithHeaderPage(CPrintTicketAccessor* accessor, LONG index);
