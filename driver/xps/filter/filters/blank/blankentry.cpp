// The class id QXVFLBLN serves and its filter object.
#include "blankfilter.h"
#include "filterclassids.h"
#include "filterentry.h"

const CLSID g_FilterClassId = CLSID_BlankFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CSaveBlankPaperFilter(); }
