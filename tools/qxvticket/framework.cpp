// The filter framework's ticket operations, without a printer:
//
//   qxvticket merge BASE.xml DELTA.xml --scope job|document|page
//   qxvticket chain IN.xps [--ticket USER.xml] [--dump DIR]
//   qxvticket page-paper --ticket PT.xml
//   qxvticket page-write --ticket PT.xml [--paper-size SIZE.txt] [--media-size] [--input-bin N]
//                        [--copies N] [--insert-type SeparatorPage|BlankPage|CoverPage] [--duplex N]
//
// merge and page-write write the ticket to standard output; merge then says its HRESULT on
// standard error. SIZE.txt holds "key=value" lines naming the fields of the page paper (option,
// device-name, device-kind, width, height, width-dots, height-dots, printable-width-dots,
// printable-height-dots, left-margin-dots, top-margin-dots).
#include "framework.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comref.h"
#include "objbase.h"
#include "objidl.h"
#include "pagesettings.h"
#include "papersizeinfo.h"
#include "printticketaccessor.h"
#include "printticketchain.h"
#include "printticketmerger.h"
#include "qxv_namespaces.h"
#include "xpathbuilder.h"
#include "wstr.h"
#include "xdexception.h"
#include "xpspackage.h"

namespace {

// Carries out four ticket commands without opening a printer: merging one ticket into another,
// following the tickets of an XPS package page by page, reading the paper and duplex settings of a
// ticket, and writing such settings into one. RunFrameworkCommand starts COM and passes argv to
// one handler; the handlers share helpers but no state. Input files are read whole into memory,
// then wrapped as IStream for the merge or as IPrintReadStream for the other commands. A handler
// gives 0 when done, 1 through Usage for a bad command line, and 2 once a failure has been
// reported on standard error.
int Usage() {
  fprintf(stderr,
          "usage: qxvticket merge BASE.xml DELTA.xml --scope job|document|page\n"
          "       qxvticket chain IN.xps [--ticket USER.xml] [--dump DIR]\n"
          "       qxvticket page-paper --ticket PT.xml\n"
          "       qxvticket page-write --ticket PT.xml [--paper-size SIZE.txt] [--media-size] [--input-bin N]\n"
          "                            [--copies N] [--insert-type SeparatorPage|BlankPage|CoverPage] [--duplex N]\n");
  return 1;
}

// Gives back the exit code 2, so that a handler can report and leave in one return statement.
int Fail(const std::string& what, HRESULT hr) {
  fprintf(stderr, "qxvticket: %s failed (0x%08X)\n", what.c_str(), (unsigned)hr);
  return 2;
}

bool ReadBytes(const std::string& path, std::vector<char>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// A ticket's bytes held in memory as a part's read stream.
class MemoryReadStream final : public ComObject<IPrintReadStream, IID_IPrintReadStream> {
 public:
  explicit MemoryReadStream(std::vector<char> bytes) : m_bytes(std::move(bytes)) {}
  // An origin other than SET or CUR counts from the end. A target before the start is refused and
  // leaves the position as it was; a target past the end is accepted, and ReadBytes then finds
  // nothing left.
  STDMETHODIMP Seek(LONGLONG offset, DWORD origin, ULONGLONG* position) override {
    LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? LONGLONG(m_pos) : LONGLONG(m_bytes.size());
    if (base + offset < 0) return STG_E_INVALIDFUNCTION;
    m_pos = size_t(base + offset);
    if (position) *position = m_pos;
    return S_OK;
  }
  // A short read is a success, and eof is set by the read that takes the last byte, not by the one
  // after it. With 10 bytes, the position at 8 and count 4, it copies 2, moves to 10 and reports
  // eof.
  STDMETHODIMP ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* eof) override {
    // The position may lie past the end after a Seek, and the unsigned subtraction would then wrap
    // to a huge count.
    size_t left = m_pos < m_bytes.size() ? m_bytes.size() - m_pos : 0;
    size_t n = std::min<size_t>(left, count);
    if (n) std::memcpy(buffer, m_bytes.data() + m_pos, n);
    m_pos += n;
    if (read) *read = ULONG(n);
    if (eof) *eof = m_pos >= m_bytes.size();
    return S_OK;
  }

 private:
  // Being private, it keeps the object off the stack and out of a plain delete, so its life is
  // ruled by its reference count.
  ~MemoryReadStream() = default;
  std::vector<char> m_bytes;
  size_t m_pos = 0;
};

ComRef<IPrintReadStream> StreamOf(std::vector<char> bytes) {
  return ComRef<IPrintReadStream>(new MemoryReadStream(std::move(bytes)), false);
}

// Copies the bytes into a stream that owns its memory and frees it on the last release. The write
// leaves the position behind the last byte, so reading from the current position finds nothing
// until someone seeks back. Empty input gives an empty stream without a write.
HRESULT MemoryStream(const std::vector<char>& bytes, ComRef<IStream>* out) {
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, out->Out());
  if (SUCCEEDED(hr) && !bytes.empty()) hr = (*out)->Write(bytes.data(), ULONG(bytes.size()), nullptr);
  return hr;
}

