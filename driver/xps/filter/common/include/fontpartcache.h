// The font parts of one job: each font is written once, as one part, and attached to every page
// that uses it.
#pragma once

#include <map>
#include <utility>

#include "comref.h"
#include "filterpipeline.h"

// A font that can be written as a font part (the font embedder implements it).
class IFontPartSource {
 public:
  virtual ~IFontPartSource() = default;
  // Fills the new font part through its write stream.
  virtual HRESULT WriteFontPart(IPartFont* part, IPrintWriteStream* stream) = 0;
  // The key under which the cache remembers the part.
  virtual HRESULT GetFontKey(BSTR* key) = 0;
  // A new part name for the font.
  virtual HRESULT GetPartName(BSTR* name) = 0;
};

class CFontPartCache {
 public:
  // null argument: E_POINTER. Writes the font's part when its key is new, then attaches the
  // key's part to the page.
  HRESULT AddFontPart(IXpsDocumentConsumer* writer, IFixedPage* page, IFontPartSource* font);
  // The part name stored for a key: empty key E_INVALIDARG, null out E_POINTER, none E_FAIL.
  HRESULT GetPartName(BSTR key, BSTR* name) const;
  void Clear() { m_parts.clear(); }

 private:
  // Ordered by the key's 16-bit code units.
  std::map<std::u16string, std::pair<std::u16string, ComRef<IPartBase>>> m_parts;
};
