// The record types the driver context works with: the keyword maps of the keyword tables and
// the option records and property lists of the ticket documents.
#pragma once

#include "ticketrecords.h"
#include "printschemadoc.h"
#include "ptdocument.h"
#include "pcdocument.h"

#include "keywordloader.h"
#include "userpapertypes.h"
