// The library's one filter: QXVFLTAB serves the tab-sheet filter.
#include "filterclassids.h"
#include "filterentry.h"
#include "tabfilter.h"

const CLSID g_FilterClassId = CLSID_TabFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CTabFilter(); }
