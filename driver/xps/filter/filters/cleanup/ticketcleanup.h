// What the clean-up filter does to one ticket: the private device-mode entries stripped (each
// name matched by the namespace its prefix is bound to, whatever the prefix), declarations of the
// private namespaces that nothing uses any more dropped, and the job name written.
#pragma once

#include <string>

#include "printticketaccessor.h"

inline constexpr const char16_t* kDeletePageProperty = u"ZVdmDeletePageZVdm";
inline constexpr const char16_t* kJobNameModeFeature = u"JobZVdmJobNameMode";
inline constexpr const char16_t* kPopupDocNameFeature = u"JobZVdmPopupDocNameDlg";

enum JobNameMode { JobNameAuto = 0, JobNameCustom = 1 };
enum PopupDocName { PopupDocNameOff = 0, PopupDocNameOn = 1 };

// False exactly when the Property is there and reads "DISABLE" in any letter case; absent: true
// and S_OK; other failures of the ticket are returned.
HRESULT ReadCleanUpEnabled(CPrintTicketAccessor& ticket, BOOL* enabled);
// The index of the selected option in "Auto", "Custom" (and "OFF", "ON"); an option outside the
// list leaves the value. The accessor's result is returned (0x80070490 when absent).
HRESULT ReadJobNameMode(CPrintTicketAccessor& ticket, LONG* mode);
HRESULT ReadPopupDocNameDlg(CPrintTicketAccessor& ticket, LONG* flag);

// Removes every Feature, then every ParameterInit, then every Property whose name is in the
// private device-mode namespace, one selection at a time. S_OK when something was removed,
// S_FALSE when nothing matched; the first failure ends the strip.
HRESULT StripPrivateEntries(CPrintTicketAccessor& ticket);
// Removes the root's declarations of the two private namespaces that no name, attribute or
// value of the ticket uses.
HRESULT DropUnusedPrivateDeclarations(CPrintTicketAccessor& ticket);

// The name ends before its first character that a job name cannot hold: U+0000 to U+001F other
// than tab, line feed and carriage return, and what XML forbids (U+FFFE, U+FFFF, a surrogate
// without its partner).
void CutJobName(std::u16string* name);
// Replaces the keywords Property JobName by one holding the name; a ticket without JobName gets
// none. S_FALSE when there was none to replace. An empty name: E_INVALIDARG, the ticket unchanged.
HRESULT WriteJobName(CPrintTicketAccessor& ticket, const std::u16string& name);
