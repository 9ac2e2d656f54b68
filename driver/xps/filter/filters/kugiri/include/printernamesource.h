// The printer name a separator sheet shows: the queue's name, or for a shared queue reached by
// its UNC name or from the network the name the directory service publishes ("UNCName").
#pragma once

#include "comref.h"
#include "filterpipeline.h"

class PrinterNameSource {
 public:
  explicit PrinterNameSource(IPrintPipelinePropertyBag* bag) : m_bag(bag) {}
  virtual ~PrinterNameSource() = default;

  HRESULT GetShownPrinterName(BSTR* name);
  // "PrinterName" begins with two backslashes.
  HRESULT IsUncPrinterName(BOOL* unc);
  // The job user's token holds the NETWORK group (S-1-5-2).
  HRESULT IsNetworkUser(BOOL* network);

 private:
  HRESULT GetStringProperty(LPCWSTR property, BSTR* value);
  HRESULT GetPublishedName(BSTR* name);

  IPrintPipelinePropertyBag* m_bag;  // the filter's own, lent
};

// The longest "UNCName" shown, in characters, and the largest stored value read, in bytes.
constexpr DWORD kMaxPublishedNameChars = 1024;
constexpr DWORD kMaxPublishedValueBytes = 65536;
