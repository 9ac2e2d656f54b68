/*
 * Presents an IPrintReadStream as a forward-only ISequentialStream. Read gathers partial reads
 * until the request is filled or the stream ends; m_ended then makes later calls return S_OK with
 * a count of zero.
 */
#include "printreadsequentialstream.h"

#include "xdexception.h"

CPrintReadSequentialStream::CPrintReadSequentialStream(IPrintReadStream* stream)
    : CUnknownImpl<ISequentialStream>(IID_ISequentialStream) {
  if (!stream) ThrowXD(E_POINTER);
  m_stream = ComRef<IPrintReadStream>(stream);
}

STDMETHODIMP CPrintReadSequentialStream::Read(void* buffer, ULONG count, ULONG* read) {
  if (!buffer && count) return E_POINTER;
  ULONG total = 0;
  // For 100 bytes, reads of 60 and 40 both count; the second asks for 40 at offset 60.
  while (total < count && !m_ended) {
    ULONG got = 0;
    BOOL eof = FALSE;
    HRESULT hr = m_stream->ReadBytes(static_cast<BYTE*>(buffer) + total, count - total, &got, &eof);
    if (FAILED(hr)) return hr;
    total += got;
    // A read that gives nothing also ends the stream, so a reader never spins.
    if (eof || got == 0) m_ended = true;
  }
  if (read) *read = total;
  return S_OK;
}

STDMETHODIMP CPrintReadSequentialStream::Write(const void*, ULONG, ULONG*) { return STG_E_ACCESSDENIED; }
