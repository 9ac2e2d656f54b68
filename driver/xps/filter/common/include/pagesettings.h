// Small readers and writers of standard and private page features, each over one page ticket
// with an option list fixed here and an index into it. Writers check the index (E_INVALIDARG
// outside the list), build the new Feature and only then replace the old one, so a failing
// writer leaves the ticket as it was.
#pragma once

#include "papersizeinfo.h"
#include "printticketaccessor.h"

// One option list: the Feature, its options in index order, and the namespace kinds the Feature
// and its options are written with.
struct PageOptionList {
  const WCHAR* feature;
  const WCHAR* const* options;
  int count;
  int featureKind;
  int optionKind;
};

extern const PageOptionList kPageOutputBinList;    // "Auto", "MAIN", "SUB", "Bin1".."Bin13"
extern const PageOptionList kPageMediaTypeList;    // "Any" .. "Prepunched"
extern const PageOptionList kPageOrientationList;  // "Landscape", "Portrait"
extern const PageOptionList kPageDuplexList;       // "OneSided", "TwoSidedShortEdge", "TwoSidedLongEdge"
extern const PageOptionList kDuplexTypeList;       // "Simplex", "Duplex"
extern const PageOptionList kInsertPageTypeList;   // "SeparatorPage", "BlankPage", "CoverPage"

// Readers: the option found becomes its index; an absent Feature gives 0 and S_OK; an option
// outside the list leaves the index as the caller set it, and an index so left outside the list
// gives E_FAIL.
HRESULT ReadPageOutputBin(CPrintTicketAccessor* accessor, LONG* index);
HRESULT ReadPageMediaType(CPrintTicketAccessor* accessor, LONG* index);
HRESULT ReadPageInputBin(CPrintTicketAccessor* accessor, LONG* index);

HRESULT WritePageDuplex(CPrintTicketAccessor* accessor, LONG index);
HRESULT WriteDuplexType(CPrintTicketAccessor* accessor, LONG index);
// Sets the page's "PageCopies" ParameterInit, replacing the one there.
HRESULT WritePageCopies(CPrintTicketAccessor* accessor, LONG copies);
HRESULT WritePageOrientation(CPrintTicketAccessor* accessor, LONG index);
HRESULT WriteInsertPageType(CPrintTicketAccessor* accessor, LONG index);
HRESULT WritePageOutputBin(CPrintTicketAccessor* accessor, LONG index);
HRESULT WritePageMediaType(CPrintTicketAccessor* accessor, LONG index);
