// Everything that produces one new package part for the page's part cache: the printer profile,
// a converted resource dictionary, a converted image.
#pragma once

#include "filterpipeline.h"

class PartConverter {
 public:
  virtual ~PartConverter() = default;
  // Writes the part's bytes into the new part's stream (and sets the part's properties it needs).
  virtual HRESULT WritePartContent(IUnknown* newPart, IPrintWriteStream* stream) = 0;
  // The text under which the cache remembers the conversion.
  virtual HRESULT GetPartKey(BSTR* key) = 0;
  // The name of the new part.
  virtual HRESULT GetNewPartName(BSTR* name) = 0;
};
