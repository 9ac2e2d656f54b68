// The COM plumbing of the pipeline host's own objects: an interlocked count, IUnknown, and a
// QueryInterface that answers a fixed list of interfaces, all from the platform's one
// implementation (comunknown.h).
#pragma once

#include <string>

#include "comref.h"
#include "comunknown.h"

namespace xpshost {

// The platform's IUnknown answers and count (comunknown.h), under the names the host's objects use.
using ::AnswerInterface;
using ::InterfaceEntry;

#define XPSHOST_REFCOUNT \
 public:                 \
  QXV_REFCOUNTED(refs_)  \
                         \
 private:                \
  RefCount refs_;        \
                         \
 public:

// UTF-8 text of the host <-> BSTR of the interfaces.
HRESULT MakeBstr(const std::string& utf8, BSTR* out);
std::string FromWide(LPCWSTR text);

}  // namespace xpshost
