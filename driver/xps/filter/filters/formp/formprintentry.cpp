// The class id QXVFLFMP serves and its filter object.
#include "filterclassids.h"
#include "filterentry.h"
#include "formprintfilter.h"

const CLSID g_FilterClassId = CLSID_FormPrintFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CFormPrintFilter(); }
