// Names in tickets by namespace: the qualified names a ticket gives as element names and as
// values (a Feature's name="k:PageMediaSize", xsi:type="xsd:integer", a QName-typed psf:Value)
// resolved with the declarations in scope where they stand, whatever prefixes the ticket's
// writer chose; and the ticket's canonical form, in which the plug-in finds every namespace
// declared once on the root under one prefix each.
#pragma once

#include <string>
#include <vector>

#include "msxml6.h"

namespace coreticket {

// The namespace a prefix ("" for the default namespace) has in scope at `node`; empty when
// none is declared.
std::u16string NamespaceOfPrefix(IXMLDOMNode* node, const std::u16string& prefix);

// A qualified name read at `node`: its namespace (by the declarations in scope; an unprefixed
// name takes the default namespace) and its local part. False when the prefix is not declared.
bool ResolveQName(IXMLDOMNode* node, const std::u16string& qname, std::u16string* uri, std::u16string* local);

// Whether the plug-in would misread the ticket's prefixes, by the root's declarations: the
// framework or another namespace as the default namespace, one namespace under two prefixes, a
// standard prefix (psf, psk, xsi, xsd) bound to another namespace, or
// the keywords' namespace or one of `known` (the plug-in's) not declared on the root.
bool NeedsCanonicalForm(IXMLDOMDocument2* ticket, const std::vector<std::u16string>& known);

// Rewrites the document in place into the canonical form: every namespace declared on the root,
// the Print Schema ones as psf, psk, xsi and xsd, `known` as ns0000, ns0001, ... in their order,
// any other under a further nsNNNN; element, attribute and QName-valued names follow. The
// document's selection properties are left for the caller to set again.
HRESULT CanonicalizeTicket(IXMLDOMDocument2* ticket, const std::vector<std::u16string>& known);

// `text` as UTF-8 markup: &, < and > escaped, and " too when it stands in an attribute.
std::string Escaped(const std::u16string& text, bool attribute);

}  // namespace coreticket
