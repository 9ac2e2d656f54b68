// Removal of the generator's earlier entries from a ticket or capabilities document, over the
// templates and the model's per-page line count read at attach (from the data file's feature
// settings alone, not from a whole model).
#include <new>

#include "featuresettings.h"
#include "jobcommands.h"
#include "pcdocument.h"
#include "ptdocument.h"
#include "rndmodule.h"
#include "ticketaccess.h"
#include "xdexception.h"

namespace {

template <class Document>
void DeleteEntriesOf(IXMLDOMDocument2* dom) {
  if (!dom) return;
  try {
    Document document(dom);
    LONG lines = Render().perPageEditLines;
    if (!Render().perPageEditLinesRead) {
      const CDeviceFeatureSettings settings((RenderModuleFolder() + u"QXVDDPRC.QDT").c_str());
      if (FAILED(settings.GetPerPageListEditLines(&lines))) lines = 0;
    }
    DeletePrivateEntries(document, dom, Render().templates.start, lines);
  } catch (const CXDException&) {
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

LONG ReadPerPageEditLines(DriverDataFile* file) {
  CDeviceFeatureSettings settings;
  settings.Load(file);
  LONG lines = 0;
  if (FAILED(settings.GetPerPageListEditLines(&lines))) lines = 0;
  return lines;
}

void DeletePrintTicketEntries(IXMLDOMDocument2* ticket) {
  // The job commands are written back only into a ticket within the markup bound: a larger one
  // keeps the entries it has, or it would leave the conversion with none.
  if (!TicketWithinMarkupLimit(ticket)) return;
  DeleteEntriesOf<CPTDocument>(ticket);
}
void DeleteCapabilitiesEntries(IXMLDOMDocument2* capabilities) { DeleteEntriesOf<CPCDocument>(capabilities); }
