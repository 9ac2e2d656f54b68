// QXVFLCOL, the colour management filter: when the job's ticket asks for ICM colour matching on
// the host with a printer profile, every page is rewritten so that all its colours and images
// are in that profile's CMYK space; otherwise every part passes on unchanged. Pages are
// converted on the pipeline's thread, one after the other, each sent before the next is read.
#pragma once

#include <vector>

#include "colorconverter.h"
#include "coloursourceset.h"
#include "convertedpartcache.h"
#include "winsync.h"
#include "xpsfilterbase.h"

class CColorManagementFilter final : public CXpsFilterBase {
 public:
  CColorManagementFilter();
  ~CColorManagementFilter() override;

  // The part loop of its own: a failure of any step, a cancelled job included, ends the job with
  // a shutdown request, and the writer is always closed once it was connected.
  STDMETHODIMP StartOperation() override;
  // Reads the settings from the job ticket, then passes the sequence on. A job that asks for
  // conversion with a profile that is not one of the colour folder ends here.
  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  // Converts the page when the settings ask for it (the part loop sends it); `worker` points to
  // the worker index (null: worker 0). What the page no longer uses goes into `resources`.
  HRESULT SendPage(IFixedPage* page, std::vector<Bstr>* resources, void* worker) override;

  // Whether pages are converted: colour matching "ICM", method "Host" and a profile name.
  bool ConvertsPages() const;
  int IcmTarget() const { return m_icmTarget; }
  int IcmMethod() const { return m_icmMethod; }
  int ColorMatchingType() const { return m_colorMatchingType; }
  int IntentCode() const { return m_intentCode; }
  const Bstr& ProfileName() const { return m_profileName; }
  const ConvertedPartCache& Cache() const { return m_cache; }

 private:
  HRESULT ReadSettings();
  HRESULT DispatchPart(IUnknown* part);

  ConvertedPartCache m_cache;
  Bstr m_profileName;
  int m_intentCode = 0;
  int m_icmTarget = 0;
  int m_icmMethod = 0;
  int m_colorMatchingType = 0;
  VARIANT m_printerName;
  CRITICAL_SECTION m_imageLock;
  USHORT m_workerCount = 1;
  std::vector<ColorConverter> m_converters;
  std::vector<ColourSourceSet> m_colourSources;  // one a worker, as m_converters
  std::vector<std::vector<Bstr>> m_resourceLists;
};
