// The class id QXVFLCOL serves and its filter object.
#include "colorfilter.h"
#include "filterclassids.h"
#include "filterentry.h"

const CLSID g_FilterClassId = CLSID_ColorFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CColorManagementFilter(); }
