// QXVFLFMC, the form-create filter: with the overlay-create setting on, the job's first page
// becomes an overlay form file at the form file name the ticket carries, and the job ends there,
// on purpose, so nothing is printed (GUID_XpsJobEndedByFilter); a form that cannot be made fails
// the job with the reason. Jobs without the setting, or whose device makes the form itself (owner
// "Printer"), pass through unchanged.
#pragma once

#include <string>

#include "comref.h"
#include "formarchivebuilder.h"
#include "printticketaccessor.h"
#include "xpsfilterbase.h"

struct FormCreateSettings {
  BOOL create = FALSE;
  BOOL removeWhiteBackground = FALSE;
  BOOL version12 = FALSE;
  std::u16string formFileName;
  std::u16string formName;
  std::u16string parentProcessName;  // upper-cased
};

// Reads the settings in the job ticket's order; an absent entry leaves its default.
HRESULT ReadFormCreateSettings(CPrintTicketAccessor& ticket, FormCreateSettings* settings);
// The owner Property "ZVdmOverlay"; absent gives the empty string.
HRESULT ReadOverlayOwner(CPrintTicketAccessor& ticket, std::u16string* owner);

class CFormCreateFilter final : public CXpsFilterBase {
 public:
  CFormCreateFilter();
  ~CFormCreateFilter() override;

  HRESULT OnXpsDocument(IXpsDocument* document) override;
  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT OnFixedDocument(IFixedDocument* document) override;
  HRESULT OnFixedPage(IFixedPage* page) override;
  // A failure stands (the job fails with its reason); any success is S_OK.
  virtual HRESULT MapHandlerResult(HRESULT hr) const;

  const FormCreateSettings& Settings() const { return m_settings; }
  bool IsWhiteBackgroundRemovalRequested() const {
    return m_settings.removeWhiteBackground && m_settings.parentProcessName == u"POWERPNT.EXE";
  }

 private:
  HRESULT HandleSequence(IFixedDocumentSequence* sequence);
  HRESULT BuildForm(IFixedPage* page);
  HANDLE UserToken() const;

  ComRef<IXpsDocument> m_heldDocument;
  FormCreateSettings m_settings;
};
