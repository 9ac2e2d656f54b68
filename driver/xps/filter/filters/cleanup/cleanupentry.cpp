// The class id QXVFLCLN serves and its filter object.
#include "cleanupfilter.h"
#include "filterclassids.h"
#include "filterentry.h"

const CLSID g_FilterClassId = CLSID_CleanupFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CCleanUpFilter(); }
