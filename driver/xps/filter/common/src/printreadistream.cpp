/*
 * Presents an IPrintReadStream as a COM IStream that can only be read. Read, Seek and Stat forward
 * to the wrapped stream and share its single position, while the remaining IStream methods return
 * E_NOTIMPL. The constructor throws on a null stream, so the methods can use m_stream without a
 * null check.
 */
#include "printreadistream.h"

#include <cstring>

#include "objbase.h"
#include "xdexception.h"

CPrintReadIStream::CPrintReadIStream(IPrintReadStream* stream) : CUnknownImpl<IStream>(IID_IStream) {
  if (!stream) ThrowXD(E_POINTER);
  HRESULT hr = CoFileTimeNow(&m_modified);
  if (FAILED(hr)) ThrowXD(hr);
  m_created = m_accessed = m_modified;
  m_stream = ComRef<IPrintReadStream>(stream);
}

STDMETHODIMP CPrintReadIStream::Read(void* buffer, ULONG count, ULONG* read) {
  if (!buffer || !read) return E_POINTER;
  *read = 0;
  HRESULT hr = CoFileTimeNow(&m_modified);
  if (FAILED(hr)) return hr;
  if (count == 0) return S_OK;
  // The end flag stays local; a caller learns of the end only from the count in read.
  BOOL eof = FALSE;
  return m_stream->ReadBytes(buffer, count, read, &eof);
}

STDMETHODIMP CPrintReadIStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
  ULONGLONG position = 0;
  HRESULT hr = m_stream->Seek(move.QuadPart, origin, &position);
  if (SUCCEEDED(hr) && newPosition) newPosition->QuadPart = position;
  return hr;
}

STDMETHODIMP CPrintReadIStream::Stat(STATSTG* stat, DWORD flags) {
  if (!stat) return E_POINTER;
  // Zero doubles as "not measured yet", so a known length is reused and an empty stream is
  // measured again on each call. Measuring moves the shared position to the end, so the old
  // position is taken first and restored afterwards; otherwise the next Read would find no data.
  if (m_size == 0) {
    ULONGLONG here = 0, end = 0;
    HRESULT hr = m_stream->Seek(0, STREAM_SEEK_CUR, &here);
    if (SUCCEEDED(hr)) hr = m_stream->Seek(0, STREAM_SEEK_END, &end);
    if (SUCCEEDED(hr)) hr = m_stream->Seek(static_cast<LONGLONG>(here), STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    m_size = end;
  }
  std::memset(stat, 0, sizeof *stat);
  if (!(flags & STATFLAG_NONAME)) {
    static const WCHAR kName[] = u"PrintReadStream";
    // The name comes from CoTaskMemAlloc because the caller of Stat frees it with CoTaskMemFree.
    // The size includes the terminator: 16 characters, 32 bytes.
    stat->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof kName));
    if (!stat->pwcsName) return E_OUTOFMEMORY;
    std::memcpy(stat->pwcsName, kName, sizeof kName);
  }
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = m_size;
  stat->mtime = m_modified;
  stat->ctime = m_created;
  stat->atime = m_accessed;
  stat->grfMode = STGM_SHARE_DENY_WRITE;
  stat->grfLocksSupported = kPrintReadStreamLocks;
  return S_OK;
}

STDMETHODIMP CPrintReadIStream::Write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }
STDMETHODIMP CPrintReadIStream::SetSize(ULARGE_INTEGER) { return E_NOTIMPL; }
STDMETHODIMP CPrintReadIStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) { return E_NOTIMPL; }
STDMETHODIMP CPrintReadIStream::Commit(DWORD) { return E_NOTIMPL; }
STDMETHODIMP CPrintReadIStream::Revert() { return E_NOTIMPL; }
STDMETHODIMP CPrintReadIStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
STDMETHODIMP CPrintReadIStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
STDMETHODIMP CPrintReadIStream::Clone(IStream**) { return E_NOTIMPL; }
