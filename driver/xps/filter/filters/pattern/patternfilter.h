// QXVFLPAT, the pattern refinement filter: with the print-quality setting "Fine" every image
// brush that tiles a PNG or TIFF image of one-bit indexed or 32-bit ARGB pixels gets a tile eight
// times smaller, in the page markup and in the resource dictionaries the page uses; the image
// itself is never changed. "Coarse", or no setting, passes pages on as they came.
#pragma once

#include <memory>
#include <string>

#include "pagerewriteprocessor.h"
#include "printticketaccessor.h"
#include "xpsfilterbase.h"

inline constexpr const char16_t* kPrintQualityPatternFeature = u"JobZVdmPrintQualityPattern";

enum PatternQuality { PatternCoarse = 0, PatternFine = 1 };

// The selected option's index in "Coarse", "Fine"; another option leaves quality as it was. The
// ticket's failure (0x80070490 when absent) is returned.
HRESULT ReadPrintQualityPattern(CPrintTicketAccessor& ticket, LONG* quality);

// Holds the rewriter's copy of the job's rename table (with the page's kept dictionaries mapped
// to themselves); a base of its own so that it is made before the rewriter that points at it.
struct RenameTableCopy {
  explicit RenameTableCopy(DictionaryRenameTable table) : copy(std::move(table)) {}
  DictionaryRenameTable copy;
};

// Copies a page or dictionary; an ImageBrush's Viewport is written last, refined for a tiled
// candidate image.
class CPatternTileRewriter final : private RenameTableCopy, public CPageMarkupRewriter {
 public:
  CPatternTileRewriter(IFixedPage* page, IPrintWriteStream* target, const std::u16string& pageUri, const std::u16string& partUri,
                       DictionaryRenameTable renames);

 protected:
  // Only an ImageBrush's attributes make or change a tile.
  bool ExaminesAttribute(std::string_view element, std::string_view name) override;
  HRESULT RewriteAttribute(std::u16string_view element, std::u16string_view name, const std::u16string& value,
                           std::u16string* newValue, bool* changed) override;
  bool HoldAttribute(std::u16string_view element, std::u16string_view name, const std::u16string& value) override;
  HRESULT TrailingAttributes(std::u16string_view element, std::u16string* text) override;

 private:
  bool CandidateImage(const std::u16string& source);
  bool RefinedFormat();

  ComRef<IFixedPage> m_page;
  std::u16string m_partUri;
  // The ImageBrush being written.
  bool m_hasViewport = false, m_tiled = false, m_candidate = false;
  std::u16string m_viewport;
  ComRef<IPartBase> m_image;
  std::u16string m_imageType;
};

class CPatternPageProcessor final : public CPageRewriteProcessor {
 public:
  CPatternPageProcessor(CFontPartCache* cache, IXpsDocumentConsumer* consumer);

 protected:
  CPageMarkupRewriter* NewRewriter(IPrintWriteStream* target, const std::u16string& pageUri,
                                   const std::u16string& partUri) override;

 private:
  friend class CPatternFilter;
  IFixedPage* m_page = nullptr;  // the page being processed
};

class CPatternFilter final : public CXpsFilterBase {
 public:
  CPatternFilter() = default;
  ~CPatternFilter() override;

  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT OnFixedPage(IFixedPage* page) override;

  LONG Quality() const { return m_quality; }

 private:
  LONG m_quality = PatternCoarse;
  std::unique_ptr<CPatternPageProcessor> m_processor;
};
