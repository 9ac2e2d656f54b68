// A host process for the provider tests: converts through the driver core of the test printer
// and reports what it got, so tests can run it under other file names and several at once.
//
//   ptplugin_host convert N   -> "<private keywords of the last ticket> <ticket bytes> <end ms>"
//   ptplugin_host caps        -> "<private features of the capabilities> <end ms>"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "comref.h"
#include "qxvdrivercore.h"

namespace {

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

std::string Text(IXMLDOMDocument2* doc) {
  std::vector<char> xml;
  QxvDriverCore::SaveDocument(doc, &xml);
  return std::string(xml.begin(), xml.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HRESULT hr = E_FAIL;
  auto core = QxvDriverCore::Open(u"PT Printer", &hr);
  if (!core) {
    fprintf(stderr, "no core: 0x%08X\n", (unsigned)hr);
    return 2;
  }
  std::vector<BYTE> dm;
  if (FAILED(core->DefaultDevMode(&dm))) return 2;
  std::string mode = argv[1];
  if (mode == "convert") {
    int n = argc > 2 ? atoi(argv[2]) : 1;
    std::string xml;
    for (int i = 0; i < n; ++i) {
      ComRef<IXMLDOMDocument2> ticket;
      if (FAILED(core->DevModeToTicket(dm, ticket.Out()))) return 3;
      xml = Text(ticket.Get());
    }
    printf("%zu %zu %lld\n", Count(xml, "name=\"ns0000:"), xml.size(), NowMs());
    return 0;
  }
  if (mode == "caps") {
    ComRef<IXMLDOMDocument2> caps;
    if (FAILED(core->Capabilities(nullptr, caps.Out()))) return 3;
    printf("%zu %lld\n", Count(Text(caps.Get()), "<psf:Feature name=\"ns0000:"), NowMs());
    return 0;
  }
  return 1;
}
