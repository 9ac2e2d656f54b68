// QXVFLKUG, the separator-page filter: puts a job header or copy header sheet in front of the
// job's first page, or a copy trailer sheet stating the sheets printed after its last page. It
// holds back one page and one document at a time so that a sheet can go in front of or behind
// them, and marks the job ticket with JobWITHHEADERPAGE for the device.
#pragma once

#include <memory>

#include "gdiplussession.h"
#include "partnamer.h"
#include "separatorsheet.h"
#include "xpsfilterbase.h"

class CKugiriFilter : public CXpsFilterBase {
 public:
  CKugiriFilter() = default;
  ~CKugiriFilter() override;

  HRESULT OnFixedDocument(IFixedDocument* document) override;
  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT OnFixedPage(IFixedPage* page) override;
  HRESULT OnEndOfParts() override;

  virtual HRESULT MakeSeparatorSheet(IFixedPage** page);
  virtual HRESULT GetJobUserName(BSTR* name);
  virtual HRESULT CountTrailerPage(IFixedPage* page);
  // The verdict on a failure of the sheet's own work (settings, making and sending the sheet):
  // E_NOTIMPL, E_POINTER, E_UNEXPECTED, E_HANDLE and E_OUTOFMEMORY stop the job, anything else
  // leaves the sheet out and the job goes on (S_FALSE). Passing on the job's own parts is not
  // judged here: its failure fails the job.
  virtual HRESULT FilterError(HRESULT hr);
  virtual HRESULT CreateSheetMarkup(std::unique_ptr<SeparatorSheetLayout>* layout, std::unique_ptr<CSheetMarkup>* markup);
  virtual HRESULT CreateSheetPage(IFixedPage** page);
  virtual HRESULT SetSheetTicket(IFixedPage* page);

  LONG SheetCounter() const { return m_sheetCounter; }

 protected:
  // The page's effective ticket, lent by the chain until the next page's.
  HRESULT EffectivePageTicket(IFixedPage* page, IXMLDOMDocument2** ticket);
  HRESULT HoldPage(IFixedPage* page);
  HRESULT HoldDocument(IFixedDocument* document);
  HRESULT SendHeldParts();
  HRESULT WriteJobHeaderFlag(IFixedDocumentSequence* sequence, LONG flag);
  HRESULT ReadJobCopies(IFixedDocumentSequence* sequence);
  HRESULT ReadSequenceSettings(IFixedDocumentSequence* sequence);
  HRESULT FillTexts(IXMLDOMDocument2* jobTicket);
  HRESULT BuildSheetTicket(IFixedPage* page, const SeparatorSheetTicket& values);
  bool IsHeaderType() const {
    return m_settings.type == kSeparatorJobHeader || m_settings.type == kSeparatorCopyHeader;
  }
  bool IsTrailer() const { return m_settings.enabled == 1 && m_settings.type == kSeparatorCopyTrailer; }

 private:
  CGdiplusSession m_gdiplus;  // text measuring of the sheet
  LONG m_documentStarted = 0;
  LONG m_sequenceStarted = 0;
  LONG m_sheetCounter = 0;
  LONG m_pendingFront = 0;
  ComRef<IFixedPage> m_heldPage;
  ComRef<IFixedDocument> m_heldDocument;
  SeparatorPageSettings m_settings;
  LONG m_collate = 0;
  LONG m_duplexKind = 0;
  LONG m_copies = 1;
  LONG m_resolutionIndex = 0;
  // The pending front page, to tell whether the next page is its back.
  LONG m_previousOutputBin = 0;
  LONG m_previousMediaType = 0;
  LONG m_previousInputBin = 0;
  PaperSizePair m_previousPaper;
  Bstr m_copyCountSubject;
  CTextRunStore m_textRuns;
  PartNamer m_namer{u"Separator"};
};
