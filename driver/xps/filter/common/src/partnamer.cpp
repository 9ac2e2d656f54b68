#include "partnamer.h"

#include <atomic>
#include <ctime>
#include <new>

#include "winformat.h"
#include "wintime.h"

namespace {
constexpr const char16_t* kKindCodes[] = {u"FD", u"FP", u"PT", u"RD", u"GP"};
// Filter tag, kind code, seconds since 1970, milliseconds tick, the kind's counter; then the
// extension after a dot, or nothing for a base name.
constexpr const char16_t* kFormat = u"ZV%s_%s_%lld_%ld_%d%s%s";
constexpr int kKinds = sizeof kKindCodes / sizeof kKindCodes[0];

// One counter per kind for the whole library, each starting at 1.
std::atomic<LONG> g_counters[kKinds] = {1, 1, 1, 1, 1};

HRESULT Make(const std::u16string& tag, int kind, LPCWSTR extension, std::u16string* name) {
  if (kind < 0 || kind >= kKinds || !extension) return E_INVALIDARG;
  if (!name) return E_POINTER;
  const char16_t* dot = *extension ? u"." : u"";
  std::atomic<LONG>& counter = g_counters[kind];
  LONG n = counter.load();
  for (;;) {
    long long seconds = static_cast<long long>(time(nullptr));
    LONG tick = static_cast<LONG>(GetTickCount());
    int length = _scwprintf(kFormat, tag.c_str(), kKindCodes[kind], seconds, tick, n, dot, extension);
    if (length < 0) return E_FAIL;
    std::u16string text;
    try {
      text.resize(static_cast<size_t>(length) + 1);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (_snwprintf(text.data(), text.size(), kFormat, tag.c_str(), kKindCodes[kind], seconds, tick, n, dot, extension) < 0) return E_FAIL;
    text.resize(static_cast<size_t>(length));
    // The number is taken only by the name that was made with it; another thread that took it
    // first makes this one try the next.
    if (counter.compare_exchange_strong(n, n + 1)) {
      *name = std::move(text);
      return S_OK;
    }
  }
}
}  // namespace

HRESULT PartNamer::MakeXmlPartName(int kind, std::u16string* name) const { return Make(m_tag, kind, u"xml", name); }

HRESULT PartNamer::MakePartName(int kind, LPCWSTR extension, std::u16string* name) const {
  if (!extension || !*extension) return E_INVALIDARG;
  return Make(m_tag, kind, extension, name);
}

HRESULT PartNamer::MakeBaseName(int kind, std::u16string* name) const { return Make(m_tag, kind, u"", name); }
