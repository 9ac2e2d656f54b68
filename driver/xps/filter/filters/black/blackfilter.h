// QXVFLBLK, the print-with-black filter: when the job ticket asks the driver (not the device)
// to print with black, every non-white colour of text, or of text and graphics (the targets
// "TextAndGraphics" and "All"), in each page and in the resource dictionaries it uses becomes
// black with its opacity kept.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include "blackrule.h"
#include "pagerewriteprocessor.h"
#include "xpsfilterbase.h"

// Copies a page or dictionary with the black rule applied to the target's attributes.
class CBlackPageRewriter final : public CPageMarkupRewriter {
 public:
  CBlackPageRewriter(IPrintWriteStream* target, std::u16string pageUri, std::u16string partUri,
                     const DictionaryRenameTable* renames, PrintWithBlackTarget blackTarget)
      : CPageMarkupRewriter(target, std::move(pageUri), std::move(partUri), renames), m_blackTarget(blackTarget) {}

 protected:
  // Only colour attributes can turn black.
  bool ExaminesAttribute(std::string_view element, std::string_view name) override;
  HRESULT RewriteAttribute(std::u16string_view element, std::u16string_view name, const std::u16string& value,
                           std::u16string* newValue, bool* changed) override;

 private:
  PrintWithBlackTarget m_blackTarget;
  // The colours the rule reached on this part, as read, with what each became (nullopt: kept).
  std::unordered_map<std::u16string, std::optional<std::u16string>> m_converted;
};

class CBlackPageProcessor final : public CPageRewriteProcessor {
 public:
  CBlackPageProcessor(CFontPartCache* cache, IXpsDocumentConsumer* consumer, BOOL enabled, PrintWithBlackTarget target)
      : CPageRewriteProcessor(u"Black", cache, consumer), m_enabled(enabled), m_target(target) {}

 protected:
  CPageMarkupRewriter* NewRewriter(IPrintWriteStream* target, const std::u16string& pageUri,
                                   const std::u16string& partUri) override;

 private:
  BOOL m_enabled;
  PrintWithBlackTarget m_target;
};

class CPrintWithBlackFilter final : public CXpsFilterBase {
 public:
  CPrintWithBlackFilter() = default;
  ~CPrintWithBlackFilter() override;

  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT OnFixedPage(IFixedPage* page) override;

  BOOL Enabled() const { return m_enabled; }
  PrintWithBlackTarget Target() const { return m_target; }

 private:
  HRESULT ReadSettings();

  BOOL m_enabled = FALSE;
  PrintWithBlackTarget m_target = PrintWithBlackTextAndGraphics;
  std::unique_ptr<CBlackPageProcessor> m_processor;
};