// Rewinds first, because whoever filled the stream left the position at its end.
std::string StreamText(IStream* stream) {
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  std::string text;
  char chunk[4096];
  for (;;) {
    ULONG n = 0;
    // Only a failure or a read of zero bytes ends the loop, so a short last chunk is still
    // appended: 5000 bytes arrive as 4096, then 904, then 0.
    if (FAILED(stream->Read(chunk, sizeof chunk, &n)) || n == 0) break;
    text.append(chunk, n);
  }
  return text;
}

// Saves the document into a memory stream and reads that back. An empty string stands for a
// failure to make the stream or to save.
std::string DocumentText(IXMLDOMDocument2* doc) {
  ComRef<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()))) return {};
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_UNKNOWN;
  // The VARIANT borrows the pointer without a reference of its own. It must not be cleared here,
  // since VariantClear would release the reference that the ComRef still holds.
  target.punkVal = stream.Get();
  if (FAILED(doc->save(target))) return {};
  return StreamText(stream.Get());
}

void PrintText(const std::string& text) {
  fwrite(text.data(), 1, text.size(), stdout);
  if (text.empty() || text.back() != '\n') fputc('\n', stdout);
}

// Gives 0, or the exit code 2 with the message already printed, so callers return a non-zero
// result as it is. Parsing goes through the chain's own loader, so the page commands read a ticket
// file with the same code.
int LoadTicketFile(const std::string& path, ComRef<IXMLDOMDocument2>* doc) {
  std::vector<char> bytes;
  if (!ReadBytes(path, &bytes)) {
    fprintf(stderr, "qxvticket: cannot read %s\n", path.c_str());
    return 2;
  }
  ComRef<IPrintReadStream> stream = StreamOf(std::move(bytes));
  HRESULT hr = CPrintTicketChain::LoadDocument(stream.Get(), doc->Out());
  if (FAILED(hr)) {
    fprintf(stderr, "qxvticket: %s is not XML (0x%08X)\n", path.c_str(), (unsigned)hr);
    return 2;
  }
  return 0;
}

// A code not listed here, S_OK included, comes out as the plain word HRESULT; both callers'
// messages print the number beside it.
const char* ResultName(HRESULT hr) {
  switch (hr) {
    case S_PT_NO_CONFLICT: return "S_PT_NO_CONFLICT";
    case E_PRINTTICKET_FORMAT: return "E_PRINTTICKET_FORMAT";
    case E_DELTA_PRINTTICKET_FORMAT: return "E_DELTA_PRINTTICKET_FORMAT";
    case E_INVALIDARG: return "E_INVALIDARG";
    case E_FAIL: return "E_FAIL";
    default: return "HRESULT";
  }
}

