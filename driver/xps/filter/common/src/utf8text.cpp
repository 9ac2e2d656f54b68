/*
 * Converts UTF-16 text to UTF-8 and writes it to a print write stream or a COM sequential stream.
 * Both writers build the Utf8Buffer inside XDBoundary, because its constructor throws.
 */
#include "utf8text.h"

#include "wstr.h"
#include "xdexception.h"

Utf8Buffer::Utf8Buffer(LPCWSTR source) {
  if (!source) ThrowXD(E_POINTER);
  m_source = source;
}

// The returned pointer refers to m_bytes, so it holds only until the next Convert or the end of
// the buffer.
HRESULT Utf8Buffer::Convert(const BYTE** bytes, ULONG* count) {
  if (!bytes || !count) return E_POINTER;
  m_bytes.clear();
  *bytes = nullptr;
  *count = 0;
  try {
    m_bytes = Utf16ToUtf8(m_source);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (m_bytes.empty()) return E_FAIL;
  *bytes = reinterpret_cast<const BYTE*>(m_bytes.data());
  *count = static_cast<ULONG>(m_bytes.size());
  return S_OK;
}

HRESULT WriteUtf8Text(LPCWSTR text, IPrintWriteStream* stream) {
  if (!text || !stream) return E_POINTER;
  // Handled here because Convert answers E_FAIL when the conversion yields no bytes.
  if (!*text) return S_OK;
  return XDBoundary([&]() -> HRESULT {
    Utf8Buffer buffer(text);
    const BYTE* bytes;
    ULONG count;
    HRESULT hr = buffer.Convert(&bytes, &count);
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    return stream->WriteBytes(bytes, count, &written);
  });
}

HRESULT WriteUtf8ToStream(LPCWSTR text, ISequentialStream* stream) {
  if (!text || !stream) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Utf8Buffer buffer(text);
    const BYTE* bytes;
    ULONG count;
    HRESULT hr = buffer.Convert(&bytes, &count);
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    return stream->Write(bytes, count, &written);
  });
}
