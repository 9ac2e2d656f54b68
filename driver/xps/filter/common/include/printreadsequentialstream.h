// A part's read stream seen as an ISequentialStream, so that the XML readers can parse it.
#pragma once

#include "comref.h"
#include "filterpipeline.h"
#include "objidl.h"
#include "unknownimpl.h"

class CPrintReadSequentialStream : public CUnknownImpl<ISequentialStream> {
 public:
  // A null stream throws CXDException (E_POINTER).
  explicit CPrintReadSequentialStream(IPrintReadStream* stream);

  // Reads until the count is filled or the stream ends; fewer bytes than asked mean the end.
  STDMETHODIMP Read(void* buffer, ULONG count, ULONG* read) override;
  // Read-only: STG_E_ACCESSDENIED.
  STDMETHODIMP Write(const void* buffer, ULONG count, ULONG* written) override;

 private:
  ComRef<IPrintReadStream> m_stream;
  bool m_ended = false;
};
