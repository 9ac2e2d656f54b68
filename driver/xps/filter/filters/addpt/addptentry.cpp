// The class id QXVFLAPT serves and its filter object.
#include "addptfilter.h"
#include "filterclassids.h"
#include "filterentry.h"

const CLSID g_FilterClassId = CLSID_AddPtFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CAddPrintTicketFilter(); }
