// UTF-8 conversion of wide text and the two writers built on it.
#pragma once

#include <string>

#include "filterpipeline.h"
#include "objidl.h"

// Holds the UTF-8 form of one wide text; the bytes stay owned by the buffer.
class Utf8Buffer {
 public:
  // A null source throws CXDException (E_POINTER).
  explicit Utf8Buffer(LPCWSTR source);
  // Out pointers null: E_POINTER; an empty text converts to nothing: E_FAIL.
  HRESULT Convert(const BYTE** bytes, ULONG* count);

 private:
  std::u16string m_source;
  std::string m_bytes;
};

// An empty text writes nothing and answers S_OK; otherwise all bytes go out with WriteBytes.
HRESULT WriteUtf8Text(LPCWSTR text, IPrintWriteStream* stream);
// The same over an ISequentialStream, without the empty-text test.
HRESULT WriteUtf8ToStream(LPCWSTR text, ISequentialStream* stream);