// The argument order is fixed: with exactly six entries, argv[2] is the base, argv[3] the delta,
// argv[4] the word --scope and argv[5] its value.
int Merge(int argc, char** argv) {
  if (argc != 6 || std::string(argv[4]) != "--scope") return Usage();
  const std::map<std::string, int> scopes = {{"job", kScopeJob}, {"document", kScopeDocument}, {"page", kScopePage}};
  auto scope = scopes.find(argv[5]);
  if (scope == scopes.end()) return Usage();
  std::vector<char> base, delta;
  // The pairs hold pointers to base and delta, so the copies made by the loop still fill the two
  // vectors outside it.
  for (auto [path, bytes] : {std::pair{argv[2], &base}, std::pair{argv[3], &delta}}) {
    if (!ReadBytes(path, bytes)) {
      fprintf(stderr, "qxvticket: cannot read %s\n", path);
      return 2;
    }
  }
  ComRef<IStream> baseStream, deltaStream, result;
  HRESULT hr = MemoryStream(base, &baseStream);
  if (SUCCEEDED(hr)) hr = MemoryStream(delta, &deltaStream);
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, result.Out());
  if (FAILED(hr)) return Fail("making the streams", hr);
  hr = PrintTicketMerger(baseStream.Get(), deltaStream.Get(), scope->second, result.Get());
  if (FAILED(hr)) {
    fprintf(stderr, "qxvticket: merge failed: %s (0x%08X)\n", ResultName(hr), (unsigned)hr);
    return 2;
  }
  PrintText(StreamText(result.Get()));
  // A merge can succeed with different codes, S_PT_NO_CONFLICT among them, so the code is told on
  // success too. It goes to standard error to keep standard output pure XML.
  fprintf(stderr, "%s (0x%08X)\n", ResultName(hr), (unsigned)hr);
  return 0;
}

