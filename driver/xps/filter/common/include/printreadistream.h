// CPrintReadIStream: a part's read stream (IPrintReadStream) seen as an IStream, so that the DOM
// can load a ticket part from it. Read-only: every writing or locking slot answers E_NOTIMPL.
// Stat gives the size (computed once by seeking to the end and back, then kept) and the name
// "PrintReadStream".
#pragma once

#include "comref.h"
#include "filterpipeline.h"
#include "objidl.h"
#include "unknownimpl.h"

// The lock kind Stat reports as supported: write locks (LOCK_WRITE, 1; the system headers here
// give that name to a file-lock flag of their own).
constexpr DWORD kPrintReadStreamLocks = 1;

class CPrintReadIStream : public CUnknownImpl<IStream> {
 public:
  // A null stream, or a clock that cannot be read, throws CXDException.
  explicit CPrintReadIStream(IPrintReadStream* stream);

  STDMETHODIMP Read(void* buffer, ULONG count, ULONG* read) override;
  STDMETHODIMP Write(const void* buffer, ULONG count, ULONG* written) override;
  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
  STDMETHODIMP SetSize(ULARGE_INTEGER newSize) override;
  STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
  STDMETHODIMP Commit(DWORD flags) override;
  STDMETHODIMP Revert() override;
  STDMETHODIMP LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
  STDMETHODIMP Stat(STATSTG* stat, DWORD flags) override;
  STDMETHODIMP Clone(IStream** clone) override;

 private:
  ComRef<IPrintReadStream> m_stream;
  ULONGLONG m_size = 0;  // 0 until computed
  FILETIME m_modified{}, m_created{}, m_accessed{};
};
