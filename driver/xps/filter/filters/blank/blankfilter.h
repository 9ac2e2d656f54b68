// QXVFLBLN, the blank-page removal filter: when the job ticket asks the driver (not the device) to
// leave out blank paper, every page the detector finds blank is dropped. The XPS document, the
// document sequence and each fixed document are held until their first printed page, so that a
// document with no printed page is left out whole and a job with none at all is cancelled.
#pragma once

#include <memory>
#include <string>

#include "blankdetector.h"
#include "printticketaccessor.h"
#include "xpsfilterbase.h"

inline constexpr const char16_t* kDeleteBlankPaperFeature = u"JobZVdmDeleteBlankPaper";
inline constexpr const char16_t* kSaveBlankPaperOwner = u"ZVdmSaveBlankPaper";

// The feature-owner Property; absent: an empty owner and S_OK. null: E_POINTER.
HRESULT ReadSaveBlankPaperOwner(CPrintTicketAccessor& ticket, std::u16string* owner);
// "ON" enables; absent: false and S_OK.
HRESULT ReadDeleteBlankPaper(CPrintTicketAccessor& ticket, BOOL* enabled);

class CSaveBlankPaperFilter : public CXpsFilterBase {
 public:
  CSaveBlankPaperFilter() = default;
  ~CSaveBlankPaperFilter() override;

  HRESULT OnFixedDocument(IFixedDocument* document) override;
  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT OnXpsDocument(IXpsDocument* document) override;
  HRESULT OnFixedPage(IFixedPage* page) override;
  HRESULT OnEndOfParts() override;

  BOOL Enabled() const { return m_enabled; }

 private:
  HRESULT ReadSettings();
  // Passes on the held XPS document, sequence and document, in that order, each once.
  HRESULT ReleaseHeldParts();

  BOOL m_enabled = FALSE;
  ComRef<IFixedDocument> m_heldDocument;
  ComRef<IFixedDocumentSequence> m_heldSequence;
  ComRef<IXpsDocument> m_heldXpsDocument;
  std::unique_ptr<ResourceKeyCache> m_keys{new ResourceKeyCache()};
  bool m_passedPage = false;  // a page of this job was passed on
};