// The selected PageMediaSize option of a ticket as a QName under the usual prefix of its
// namespace (psk, zv, zvdm), whatever the ticket calls it; "-" when none.
std::string MediaSizeOf(IXMLDOMDocument2* ticket) {
  // Stays "-" when the lambda leaves early, so a ticket without the option and one that cannot be
  // searched look the same to the caller.
  std::string text = "-";
  XDBoundary([&]() -> HRESULT {
    CPrintTicketReader reader(ticket);
    CXPathBuilder builder(reader.FrameworkPrefix().c_str());
    Bstr path, name;
    ComRef<IXMLDOMNode> option;
    // The last two calls are compared with S_OK instead of tested with FAILED, so a success code
    // that means nothing was found also leaves the "-".
    if (FAILED(builder.AppendFeature(reader.KeywordsPrefix().c_str(), u"PageMediaSize")) ||
        FAILED(builder.AppendOption()) || FAILED(builder.GetPath(path.Out())) ||
        reader.SelectNode(path, option.Out()) != S_OK || reader.GetAttributeText(option.Get(), u"name", name.Out()) != S_OK)
      return S_OK;
    int kind = kNsKeywords;
    reader.GetNamespaceKind(name, &kind);
    // Indexed by the namespace kind, so the order of these strings must follow the values of the
    // kNs constants.
    static const char* const kUsual[4] = {"psf", "psk", "zvdm", "zv"};
    // StripPrefix works on the BSTR through its address and may change the pointer. Ownership
    // therefore leaves name for the call and returns with Attach.
    BSTR raw = name.Detach();
    CPrintTicketAccessor::StripPrefix(&raw);
    name.Attach(raw);
    text = std::string(kUsual[kind]) + ":" + Utf16ToUtf8(name.Get());
    return S_OK;
  });
  return text;
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

// Feeds the tickets of the package to one CPrintTicketChain in reading order and, for each page,
// prints the media size in force at the three levels.
int Chain(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string input = argv[2], userTicket, dump;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--ticket" && i + 1 < argc) userTicket = argv[++i];
    else if (a == "--dump" && i + 1 < argc) dump = argv[++i];
    else return Usage();
  }
  std::unique_ptr<xpspkg::InputPackage> package;
  try {
    package = xpspkg::InputPackage::Open(input);
  } catch (const std::exception& e) {
    fprintf(stderr, "qxvticket: %s: %s\n", input.c_str(), e.what());
    return 2;
  }
  // The per-user default: the file given, or an empty ticket.
  std::vector<char> base;
  if (!userTicket.empty()) {
    if (!ReadBytes(userTicket, &base)) {
      fprintf(stderr, "qxvticket: cannot read %s\n", userTicket.c_str());
      return 2;
    }
  } else {
    // A root element with no features in it. The namespace comes from QXV_NS_PSF, the shared
    // constant, so the text cannot drift from it.
    std::string empty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket xmlns:psf=\"" +
                        Utf16ToUtf8(QXV_NS_PSF) + "\" version=\"1\"/>\n";
    base.assign(empty.begin(), empty.end());
  }
  CPrintTicketChain chain;
  ComRef<IPrintReadStream> baseStream = StreamOf(base);
  HRESULT hr = chain.Initialize(baseStream.Get(), u"qxvticket");
  if (FAILED(hr)) return Fail("reading the per-user ticket", hr);
  if (!dump.empty()) std::filesystem::create_directories(dump);

  // Leaves the stream reference empty when the part has no ticket. The caller passes that on to
  // the chain all the same, so each part is announced whether or not it carries one.
  auto ticketOf = [&](const std::string& part, ComRef<IPrintReadStream>* stream) {
    std::optional<std::string> name = package->PrintTicketOf(part);
    if (!name) return;
    xpspkg::Bytes bytes = package->ReadPart(*name);
    *stream = StreamOf(std::vector<char>(bytes.begin(), bytes.end()));
  };
  // The package readers report trouble by exception while the chain uses HRESULTs, hence both
  // kinds of handling in this block.
  try {
    // The order matters because the chain keeps state: the job ticket is set once, a document's
    // ticket once before its pages, and a page's ticket just before the effective tickets are
    // asked for.
    ComRef<IPrintReadStream> job;
    ticketOf(package->sequenceName(), &job);
    hr = chain.SetReceivedTicket(kScopeJob, job.Get());
    if (FAILED(hr)) return Fail("the job ticket", hr);
    // Runs on across documents and is not reset: after a first document of two pages, the next one
    // starts with page 3. This keeps the dump file names distinct.
    int pageNumber = 0;
    for (const auto& document : package->documents()) {
      ComRef<IPrintReadStream> documentTicket;
      ticketOf(document.name, &documentTicket);
      hr = chain.SetReceivedTicket(kScopeDocument, documentTicket.Get());
      if (FAILED(hr)) return Fail("the ticket of " + document.name, hr);
      for (const auto& page : document.pages) {
        ++pageNumber;
        ComRef<IPrintReadStream> pageTicket;
        ticketOf(page.name, &pageTicket);
        hr = chain.SetReceivedTicket(kScopePage, pageTicket.Get());
        if (FAILED(hr)) return Fail("the ticket of " + page.name, hr);
        // Index 0 is the page, 1 the document and 2 the job, the same order as names below; the
        // printed line runs the other way. The pointers are used only within this pass, before the
        // next ticket is set.
        IXMLDOMDocument2* levels[3] = {};
        for (int level = 0; level < 3; ++level) {
          hr = chain.GetEffectiveTicket(level, &levels[level]);
          if (FAILED(hr)) return Fail("the effective ticket of " + page.name, hr);
        }
        printf("page %d: job %s, document %s, page %s\n", pageNumber, MediaSizeOf(levels[2]).c_str(),
               MediaSizeOf(levels[1]).c_str(), MediaSizeOf(levels[0]).c_str());
        if (!dump.empty()) {
          const char* names[3] = {"page", "document", "job"};
          for (int level = 0; level < 3; ++level) {
            std::filesystem::path file =
                std::filesystem::path(dump) / ("page" + std::to_string(pageNumber) + "-" + names[level] + ".xml");
            if (!WriteText(file, DocumentText(levels[level]))) {
              fprintf(stderr, "qxvticket: cannot write %s\n", file.c_str());
              return 2;
            }
          }
        }
      }
    }
  } catch (const std::exception& e) {
    fprintf(stderr, "qxvticket: %s: %s\n", input.c_str(), e.what());
    return 2;
  }
  return 0;
}

void PrintPaper(const char* which, const PaperSizeInfo& p) {
  printf("%s.option=%s\n", which, p.optionName.Get() ? Utf16ToUtf8(p.optionName.Get()).c_str() : "");
  printf("%s.device-kind=%d\n", which, int(p.deviceNameKind));
  printf("%s.device-name=%s\n", which, p.deviceName.Get() ? Utf16ToUtf8(p.deviceName.Get()).c_str() : "");
  printf("%s.size=%dx%d\n", which, int(p.width), int(p.height));
  printf("%s.dots=%dx%d\n", which, int(p.widthDots), int(p.heightDots));
  printf("%s.printable-dots=%dx%d\n", which, int(p.printableWidthDots), int(p.printableHeightDots));
  printf("%s.margins-dots=%d,%d,%d,%d\n", which, int(p.leftMarginDots), int(p.topMarginDots), int(p.rightMarginDots),
         int(p.bottomMarginDots));
}

