// The class id QXVFLBLK serves and its filter object.
#include "blackfilter.h"
#include "filterclassids.h"
#include "filterentry.h"

const CLSID g_FilterClassId = CLSID_BlackFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CPrintWithBlackFilter(); }
