// The ticket rewrite at the start of a document: the job-identity, job-name, output-method and
// authentication entries written at conversion are replaced by entries built from the values the
// pop-ups left, and the account-track entries are added.
#pragma once

#include <string>
#include <vector>

#include "jobcmdtemplates.h"
#include "objidl.h"
#include "prcomoem.h"
#include "windows.h"

// Which groups the pop-ups changed.
#define DOCEVENT_USER_AUTHENTICATION 0x02  // remove and rewrite "UserAuthentication"
#define DOCEVENT_OUTPUT_METHOD 0x08        // remove and rewrite "OutputMethod"
#define DOCEVENT_REMOVE_JOB_ID 0x10        // remove the job-id entry of "NonUI1"
#define DOCEVENT_WRITE_JOB_ID 0x20         // write the job-id entry of "NonUI1"

enum RemovalKind { kRemoveFeature = 1, kRemoveParameterInit = 2, kRemoveProperty = 3 };
struct RemovalPattern {
  std::string name;  // the entry's qualified name, prefixes resolved
  int kind;
  // The templates number this entry ("...InterimControlID%s{...}"): a name that goes on with
  // decimal digits is one of its copies and goes with it.
  bool numbered = false;
};
#define DOCEVENT_MAX_PATTERNS 2048

// The entries to remove, from the groups' "FeatureName" rows (and the "DriverJobId" row of
// "NonUI1"), with the current namespace prefixes. The entries of "AccountTrack", which the
// rewrite always writes again, are removed too, so that each of them is in the ticket once.
std::vector<RemovalPattern> BuildRemovalPatterns(const JobCommandTable* table, DWORD flags);

// Removes every whole element that a pattern names (a framework element of the pattern's kind whose
// name attribute is the pattern's name, or of a numbered pattern that name followed by decimal
// digits), with whatever it holds, however deep; elements of the
// same kind inside it and self-closing ones are handled by their nesting. An element that is never
// closed is kept. Everything else stays byte for byte. `frameworkPrefix` is the document's prefix
// of the framework namespace with its colon ("" for none).
std::string RemoveNamedElements(const std::string& markup, const std::vector<RemovalPattern>& patterns,
                                const std::string& frameworkPrefix);

// Reads the ticket, removes the entries and writes the rest back without its closing root tag;
// answers whether it did (then `closingTag` is the root's own closing tag and `original` the
// markup as it was read). A ticket it refuses is left as it was, and the refusal reported.
bool RewriteTicketForDocEvent(IUnknown* ticket, IStream* stream, DWORD flags, std::string* closingTag,
                              std::string* original);

// The whole export: rewrite, the new entries, the close. Answers the final release count of the
// ticket stream (0 without a stream).
ULONG OutputPJLWPFDocEvent(IUnknown* ticket, PDEVOBJ devobj, DWORD flags);
