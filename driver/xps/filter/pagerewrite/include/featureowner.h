// The feature-owner Property of the page-content filters' settings: "Printer" when the device
// does the work itself, so the filter passes the job on unchanged.
#pragma once

#include <string>

#include "printticketaccessor.h"

// The private Property's value; absent: an empty owner and S_OK. null owner: E_POINTER.
HRESULT ReadFeatureOwner(CPrintTicketAccessor& ticket, const WCHAR* property, std::u16string* owner);
