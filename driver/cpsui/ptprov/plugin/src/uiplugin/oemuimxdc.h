// COemUIMXDC: answers the core's XPS document converter with the imageable area of the selected
// paper (full bleed, user papers and custom sizes taken into account) and leaves the proposed
// compression and resolution as they are.
#pragma once

#include <memory>

#include "comref.h"
#include "devicemodel.h"
#include "pluginmodule.h"
#include "prcomoem.h"

class COemUIMXDC : public IPrintOemUIMXDC {
 public:
  COemUIMXDC();
  // Over a device model of the caller's (tests); null leaves the object without one.
  explicit COemUIMXDC(std::unique_ptr<CDeviceModel> model);
  virtual ~COemUIMXDC();

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  QXV_REFCOUNTED(refs_)

  STDMETHODIMP AdjustImageableArea(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW* pDevMode, ULONG cbOEMDM,
                                   const void* pOEMDM, RECTL* prclImageableArea) override;
  STDMETHODIMP AdjustImageCompression(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW* pDevMode, ULONG cbOEMDM,
                                      const void* pOEMDM, EXpsCompressionOptions* pCompressionMode) override;
  STDMETHODIMP AdjustDPI(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW* pDevMode, ULONG cbOEMDM,
                         const void* pOEMDM, ULONG* pDPI) override;

 private:
  HRESULT ImageableArea(HANDLE printer, const DEVMODEW& dm, const DocDMode& block, RECTL* rect);

  RefCount refs_;
  ModuleObjectCount counted_;
  std::unique_ptr<CDeviceModel> model_;
};
