// The help-context tables of the pages My Tab can host, for the help of their copies on My Tab.
#pragma once

#include "pageframe.h"

const HelpContextRow* BasicPageHelpTable();
const HelpContextRow* LayoutPageHelpTable();
const HelpContextRow* FinishingPageHelpTable();
const HelpContextRow* QualityPageHelpTable();
const HelpContextRow* CoverPageHelpTable();
const HelpContextRow* StampPageHelpTable();
const HelpContextRow* OtherPageHelpTable();