// Prints what the readers find as key=value lines, including their result codes.
int PagePaper(int argc, char** argv) {
  if (argc != 4 || std::string(argv[2]) != "--ticket") return Usage();
  ComRef<IXMLDOMDocument2> ticket;
  if (int rc = LoadTicketFile(argv[3], &ticket)) return rc;
  HRESULT hr = XDBoundary([&]() -> HRESULT {
    CPrintTicketReader reader(ticket.Get());
    PaperSizePair pair;
    // The result is printed as data and not returned, so a ticket whose paper sizes cannot be read
    // still gets its full listing and exit code 0. The duplex settings below are handled alike.
    HRESULT papers = ReadPaperSizes(&reader, &pair);
    printf("paper-sizes=0x%08X\n", (unsigned)papers);
    PrintPaper("page", pair.page);
    PrintPaper("output", pair.output);
    printf("output-is-page-size=%d\noutput-is-twice-page-size=%d\n", int(pair.outputIsPageSize),
           int(pair.outputIsTwicePageSize));
    DuplexSettings duplex;
    HRESULT d = ReadDuplexSettings(&reader, &duplex);
    printf("duplex-settings=0x%08X\nduplex-type=%d\nbooklet-binding=%d\nbooklet-border=%d\n", (unsigned)d,
           int(duplex.duplexType), int(duplex.bookletBinding), int(duplex.bookletBorder));
    return S_OK;
  });
  return FAILED(hr) ? Fail("reading the ticket", hr) : 0;
}

// The whole text must be one decimal number: "12x" stops at the x and is refused, as is an empty
// text. On refusal *value keeps what it had.
bool ParseLong(const std::string& text, LONG* value) {
  char* end = nullptr;
  long v = strtol(text.c_str(), &end, 10);
  if (text.empty() || *end) return false;
  *value = LONG(v);
  return true;
}

// Reads SIZE.txt into the page paper; false with a message on a line it does not know.
bool ReadPaperFile(const std::string& path, PaperSizeInfo* p) {
  std::ifstream in(path);
  if (!in) {
    fprintf(stderr, "qxvticket: cannot read %s\n", path.c_str());
    return false;
  }
  // Maps each numeric key to the member it fills. The branch that uses it stores the number while
  // its condition is being tested, which is why its body is empty.
  const std::map<std::string, LONG PaperSizeInfo::*> numbers = {
      {"device-kind", &PaperSizeInfo::deviceNameKind},
      {"width", &PaperSizeInfo::width},
      {"height", &PaperSizeInfo::height},
      {"width-dots", &PaperSizeInfo::widthDots},
      {"height-dots", &PaperSizeInfo::heightDots},
      {"printable-width-dots", &PaperSizeInfo::printableWidthDots},
      {"printable-height-dots", &PaperSizeInfo::printableHeightDots},
      {"left-margin-dots", &PaperSizeInfo::leftMarginDots},
      {"top-margin-dots", &PaperSizeInfo::topMarginDots}};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    // Without an equals sign the whole line becomes the key, and the checks on eq send it to the
    // error branch. Only the first sign splits, so a value may contain others.
    std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
    if (eq != std::string::npos && key == "option") {
      p->optionName = Bstr(Utf8ToUtf16(value).c_str());
    } else if (eq != std::string::npos && key == "device-name") {
      p->deviceName = Bstr(Utf8ToUtf16(value).c_str());
    } else if (auto it = numbers.find(key); eq != std::string::npos && it != numbers.end() &&
                                            ParseLong(value, &(p->*(it->second)))) {
    } else {
      fprintf(stderr, "qxvticket: %s:%d: not a paper field: %s\n", path.c_str(), number, line.c_str());
      return false;
    }
  }
  // The right and bottom margins have no key of their own; they are what remains of the sheet. A
  // width of 5000 dots with a left margin of 100 and a printable width of 4800 leaves 100 on the
  // right. Done after the loop, it does not depend on the order of the lines.
  p->rightMarginDots = p->widthDots - p->leftMarginDots - p->printableWidthDots;
  p->bottomMarginDots = p->heightDots - p->topMarginDots - p->printableHeightDots;
  return true;
}

