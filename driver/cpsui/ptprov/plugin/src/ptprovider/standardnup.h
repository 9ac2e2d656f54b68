// The N-up request of the Print Schema's own keywords (JobNUpAllDocumentsContiguously with its
// PagesPerSheet), as an application writes it, and the driver's N-in-1 setting of the block
// (bNup, nNup) that the layout filter and the job commands act on.
#pragma once

#include "devmode.h"
#include "privatedevmode.h"
#include "pcdocument.h"
#include "ptdocument.h"

// Pages on one side of a sheet the block prints: 1 without N-in-1 and for the posters.
LONG BlockPagesPerSheet(const DocDMode& block);

// Takes the ticket's pages per sheet into the block when the ticket's private N-in-1 features
// left the block's N-in-1 as `before` had it (a change on the private side leads); a count the
// driver puts on no sheet (3, 8, ...) leaves the block as it is. The public DEVMODE then says
// that the system lays out one page per sheet: the N-up is the driver's. TRUE when the block
// changed.
BOOL ReadStandardNup(CPTDocument* ticket, DEVMODEW* devMode, DocDMode* block, const DocDMode& before);

// Writes the block's pages per sheet into the ticket's root, in place of any such feature there.
HRESULT WriteStandardNup(IXMLDOMDocument2* ticket, CPTDocument* document, const DocDMode& block);
// The counts the driver prints, offered in the capabilities.
HRESULT WriteStandardNupCapabilities(IXMLDOMDocument2* capabilities, CPCDocument* document);
