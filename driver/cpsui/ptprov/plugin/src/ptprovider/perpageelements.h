// The pages of the job's per-page setting list as private ticket nodes, and their capability
// descriptions: element n of the list becomes "JobZVdmPerPageSettingListElement<n>" with its
// sub-nodes. The nodes are collected in the driver context's four per-page lists, from which
// the keyword group appends them.
#pragma once

#include "keywordnodes.h"
#include "settingstore.h"

// Indexes of CDriverContext::PerPageNodes.
enum PerPageNodeList {
  PER_PAGE_TICKET_ELEMENTS = 0,
  PER_PAGE_TICKET_PARAMETERS = 1,
  PER_PAGE_CAPABILITY_ELEMENTS = 2,
  PER_PAGE_CAPABILITY_PARAMETERS = 3,
};

HRESULT BuildTicketElements(CPTListStore* store, CDriverContext* context, CPTDocument* document,
                            CKeywordNode* node);
HRESULT BuildCapabilityElements(CPTListStore* store, CDriverContext* context, CPCDocument* document,
                                CKeywordNode* node);
// The element limit: the model's per-page edit lines, 20 when that is 0, unreadable or above 256.
LONG PerPageElementLimit(CDriverContext* context);
// "JobZVdmPerPageSettingListElement" + n + the keyword's rest; empty for a keyword without the prefix.
std::string PerPageNodeName(const std::string& keyword, LONG n);
