// The class id QXVFLFMC serves and its filter object.
#include "filterclassids.h"
#include "filterentry.h"
#include "formcreatefilter.h"

const CLSID g_FilterClassId = CLSID_FormCreateFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CFormCreateFilter(); }
