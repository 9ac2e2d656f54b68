// The parts the colour conversion makes for a job (the printer profile, converted images and
// converted resource dictionaries), each made once and attached to every page that uses it, and
// what a page uses and no longer uses after its conversion.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "comref.h"
#include "filterpipeline.h"
#include "icm.h"
#include "partconverter.h"

// What using a converted part brings to a page besides the part itself: the parts made or
// attached while it was converted (a dictionary's images and the printer profile), the part
// names the page no longer needs and those its rewritten markup still references.
struct PartDependencies {
  std::vector<ComRef<IUnknown>> attached;
  std::vector<std::u16string> removed;
  std::vector<std::u16string> used;
};

// The part names one page's conversion removes and still uses. Names are compared as part names
// are (without regard to ASCII case). While a part is converted, what it attaches, removes and
// uses is also recorded into its dependencies, so a later page that only reuses the part gets
// the same.
class PageUsage {
 public:
  void Remove(const std::u16string& uri);
  void Use(const std::u16string& uri);
  void Attached(IUnknown* part);
  void BeginRecording(PartDependencies* deps) { recorders_.push_back(deps); }
  void EndRecording() { recorders_.pop_back(); }
  // Whether a part's conversion is being recorded (what is attached now must reach its dependencies).
  bool Recording() const { return !recorders_.empty(); }
  // Attaches the recorded parts to the page and takes over their removals and uses.
  HRESULT Replay(const PartDependencies& deps, IFixedPage* page);
  // The parts to delete from the page: removed and not used, in name order.
  std::vector<std::u16string> DeleteList() const;

 private:
  std::map<std::u16string, std::u16string> removed_, used_;  // key: upper-cased name
  std::vector<PartDependencies*> recorders_;
};

// Upper-cases ASCII letters: the comparison key of a part name.
std::u16string PartNameKey(const std::u16string& uri);

// The parts made are held for later pages up to a bound of their bytes: beyond it, the parts no
// page has used for longest (never one the current page uses) are let go, their names kept, and
// one asked for again is made again under its name (the package writes a part of a name once, so
// the output stays the same). Without the bound a job would hold every image it converted.
class ConvertedPartCache {
 public:
  static constexpr size_t kHeldBytes = size_t(16) << 20;
  explicit ConvertedPartCache(size_t heldBytes = kHeldBytes) : heldBound_(heldBytes) {}

  // Makes the part the converter describes, once per key and job while it is held, and attaches
  // it to the page (with what it depended on when it was made). `form` is the interface the new part is made
  // with (IID_IPartImage, IID_IPartColorProfile, IID_IPartResourceDictionary). An image the
  // converter leaves unconverted (0x800707E5) is recorded as kept: its entry is the page's own
  // part `keptUri`, and *kept is set. Null arguments: E_POINTER.
  HRESULT AddConvertedPart(IXpsDocumentConsumer* consumer, IFixedPage* page, PartConverter* converter, REFIID form,
                           PageUsage* usage, LPCWSTR keptUri, bool* kept);
  // The entry's part name; E_INVALIDARG for an empty key, E_FAIL (name null) when there is no
  // entry. Looking up never makes an entry.
  HRESULT GetName(const std::u16string& key, BSTR* name) const;
  bool Contains(const std::u16string& key) const { return entries_.count(key) != 0; }
  bool IsKept(const std::u16string& key) const;
  size_t Size() const { return entries_.size(); }
  // The bytes of the parts held.
  size_t HeldBytes() const { return heldBytes_; }
  void Clear();

  // A part name not yet made in this job nor held by the page: the wanted name, else the name
  // with "_2", "_3", ... before its extension.
  HRESULT UniqueName(IFixedPage* page, std::u16string* name) const;

 private:
  struct Entry {
    std::u16string name;
    ComRef<IUnknown> part;
    bool kept = false;
    PartDependencies deps;
    size_t bytes = 0;       // what the converter wrote
    uint64_t lastPage = 0;  // the page (PageStamp) that used it last
  };
  bool HoldsOtherPart(IFixedPage* page, const Entry& entry) const;
  // A number for the page, new whenever the page asked for differs from the one before.
  uint64_t PageStamp(IFixedPage* page);
  // Lets go of the parts used longest ago, none of the current page's, until the bound holds.
  void Evict(uint64_t currentPage);

  std::map<std::u16string, Entry> entries_;
  std::map<std::u16string, bool> names_;  // upper-cased names of the parts made
  std::map<std::u16string, std::u16string> letGo_;  // key -> name of a part made and let go
  size_t heldBound_, heldBytes_ = 0;
  IFixedPage* lastPage_ = nullptr;  // compared only, never used
  uint64_t pageStamp_ = 0;
};

// The Win32 error of an image the profiles at hand cannot translate, as an HRESULT.
inline const HRESULT kImageKeptUnconverted = HRESULT_FROM_WIN32(ERROR_COLORSPACE_MISMATCH);
