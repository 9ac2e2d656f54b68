// PresentNamesScope: which names a ticket already holds, so that the writers of one conversion
// search the document for an earlier entry only when there may be one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "msxml6.h"

// While a scope lives on this thread, the writers of a ticket remove earlier entries of a name
// from a document only when it holds one of the names their nodes go by (the per-page elements:
// a name that begins with the element name): the keyword nodes of the plug-in, and the ticket
// document's own properties and keyword removals. The names are gathered once when the scope
// opens; what the writers attach while it is open they record with Add, so one scope can serve a
// whole conversion. A scope opened for a document that already has one on this thread joins it.
class PresentNamesScope {
 public:
  explicit PresentNamesScope(IXMLDOMDocument2* document);
  ~PresentNamesScope();
  PresentNamesScope(const PresentNamesScope&) = delete;
  PresentNamesScope& operator=(const PresentNamesScope&) = delete;
  static bool MayHold(const std::string& keyword);
  // Records a keyword (local name, without its prefix) whose nodes were attached to the scope's
  // document: every name its nodes may go by.
  static void Add(const std::string& name);
  // MayHold(keyword) as it answers before Add(keyword), which it does in the same pass.
  static bool MayHoldThenAdd(const std::string& keyword);
  // The same for a name given as UTF-16 text (the ticket document's names).
  static bool MayHoldThenAdd(std::u16string_view name);

 private:
  // A name asked for as a beginning and a suffix, which need not be put together: the beginning
  // is UTF-16 text, or ASCII bytes standing each for the unit of the same value, and the suffix
  // one of the keyword name suffixes (by its index). Its hash is worked out once for the
  // beginning and carried on over each suffix.
  struct Probe {
    std::u16string_view wide;
    std::string_view ascii;
    uint32_t suffix;  // index into the keyword name suffixes; 0 is the empty one
    uint64_t hash;
    size_t StemSize() const { return wide.size() + ascii.size(); }
  };
  // A name held: its hash, where its beginning lies in the texts and which suffix follows it;
  // a free entry has no size. The names of one keyword share one copy of its beginning.
  struct Entry {
    uint32_t hash = 0;
    uint32_t at = 0;
    uint32_t size = 0;    // the whole name's units and one
    uint32_t suffix = 0;  // index into the keyword name suffixes
  };
  // The names by open addressing (a power-of-two size, at most three quarters full) and their
  // beginnings one after the other. The storage of a thread's outermost scope is kept for the
  // next, so a conversion allocates nothing once one has run.
  struct Names {
    std::vector<Entry> table;
    std::u16string texts;
    size_t held = 0;
    bool inUse = false;
  };
  // The names of a keyword's nodes (the keyword with each suffix) until visit answers true.
  // The beginning is given as one of the two views: UTF-16 text or ASCII bytes.
  template <typename Visit>
  static bool ForEachName(std::u16string_view wide, std::string_view ascii, Visit visit);
  template <typename Visit>
  static bool ForEachName(const std::string& keyword, Visit visit);
  static bool MayHoldThenAdd(std::u16string_view wide, std::string_view ascii, bool perPage);
  size_t SlotOf(const Probe& probe) const;  // the entry holding the name, or the free one to take
  bool Holds(const Probe& probe) const;
  void Insert(const Probe& probe, size_t& stemAt);
  void Grow(size_t more);                         // room for `more` names without growing again
  // A name not held, into its free slot. `stemAt` is where the probe's beginning was kept for
  // an earlier name of the same keyword (npos: not yet; set when this keeps it).
  void Keep(const Probe& probe, size_t slot, size_t& stemAt);

  static Names& KeptNames();  // the thread's storage for its outermost scopes
  Names* names_ = nullptr;    // KeptNames() or own_
  std::unique_ptr<Names> own_;
  bool perPageNames_ = false;  // some name held begins with the per-page element name
  IXMLDOMDocument2* document_ = nullptr;
  const PresentNamesScope* previous_ = nullptr;
  bool open_ = false;  // false when it joined an open scope or could not gather
};
