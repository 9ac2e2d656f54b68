/*
 * Feeds the tests from memory, from files and from a transicc process. MemoryPage hands out parts
 * by exact URI, a profile part hands out its stream, and that stream serves a byte vector while it
 * may claim a different size. CollectingWriteStream gathers what is written and can be set to
 * accept less than it is offered.
 */
#include "testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "windows.h"

std::string BinDir() {
  const char* b = std::getenv("QXV_BIN_DIR");
  return b ? b : ".";
}

std::string SystemProfile(const char* name) { return BinDir() + "/" + name; }

// Returns the numbers of the last output line that starts with a number, as each such line
// replaces the one before. The result is empty if the pipe does not open or nothing numeric comes
// out.
std::vector<double> Transicc(const std::string& in, const std::string& out, int intent, const std::vector<double>& values) {
  std::string line;
  for (double v : values) line += std::to_string(v) + " ";
  std::string cmd = "echo '" + line + "' | transicc -n -t" + std::to_string(intent) + " '-i" + in + "' '-o" + out + "' 2>/dev/null";
  std::vector<double> result;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return result;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) {
    std::istringstream s(buf);
    double v;
    std::vector<double> row;
    while (s >> v) row.push_back(v);
    if (!row.empty()) result = row;
  }
  pclose(p);
  return result;
}

MemoryReadStream::MemoryReadStream(std::vector<uint8_t> bytes, ULONGLONG reportedSize)
    : CUnknownImpl(IID_IPrintReadStream), bytes_(std::move(bytes)), reported_(reportedSize == ~0ull ? bytes_.size() : reportedSize) {}

STDMETHODIMP MemoryReadStream::Seek(LONGLONG offset, DWORD origin, ULONGLONG* position) {
  // Seeking from the end counts from the reported size, while reading stops at the real bytes:
  // with 10 bytes reported as 100, a seek to the end answers 100 and the next read gives 0 bytes
  // with eof set.
  LONGLONG base = origin == 1 ? LONGLONG(pos_) : origin == 2 ? LONGLONG(reported_) : 0;
  LONGLONG at = base + offset;
  if (at < 0) return E_INVALIDARG;
  pos_ = size_t(at);
  if (position) *position = ULONGLONG(at);
  return S_OK;
}

STDMETHODIMP MemoryReadStream::ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* eof) {
  size_t n = pos_ < bytes_.size() ? std::min<size_t>(count, bytes_.size() - pos_) : 0;
  if (n) std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  largestRead = std::max<unsigned>(largestRead, count);
  if (read) *read = ULONG(n);
  if (eof) *eof = pos_ >= bytes_.size();
  return S_OK;
}

STDMETHODIMP MemoryProfilePart::GetUri(BSTR* uri) {
  *uri = SysAllocString(u"/profile.icc");
  return S_OK;
}

STDMETHODIMP MemoryPage::GetPagePart(LPCWSTR uri, IUnknown** part) {
  if (!uri || !part) return E_POINTER;
  for (auto& [u, p] : parts_)
    if (u == uri) return p.CopyTo(part);
  *part = nullptr;
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

STDMETHODIMP CollectingWriteStream::WriteBytes(const void* buffer, ULONG count, ULONG* written) {
  // A one-byte write is taken whole, so a caller that resends the rest still finishes: 4 bytes go
  // as 3, then 1.
  ULONG n = shortWrites && count > 1 ? count - 1 : count;
  bytes.insert(bytes.end(), static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + n);
  if (written) *written = n;
  return S_OK;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
