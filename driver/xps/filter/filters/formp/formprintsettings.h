// What a job asks of the form-print filter, read from its effective job ticket.
#pragma once

#include <string>

#include "printticketaccessor.h"

// Which pages get the form.
enum FormPrintPages { FormPagesAll = 0, FormPagesFirstOnly = 1, FormPagesEven = 2, FormPagesOdd = 3 };

struct FormPrintSettings {
  BOOL print = FALSE;
  int pages = FormPagesAll;
  int placement = 0;  // FormPlacement
  std::u16string formFileName;
  std::u16string formName;  // not used for printing
  BOOL removeWhiteBackground = FALSE;  // asked for, and the job came from the presentation program
  BOOL version12 = FALSE;
  BOOL secondForm = FALSE;  // another form for every page after the first
  std::u16string secondFormFileName;
  std::u16string owner;  // "Printer": the device prints the form
};

// In the ticket's order; an absent entry (0x80070490) leaves its default, another failure ends
// the reading and is returned. The page choice, placement and second form are read as
// sub-features of JobZVdmOverlayPrint, or as features of their own in a ticket that has them so.
HRESULT ReadFormPrintSettings(CPrintTicketAccessor& ticket, FormPrintSettings* settings);

// Whether the page (counted from 1 across the job) gets a form.
bool IsPageSelected(int pages, LONG pageNumber);
