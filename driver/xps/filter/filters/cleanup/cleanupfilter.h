// QXVFLCLN, the clean-up and job-name filter: strips the driver's private entries from the
// tickets of the job, of every document and of every page before the job leaves the pipeline,
// and gives the job ticket's JobName the spooler's document name unless the user named the job
// another way.
#pragma once

#include <string>

#include "xpsfilterbase.h"

class CCleanUpFilter final : public CXpsFilterBase {
 public:
  CCleanUpFilter() = default;
  ~CCleanUpFilter() override;

  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT OnFixedDocument(IFixedDocument* document) override;
  HRESULT OnFixedPage(IFixedPage* page) override;

  // The job's document name from the spooler (GetJobW level 2), through the property bag's
  // printer handle and job id.
  HRESULT GetSpoolerDocumentName(std::u16string* name);

 private:
  // Loads the part's own ticket (0x80070490 when it has none).
  template <class Part>
  HRESULT LoadOwnTicket(Part* part, IXMLDOMDocument2** ticket);
  template <class Part>
  HRESULT CleanPartTicket(Part* part);

  BOOL m_enabled = TRUE;
};
