// CPageRewriteProcessor: rewrites the markup of fixed pages and of the resource dictionaries they
// use for one job. Every dictionary a processed page uses is copied once per job into a new part
// (/ZV<tag>_RD_...xml) through the filter's rewriter, attached to the page in place of the old
// one, and re-attached as it is to every later page that uses it; the page's own markup is then
// rewritten, and the old dictionaries are detached from the page last-recorded first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "comref.h"
#include "filterpipeline.h"
#include "fontpartcache.h"
#include "pagerewriter.h"

class CPageRewriteProcessor {
 public:
  // tag: the filter's part-name tag ("Black", "Pattern"). cache: the filter base's part cache (not
  // owned). consumer: the pipeline's document consumer. Null cache or consumer throws
  // CXDException (E_POINTER).
  CPageRewriteProcessor(std::u16string tag, CFontPartCache* cache, IXpsDocumentConsumer* consumer);
  virtual ~CPageRewriteProcessor();
  CPageRewriteProcessor(const CPageRewriteProcessor&) = delete;
  CPageRewriteProcessor& operator=(const CPageRewriteProcessor&) = delete;

  // Dictionaries re-created or re-attached, page markup rewritten in place, old dictionaries
  // detached; the first failure ends the page and is returned. null: E_POINTER.
  HRESULT ProcessPage(IFixedPage* page);
  // Removes the page's replaced dictionaries from it, the last recorded first, stopping at the
  // first failure; the list is emptied.
  HRESULT DeleteReplacedDictionaries(IFixedPage* page);

  // Copies one part's markup through a new rewriter into the stream (closed by the caller).
  HRESULT RewritePart(IPartBase* part, IPrintWriteStream* target, const std::u16string& pageUri, const std::u16string& partUri);
  // The dictionary re-created for this job, or re-attached when it was re-created before; its old
  // name goes into the page's replaced list.
  HRESULT ReplaceDictionary(IFixedPage* page, IPartBase* dictionary, const std::u16string& pageUri);

  // Keeping mode: every dictionary not yet processed is given a planned name first, then each is
  // re-created under it; one that cannot be re-created stays on the page as it was (listed in
  // KeptOnPage) and the page goes on. Without it the first failure ends the page.
  void SetKeepFailedDictionaries(bool keep) { m_keepFailed = keep; }

  const DictionaryRenameTable& Renames() const { return m_renames; }
  const DictionaryRenameTable& PlannedNames() const { return m_planned; }
  const std::vector<std::u16string>& KeptOnPage() const { return m_kept; }
  const std::vector<std::u16string>& ReplacedOnPage() const { return m_replaced; }
  // What the last failure concerned (a part name and what was wrong with it), or empty.
  const std::u16string& FailureDetail() const { return m_failure; }

 protected:
  // A new rewriter of the filter's kind writing to the target. May throw CXDException.
  virtual CPageMarkupRewriter* NewRewriter(IPrintWriteStream* target, const std::u16string& pageUri,
                                           const std::u16string& partUri) = 0;

 private:
  std::u16string m_tag;
  CFontPartCache* m_cache;
  ComRef<IXpsDocumentConsumer> m_consumer;
  DictionaryRenameTable m_renames;
  DictionaryRenameTable m_planned;
  bool m_keepFailed = false;
  std::vector<std::u16string> m_kept;
  std::vector<std::u16string> m_replaced;
  std::u16string m_failure;
};
