// What a failed job says: every failure of a filter names the part it concerns and says in
// words what is wrong with it. Whoever finds the fault (the filter, the XML layer parsing the
// part, the ticket chain) posts the calling thread's error object (SetErrorInfo) before it
// returns the failure; the part loop adds the part it was handling when the object names none,
// and the shutdown request hands the object to the pipeline, which reports it once:
//   "in.xps: part /Documents/1/Pages/2.fpage: REASON (reported by filter layout) [0x80070057]"
//
// A filter on CXpsFilterBase needs only the first three: from a handler (OnFixedPage ...),
//   if (scale <= 0) return PostFailure(E_INVALIDARG, u"", u"the scale of 0% cannot be laid out");
// (an empty part: the part loop names the part being handled), or PostPartFailure with the part
// object the reason concerns. The reason is words a user can act on, without the code; the
// last post before the failure is returned is the one reported. A failure returned without a
// post is still reported, with the part and words for its HRESULT. The rest of this header is
// for the framework's part loop and filters that run their own.
#pragma once

#include <string>

#include "filterpipeline.h"
#include "oleauto.h"

// --- for filters --------------------------------------------------------------------------

// Posts an error object for the calling thread with the part (an absolute part name, or empty
// for the part being handled, or the job as a whole) and the reason, replacing any earlier one;
// answers hr.
HRESULT PostFailure(HRESULT hr, const std::u16string& part, const std::u16string& reason);
// The same with the part's own name (any part interface; null for none).
HRESULT PostPartFailure(HRESULT hr, IUnknown* part, const std::u16string& reason);
// Posts the error object of a job the filter ends on purpose, its work done: what was done, in
// words (GUID_XpsJobEndedByFilter); answers XPS_E_PRINT_CANCELLED.
HRESULT PostJobEndedByFilter(const std::u16string& part, const std::u16string& what);

// --- for the part loop ----------------------------------------------------------------------

// The part's absolute name; empty when it has none.
std::u16string PartNameOf(IUnknown* part);
// The reason the calling thread's error object gives (empty when there is none), left in place.
std::u16string PostedReason();
// Gives the thread's error object the part as its source when it names none; a failure that
// left no error object gets one naming the part only.
void NameFailedPart(IUnknown* part);
// The same with the part's absolute name.
void NameFailedPart(const std::u16string& part);
// Drops the calling thread's error object (before a part is handled, so that nothing of an
// earlier part's handling is reported for it).
void ClearPostedFailure();
