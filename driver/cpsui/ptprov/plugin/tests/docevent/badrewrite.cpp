// A job ticket generator whose document-event rewrite does not leave a ticket: the ticket's
// stream gets one well-formed Feature element, the ticket's root and the rest lost.
#include <cstring>

#include "objidl.h"
#include "prcomoem.h"

extern "C" __attribute__((visibility("default"))) ULONG OutputPJL_WPFDocEvent(IUnknown* ticket, PDEVOBJ, DWORD) {
  IStream* stream = nullptr;
  if (!ticket || FAILED(ticket->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))) || !stream) return 0;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER empty{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  stream->SetSize(empty);
  const char broken[] = "<psf:Feature xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
                        "name=\"psk:JobName\"/>";
  stream->Write(broken, (ULONG)std::strlen(broken), nullptr);
  return stream->Release();
}
