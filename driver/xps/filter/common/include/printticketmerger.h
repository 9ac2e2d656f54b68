// PrintTicketMerger: merges a part's own (delta) ticket onto the effective ticket of the level
// above (the base) and trims the result to the scope of the level being built: 2 job, 1 document
// (no Job settings), 0 page (no Job or Document settings). Works on DOM documents alone and
// answers with the codes of the platform's ticket services.
//
// The delta's namespace prefixes are first unified with the base's, so that names compare equal;
// then every Print Schema element of the delta is found in the base by its chain of (kind, name)
// steps from the root, compared in code (names from a ticket never become part of a query). A
// Feature keeps one Option and a ScoredProperty one ParameterRef; what the base lacks is copied
// in under the base's framework prefix.
#pragma once

#include "msxml6.h"
#include "objidl.h"

#ifndef E_PRINTTICKET_FORMAT
#define E_PRINTTICKET_FORMAT _HRESULT_TYPEDEF_(0x80040003L)
#endif
#ifndef E_DELTA_PRINTTICKET_FORMAT
#define E_DELTA_PRINTTICKET_FORMAT _HRESULT_TYPEDEF_(0x80040005L)
#endif
#ifndef S_PT_NO_CONFLICT
#define S_PT_NO_CONFLICT _HRESULT_TYPEDEF_(0x00040001L)
#endif

// Scope levels.
enum TicketScope { kScopePage = 0, kScopeDocument = 1, kScopeJob = 2 };

// The streams may be positioned anywhere; the result receives the merged ticket as UTF-8 XML
// from its start. 0x80040003: the base does not parse; 0x80040005: the delta does not parse;
// E_FAIL: a document without a PrintTicket root in the framework namespace; E_INVALIDARG: a
// Feature, ParameterInit, Property or ScoredProperty without a name, or a scope outside 0 to 2.
// S_PT_NO_CONFLICT on success; on failure the result stream is not written.
HRESULT PrintTicketMerger(IStream* base, IStream* delta, int scope, IStream* result);

// The same merge over parsed documents, both of which it changes: base is the caller's own copy
// of the level above, delta the part's ticket parsed for the merge. *result is the merged
// document (base, or delta when the base has no settings), referenced. The ticket chain merges
// this way, so that no ticket is written out and parsed again for a merge.
HRESULT PrintTicketMergeDocuments(IXMLDOMDocument2* base, IXMLDOMDocument2* delta, int scope, IXMLDOMDocument2** result);
