// QXVFLFMP, the form-print filter: with overlay printing on, the selected pages of the job get a
// stored overlay form behind or in front of their content (a second form may serve every page
// after the first), and presentation pages lose their white slide background so that a form
// behind them shows. Jobs without it, or whose device prints the form (owner "Printer"), pass
// through unchanged. A form that cannot be used leaves its pages as they came.
#pragma once

#include <memory>
#include <string>

#include "formarchive.h"
#include "formprintsettings.h"
#include "gdiplussession.h"
#include "xpsfilterbase.h"

class CFormPrintFilter final : public CXpsFilterBase {
 public:
  static constexpr int kFilterNumber = 6;

  CFormPrintFilter();
  ~CFormPrintFilter() override;

  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT OnFixedPage(IFixedPage* page) override;

  // Form 2 for every page but the first when a second form is asked for, otherwise form 1.
  FormArchive* SelectFormForPage(LONG pageNumber) const;
  const FormPrintSettings& Settings() const { return m_settings; }
  LONG PageCount() const { return m_pageCount; }

 private:
  HRESULT HandleSequence(IFixedDocumentSequence* sequence);
  HRESULT ReadUserToken();
  // The page composed with the form in memory, its parts attached, then its markup replaced.
  // E_FAIL when the page goes on as it came.
  HRESULT ComposePage(IFixedPage* page, FormArchive* form);

  CGdiplusSession m_gdiplus;  // the filter draws nothing; the session is held for the job
  LONG m_pageCount = 0;
  std::unique_ptr<FormArchive> m_form1;
  std::unique_ptr<FormArchive> m_form2;
  HANDLE m_token = nullptr;
  FormPrintSettings m_settings;
};