int PageWrite(int argc, char** argv) {
  std::string ticketPath, paperPath, insertType;
  bool mediaSize = false;
  // -1 means not given; the writing steps below run only for values of zero or more.
  LONG inputBin = -1, copies = -1, duplex = -1;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--ticket" && more) ticketPath = argv[++i];
    else if (a == "--paper-size" && more) paperPath = argv[++i];
    else if (a == "--media-size") mediaSize = true;
    else if (a == "--input-bin" && more && ParseLong(argv[i + 1], &inputBin)) ++i;
    else if (a == "--copies" && more && ParseLong(argv[i + 1], &copies)) ++i;
    else if (a == "--duplex" && more && ParseLong(argv[i + 1], &duplex)) ++i;
    else if (a == "--insert-type" && more) insertType = argv[++i];
    else return Usage();
  }
  if (ticketPath.empty()) return Usage();
  LONG insertIndex = -1;
  // Turns the name into its index in kInsertPageTypeList, which is what WriteInsertPageType takes.
  // An unknown name is a usage error, found before the ticket is loaded.
  if (!insertType.empty()) {
    for (int i = 0; i < kInsertPageTypeList.count; ++i)
      if (Utf8ToUtf16(insertType) == kInsertPageTypeList.options[i]) insertIndex = i;
    if (insertIndex < 0) return Usage();
  }
  ComRef<IXMLDOMDocument2> ticket;
  if (int rc = LoadTicketFile(ticketPath, &ticket)) return rc;
  // Names the step that failed. In the returns below, the assignment binds tighter than the comma,
  // so each one sets this label and then returns r.
  std::string failed;
  HRESULT hr = XDBoundary([&]() -> HRESULT {
    CPrintTicketAccessor accessor(ticket.Get());
    PaperSizeInfo paper;
    HRESULT r = S_OK;
    // The paper comes first because the media size is built from it: the paper given in the file
    // when there is one, otherwise the page paper the ticket already holds. With neither option,
    // paper is left unused.
    if (!paperPath.empty()) {
      if (!ReadPaperFile(paperPath, &paper)) return E_INVALIDARG;
      r = WritePagePaperSize(&accessor, &paper);
      if (FAILED(r)) return failed = "writing the paper size", r;
    } else if (mediaSize) {
      r = ReadPagePaperSize(&accessor, &paper);
      if (FAILED(r)) return failed = "reading the page paper", r;
    }
    if (mediaSize) {
      MediaSizeOption media = MakeMediaSizeOption(paper);
      r = WritePageMediaSize(&accessor, &media);
      if (FAILED(r)) return failed = "writing the media size", r;
    }
    if (inputBin >= 0) {
      InputBinSelection bin = MakeInputBinSelection(inputBin, kNsKeywords, nullptr);
      r = WriteInputBin(&accessor, &bin);
      if (FAILED(r)) return failed = "writing the input bin", r;
    }
    if (copies >= 0) {
      r = WritePageCopies(&accessor, copies);
      if (FAILED(r)) return failed = "writing the copies", r;
    }
    if (insertIndex >= 0) {
      r = WriteInsertPageType(&accessor, insertIndex);
      if (FAILED(r)) return failed = "writing the insert type", r;
    }
    if (duplex >= 0) {
      r = WritePageDuplex(&accessor, duplex);
      if (FAILED(r)) return failed = "writing the duplex", r;
    }
    return S_OK;
  });
  // No label means that the paper file was refused, which has printed its own message, or that the
  // failure came from outside the labelled steps. The ticket is printed only after all steps
  // succeed, so a failure leaves standard output empty.
  if (FAILED(hr)) return Fail(failed.empty() ? "page-write" : failed, hr);
  PrintText(DocumentText(ticket.Get()));
  return 0;
}

}  // namespace

// -1 tells main that the command belongs to someone else, and it is returned before COM is
// started. The handlers need COM running for their streams and XML documents, so it is started
// ahead of the dispatch.
int RunFrameworkCommand(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  int rc = -1;
  if (command != "merge" && command != "chain" && command != "page-paper" && command != "page-write") return rc;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (command == "merge") rc = Merge(argc, argv);
  else if (command == "chain") rc = Chain(argc, argv);
  else if (command == "page-paper") rc = PagePaper(argc, argv);
  else rc = PageWrite(argc, argv);
  return rc;
}
