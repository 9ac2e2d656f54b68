// The library's one filter: QXVFLKUG serves CKugiriFilter under its class id.
#include "filterclassids.h"
#include "filterentry.h"
#include "kugirifilter.h"

const CLSID g_FilterClassId = CLSID_SeparatorFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CKugiriFilter(); }
