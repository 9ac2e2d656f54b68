// Test helpers: the system profiles' paths, transicc as the peer for single colours, a package
// page with parts in memory, and a write stream that collects bytes.
#pragma once

#include <string>
#include <vector>

#include "comref.h"
#include "filterpipeline.h"
#include "unknownimpl.h"

std::string BinDir();
std::string SystemProfile(const char* name);
// transicc's answer for one line of values (-t intent, -i in, -o out).
std::vector<double> Transicc(const std::string& in, const std::string& out, int intent, const std::vector<double>& values);

// A read stream over bytes; `reportedSize`, when set, is what seeking to the end answers.
class MemoryReadStream : public CUnknownImpl<IPrintReadStream> {
 public:
  explicit MemoryReadStream(std::vector<uint8_t> bytes, ULONGLONG reportedSize = ~0ull);
  STDMETHODIMP Seek(LONGLONG offset, DWORD origin, ULONGLONG* position) override;
  STDMETHODIMP ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* eof) override;
  unsigned largestRead = 0;

 private:
  std::vector<uint8_t> bytes_;
  ULONGLONG reported_;
  size_t pos_ = 0;
};

class MemoryProfilePart : public CUnknownImpl<IPartColorProfile> {
 public:
  explicit MemoryProfilePart(ComRef<IPrintReadStream> stream) : CUnknownImpl(IID_IPartColorProfile), stream_(stream) {}
  STDMETHODIMP GetUri(BSTR* uri) override;
  STDMETHODIMP GetStream(IPrintReadStream** stream) override { return stream_.CopyTo(stream); }

 private:
  ComRef<IPrintReadStream> stream_;
};

// A page that answers GetPagePart for the URIs it was given.
class MemoryPage : public CUnknownImpl<IFixedPage> {
 public:
  MemoryPage() : CUnknownImpl(IID_IFixedPage) {}
  void Add(const std::u16string& uri, ComRef<IUnknown> part) { parts_.push_back({uri, part}); }
  STDMETHODIMP GetUri(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPagePart(LPCWSTR uri, IUnknown** part) override;
  STDMETHODIMP GetWriteStream(IPrintWriteStream**) override { return E_NOTIMPL; }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return E_NOTIMPL; }
  STDMETHODIMP SetPagePart(IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteResource(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator**) override { return E_NOTIMPL; }

 private:
  std::vector<std::pair<std::u16string, ComRef<IUnknown>>> parts_;
};

class CollectingWriteStream : public CUnknownImpl<IPrintWriteStream> {
 public:
  CollectingWriteStream() : CUnknownImpl(IID_IPrintWriteStream) {}
  STDMETHODIMP WriteBytes(const void* buffer, ULONG count, ULONG* written) override;
  STDMETHODIMP_(void) Close() override {}
  std::vector<uint8_t> bytes;
  bool shortWrites = false;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
