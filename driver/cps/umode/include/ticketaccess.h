// The ticket side of the job ticket generator: the namespace prefixes the templates write, the
// reopening of a ticket's markup for appending, and the removal of every private entry that the
// templates can produce.
#pragma once

#include <string>

#include "jobcmdtemplates.h"
#include "msxml6.h"
#include "objidl.h"
#include "printschemadoc.h"

// The root start tag's namespace declarations and its own name, as read from markup or a DOM.
struct RootDeclarations {
  std::u16string rootPrefix;  // the root element's prefix with its colon ("" for none)
  std::vector<std::pair<std::u16string, std::u16string>> prefixes;  // prefix (no colon), URI
};

// The prefix (without colon) that the private keyword namespace takes in a document with these
// declarations: the document's own when it binds the URI; else "zv" when that is free; else the
// first free "ns%.4X". `declare` says whether the document still has to declare it.
std::u16string ChoosePrivateKeywordPrefix(const RootDeclarations& root, bool* declare);

// Fills the current prefixes from the document's declarations.
void ResolveNamespacePrefixes(CPrintSchemaDocument& document, IXMLDOMDocument2* dom);

// Reads a stream from its start into text; false on a read error or when it holds more than
// `limit` bytes (then `text` holds the first limit + 1 bytes at most).
bool ReadStreamText(IStream* stream, size_t limit, std::string* text);

// Why a ticket was not reopened.
enum ReopenRefusal { kReopenDone = 0, kReopenTooLarge, kReopenUnreadable, kReopenNoTicket };

// The result of reopening: the closing tag to write after the fragments.
struct ReopenResult {
  bool reopened = false;
  ReopenRefusal refusal = kReopenUnreadable;
  std::string closingTag;  // "</" + the root's own qualified name + ">"
  std::string original;    // the markup as it was read
};
#define TICKET_MARKUP_LIMIT (1024 * 1024)
// Writes the ticket's markup into `out` without its closing root tag, declaring the private
// keyword prefix on the root when the document lacks it, and sets the current prefixes to the
// ones the markup uses. A ticket larger than 1 MiB, unreadable or without a PrintTicket root is
// refused: nothing is written, the ticket stays as it was.
ReopenResult ReopenTicketForAppend(IUnknown* ticket, IStream* out);
// Whether the ticket's markup lies within the bound the job commands are written under (false
// also when it cannot be read): removing its entries when they cannot be written back would leave
// a ticket stripped of them.
bool TicketWithinMarkupLimit(IUnknown* ticket);
// The failure a refusal is reported as (nothing for a reopened ticket).
void ReportReopenRefusal(ReopenRefusal refusal);
// Writes the markup that was read back over the stream: a writer that fails after reopening
// leaves the ticket as it found it, never without its closing tag.
void RestoreTicketMarkup(IStream* out, const ReopenResult& reopened);
// The same over markup text; false when refused (also when the root's local name is not
// `rootLocalName`).
bool ReopenMarkup(const std::string& markup, std::string* reopened, std::string* closingTag,
                  const char* rootLocalName = "PrintTicket");

// Removes the elements that one entry row names; number -1 uses the name as it is, otherwise
// appends the number in decimal to the local name.
HRESULT DeleteNamedEntries(const std::string& entryText, LONG number, CPrintSchemaDocument& document,
                           IXMLDOMDocument2* dom);
// Removes every element framework-prefix + kind whose name attribute begins with the document's
// prefix for the URI followed by the local name.
HRESULT DeleteElementsByName(CPrintSchemaDocument& document, IXMLDOMDocument2* dom, const WCHAR* uri,
                             const std::u16string& localName, const std::u16string& kind);
// Walks the "PJL_StartCommand" groups and removes their entries. `perPageLines` is the model's
// per-page list line count (for "Embeded_2").
void DeletePrivateEntries(CPrintSchemaDocument& document, IXMLDOMDocument2* dom, const JobCommandTable* table,
                          LONG perPageLines);

// The copy count of a group for removal and capabilities: "Embeded_2" the per-page lines (20 when
// 0), otherwise the first "MAX" row before any "PC_01" row, or -1.
LONG GroupCopyCount(const JobCommandGroup& group, LONG perPageLines);
