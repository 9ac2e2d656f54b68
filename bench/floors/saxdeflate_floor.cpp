// qxv_saxdeflate_floor IN.xps OUT: the bare library calls a filter that lays pages out cannot
// avoid, the floor of the layout benchmark: every item of the package inflated (minizip), every
// fixed page parsed by libxml2's SAX2 push parser with handlers that do nothing, and every item
// deflated again by zlib at the package writer's level into OUT (the deflated streams one after
// the other, with no archive around them).
#include <libxml/parser.h>
#include <unzip.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void StartElement(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int, const xmlChar**) {}
void EndElement(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void Characters(void*, const xmlChar*, int) {}

xmlSAXHandler BareHandler() {
  xmlSAXHandler h;
  std::memset(&h, 0, sizeof h);
  h.initialized = XML_SAX2_MAGIC;
  h.startElementNs = StartElement;
  h.endElementNs = EndElement;
  h.characters = Characters;
  return h;
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Deflates at the package writer's level (the fastest) as raw deflate, like a zip item.
class Deflater {
 public:
  explicit Deflater(FILE* out) : out_(out) {
    std::memset(&z_, 0, sizeof z_);
    ok_ = deflateInit2(&z_, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() { deflateEnd(&z_); }
  bool Feed(const unsigned char* data, size_t size, int flush) {
    z_.next_in = const_cast<unsigned char*>(data);
    z_.avail_in = static_cast<uInt>(size);
    int rc = Z_OK;
    do {
      z_.next_out = buffer_;
      z_.avail_out = sizeof buffer_;
      rc = deflate(&z_, flush);
      if (rc == Z_STREAM_ERROR) return false;
      const size_t n = sizeof buffer_ - z_.avail_out;
      if (n && std::fwrite(buffer_, 1, n, out_) != n) return false;
    } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    if (flush == Z_FINISH) deflateReset(&z_);
    return true;
  }
  bool ok() const { return ok_; }

 private:
  FILE* out_;
  z_stream z_;
  bool ok_ = false;
  unsigned char buffer_[64 * 1024];
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qxv_saxdeflate_floor IN.xps OUT\n");
    return 2;
  }
  unzFile zip = unzOpen64(argv[1]);
  FILE* out = std::fopen(argv[2], "wb");
  if (!zip || !out) {
    std::fprintf(stderr, "qxv_saxdeflate_floor: cannot open %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  xmlSAXHandler handler = BareHandler();
  Deflater deflater(out);
  std::vector<unsigned char> chunk(64 * 1024);
  size_t pages = 0;
  bool ok = deflater.ok();
  for (int rc = unzGoToFirstFile(zip); ok && rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
      ok = false;
      break;
    }
    // A fixed page is parsed as it inflates, in the chunks it is deflated in again.
    const std::string item(name);
    const bool page = EndsWith(item, ".fpage");
    xmlParserCtxtPtr parser = page ? xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, name) : nullptr;
    if (parser) xmlCtxtUseOptions(parser, XML_PARSE_NONET);
    int n = 0;
    while ((n = unzReadCurrentFile(zip, chunk.data(), unsigned(chunk.size()))) > 0) {
      if (parser && xmlParseChunk(parser, reinterpret_cast<const char*>(chunk.data()), n, 0) != 0) ok = false;
      if (!deflater.Feed(chunk.data(), size_t(n), Z_NO_FLUSH)) ok = false;
    }
    if (n < 0) ok = false;
    if (parser) {
      if (xmlParseChunk(parser, nullptr, 0, 1) != 0 || !parser->wellFormed) ok = false;
      xmlFreeParserCtxt(parser);
      ++pages;
    }
    if (!deflater.Feed(nullptr, 0, Z_FINISH)) ok = false;
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  if (std::fclose(out) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "qxv_saxdeflate_floor: %s could not be read, parsed or written\n", argv[1]);
    return 1;
  }
  std::printf("%zu pages\n", pages);
  return 0;
}
