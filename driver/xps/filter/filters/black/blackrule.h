// The print-with-black settings read from the job ticket and the rule that turns a colour
// attribute black.
#pragma once

#include <string>
#include <string_view>

#include "printticketaccessor.h"

enum PrintWithBlackTarget { PrintWithBlackText = 0, PrintWithBlackTextAndGraphics = 1, PrintWithBlackAll = 2 };

// The private keywords the job-ticket side writes for the filter.
inline constexpr const char16_t* kPrintWithBlackFeature = u"JobZVdmPrintWithBlackForFilter";
inline constexpr const char16_t* kPrintWithBlackTargetFeature = u"JobZVdmPrintWithBlackTargetForFilter";
inline constexpr const char16_t* kPrintWithBlackOwner = u"ZVdmPrintWithBlack";

// The feature-owner Property; absent: an empty owner and S_OK. null: E_POINTER.
HRESULT ReadPrintWithBlackOwner(CPrintTicketAccessor& ticket, std::u16string* owner);
// "ON" with a target from "Text", "TextAndGraphics", "All" enables; either feature absent, or a
// target outside the list, disables (S_OK). Other failures of the ticket are returned.
HRESULT ReadPrintWithBlackSettings(CPrintTicketAccessor& ticket, BOOL* enabled, PrintWithBlackTarget* target);

// Whether the target turns the attribute of the element black (the element's local name).
bool BlackRuleApplies(PrintWithBlackTarget target, std::u16string_view element, std::u16string_view attribute);
// A colour value of a Fill, Stroke or Color attribute made black: a colour that is not white
// becomes black with its opacity and profile kept; white, resource references and texts that
// are no colour stay (changed false). Another attribute name: S_OK, unchanged. An empty value:
// E_INVALIDARG.
HRESULT ConvertColorToBlack(std::u16string_view attribute, const std::u16string& value, std::u16string* newValue, bool* changed);
