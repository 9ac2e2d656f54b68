// The font parts of one job: each font is written once, as one part, and attached to every page
// that uses it. Re-created resource dictionaries are kept the same way, under the old
// dictionary's part name (always with its leading "/"), so a dictionary shared by many pages is
// written once per job.
#pragma once

#include <map>
#include <string>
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

// A resource part that the cache makes once per job from content of the filter's own (an image,
// font, colour profile or resource dictionary read from a file, for example).
class IResourcePartSource {
 public:
  virtual ~IResourcePartSource() = default;
  // The key under which the cache remembers the part.
  virtual HRESULT GetPartKey(std::u16string* key) = 0;
  // The new part's name in the package.
  virtual HRESULT GetPartUri(std::u16string* uri) = 0;
  // Sets the new part's properties and writes its content; part answers the kind's interface.
  virtual HRESULT FillPart(IUnknown* part, IPrintWriteStream* stream) = 0;
};

class CFontPartCache {
 public:
  // null argument: E_POINTER. Makes the part of the source's key with the interface of its kind
  // when the key is new (a part whose filling failed is neither kept nor attached), then
  // attaches the key's part to the page.
  HRESULT AddFontPart(IXpsDocumentConsumer* writer, IFixedPage* page, IResourcePartSource* font);
  HRESULT AddImagePart(IXpsDocumentConsumer* writer, IFixedPage* page, IResourcePartSource* image);
  HRESULT AddColorProfilePart(IXpsDocumentConsumer* writer, IFixedPage* page, IResourcePartSource* profile);
  HRESULT AddResourceDictionaryPart(IXpsDocumentConsumer* writer, IFixedPage* page, IResourcePartSource* dictionary);

  // null argument: E_POINTER. Writes the font's part when its key is new, then attaches the
  // key's part to the page.
  HRESULT AddFontPart(IXpsDocumentConsumer* writer, IFixedPage* page, IFontPartSource* font);
  // The part name stored for a key: empty key E_INVALIDARG, null out E_POINTER, none E_FAIL.
  HRESULT GetPartName(BSTR key, BSTR* name) const;
  void Clear();

  // Makes the new dictionary part of that name when none is cached for the old name (its stream
  // is then CurrentDictionaryStream()), and remembers both names as the current ones. null
  // consumer: E_POINTER; empty name: E_INVALIDARG; the consumer's failure is returned.
  HRESULT BeginResourceDictionary(IXpsDocumentConsumer* writer, const std::u16string& oldUri, const std::u16string& newName);
  // The write stream of the dictionary part made by the last Begin, or null when it was cached.
  IPrintWriteStream* CurrentDictionaryStream() const { return m_currentStream.Get(); }
  // Closes and caches the part made by the last Begin, attaches the cached part of the current
  // old name to the page and forgets the current names. null page: E_POINTER; no current name or
  // nothing cached for it: E_FAIL; otherwise SetPagePart's result.
  HRESULT AttachResourceDictionary(IFixedPage* page);
  // Drops the part made by the last Begin without caching it (after its content failed).
  void AbandonResourceDictionary();

 private:
  HRESULT AddResourcePart(IXpsDocumentConsumer* writer, IFixedPage* page, IResourcePartSource* source, REFIID kind);

  // Ordered by the key's 16-bit code units.
  std::map<std::u16string, std::pair<std::u16string, ComRef<IPartBase>>> m_parts;
  // The dictionary between Begin and Attach.
  std::u16string m_currentOld, m_currentNew;
  ComRef<IPartBase> m_currentPart;
  ComRef<IPrintWriteStream> m_currentStream;
};
