// The library's one filter: QXVFLLAY serves CLayoutFilter under its class id.
#include "filterclassids.h"
#include "filterentry.h"
#include "layoutfilter.h"

const CLSID g_FilterClassId = CLSID_LayoutFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CLayoutFilter(); }
