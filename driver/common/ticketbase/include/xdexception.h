// CXDException: the one exception of the ticket side. It carries a failing HRESULT from where a
// failure is found to the nearest place that answers with an HRESULT again.
#pragma once

#include <new>

#include "winerror.h"

class CXDException {
 public:
  // A code that is not a failure would report success from a failed operation: it becomes E_FAIL.
  explicit CXDException(HRESULT hr) : m_hr(FAILED(hr) ? hr : E_FAIL) {}
  HRESULT GetHResult() const { return m_hr; }

 private:
  HRESULT m_hr;
};

[[noreturn]] inline void ThrowXD(HRESULT hr) { throw CXDException(hr); }

// Runs the body of a COM method or an exported function and turns every exception into an
// HRESULT, so that none crosses the boundary: CXDException gives the code it carries, running
// out of memory E_OUTOFMEMORY, anything else E_FAIL.
template <class Body>
HRESULT XDBoundary(Body&& body) noexcept {
  try {
    return body();
  } catch (const CXDException& e) {
    return e.GetHResult();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// The same boundary for the methods whose contract answers every exception with one result,
// `onThrow`, whatever the exception carries.
template <class Body>
HRESULT XDBoundary(Body&& body, HRESULT onThrow) noexcept {
  try {
    return body();
  } catch (...) {
    return onThrow;
  }
}
