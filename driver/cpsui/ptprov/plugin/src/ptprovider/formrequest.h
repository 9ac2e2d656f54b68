// An overlay form asked for by the keywords the form filters read, as a ticket written for the
// filters or by an application carries them: `JobZVdmOverlayCreate` and `JobZVdmOverlayPrint`
// ("ON"/"OFF"), the form by its file (`JobZVdmOverlayFileName`) and the second form of the other
// pages (`JobZVdmOtherOverlayPrint`, `JobZVdmOtherOverlayFileName`).
#pragma once

#include "drivercontext.h"
#include "privatedevmode.h"
#include "ptdocument.h"

// Takes such a request into the block after the keyword groups read the ticket.
// - On a model with the overlay mode (nOverlay_Switch_op), creation "ON" selects host creation
//   (a shared creation stays shared), print "ON" host printing; "OFF" ends the mode it names.
//   A ticket with the mode keyword of its own (`JobZVdmOverlayMode`) leads: nothing is taken.
// - While the block prints a form, a form named by its file and not by its list position
//   (`JobZVdmOverlayList`, `JobZVdmOtherOverlayList`) selects the printer's stored form of that
//   file, compared without regard to case; a file that is none of them selects no form (-1), so
//   that the document event cancels the job saying so rather than print another form.
// TRUE when the block changed.
BOOL ReadFormRequest(CPTDocument* ticket, CDriverContext* context, DocDMode* block);

// The position of the printer's stored form of that file (compared without regard to case);
// -1 when none of them is that file.
LONG StoredFormPosition(CDriverContext* context, const WCHAR* path);
