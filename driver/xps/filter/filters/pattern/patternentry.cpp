// The class id QXVFLPAT serves and its filter object.
#include "filterclassids.h"
#include "filterentry.h"
#include "patternfilter.h"

const CLSID g_FilterClassId = CLSID_PatternFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CPatternFilter(); }
