// The colour management filter's part loop when it cannot start or is cancelled, the converted-
// part cache's look-ups and names, and the printer-profile check against hostile names, over
// fakes of the pipeline and files laid out in the test's own colour folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../../common/tests/fakeparts.h"
#include "colorconverter.h"
#include "colorfilter.h"
#include "colorsettings.h"
#include "coloursourceset.h"
#include "comunknown.h"
#include "convertedpartcache.h"
#include "imagecolorconverter.h"
#include "pagegrowthbound.h"
#include "partconverter.h"
#include "xdexception.h"
#include "objbase.h"

namespace {

struct Log {
  std::vector<HRESULT> shutdowns;
  int closed = 0, finished = 0, sent = 0, reads = 0;
};

struct Provider final : ComObject<IXpsDocumentProvider, IID_IXpsDocumentProvider> {
  Log* log = nullptr;
  HRESULT answer = S_OK;
  STDMETHODIMP GetXpsPart(IUnknown** part) override {
    *part = nullptr;
    log->reads++;
    return answer;
  }
};

struct Consumer final : ComObject<IXpsDocumentConsumer, IID_IXpsDocumentConsumer> {
  Log* log = nullptr;
  STDMETHODIMP SendXpsUnknown(IUnknown*) override { return ++log->sent, S_OK; }
  STDMETHODIMP SendXpsDocument(IXpsDocument*) override { return ++log->sent, S_OK; }
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence*) override { return ++log->sent, S_OK; }
  STDMETHODIMP SendFixedDocument(IFixedDocument*) override { return ++log->sent, S_OK; }
  STDMETHODIMP SendFixedPage(IFixedPage*) override { return ++log->sent, S_OK; }
  STDMETHODIMP CloseSender() override { return ++log->closed, S_OK; }
  STDMETHODIMP GetNewEmptyPart(LPCWSTR, REFIID, void**, IPrintWriteStream**) override { return E_NOTIMPL; }
};

struct Manager final : ComObject<IPrintPipelineManagerControl, IID_IPrintPipelineManagerControl> {
  Log* log = nullptr;
  STDMETHODIMP RequestShutdown(HRESULT hr, IUnknown*) override { return log->shutdowns.push_back(hr), S_OK; }
  STDMETHODIMP FilterFinished() override { return ++log->finished, S_OK; }
};

struct Communicator final : ComObject<IInterFilterCommunicator, IID_IInterFilterCommunicator> {
  ComRef<IXpsDocumentProvider> reader;
  ComRef<IXpsDocumentConsumer> writer;
  HRESULT writerAnswer = S_OK;
  STDMETHODIMP RequestReader(void** r) override { return reader.CopyTo(reinterpret_cast<IXpsDocumentProvider**>(r)); }
  STDMETHODIMP RequestWriter(void** w) override {
    if (FAILED(writerAnswer)) return writerAnswer;
    return writer.CopyTo(reinterpret_cast<IXpsDocumentConsumer**>(w));
  }
};

struct TicketStream final : ComObject<IPrintReadStream, IID_IPrintReadStream> {
  std::string xml =
      "<?xml version=\"1.0\"?><psf:PrintTicket "
      "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" version=\"1\"/>";
  size_t pos = 0;
  STDMETHODIMP Seek(LONGLONG off, DWORD, ULONGLONG* np) override {
    pos = size_t(off);
    if (np) *np = pos;
    return S_OK;
  }
  STDMETHODIMP ReadBytes(void* b, ULONG n, ULONG* r, BOOL* eof) override {
    size_t k = std::min<size_t>(n, xml.size() - std::min(pos, xml.size()));
    memcpy(b, xml.data() + pos, k);
    pos += k;
    *r = ULONG(k);
    *eof = pos >= xml.size();
    return S_OK;
  }
};
struct TicketFactory final : ComObject<IPrintReadStreamFactory, IID_IPrintReadStreamFactory> {
  STDMETHODIMP GetStream(IPrintReadStream** s) override { return *s = new TicketStream(), S_OK; }
};

struct Bag final : ComObject<IPrintPipelinePropertyBag, IID_IPrintPipelinePropertyBag> {
  bool ticket = true, printer = true;
  STDMETHODIMP AddProperty(LPCWSTR, const VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR name, VARIANT* v) override {
    VariantInit(v);
    std::u16string n(name);
    if (n == XPS_PROPERTY_PER_USER_PRINT_TICKET && ticket) {
      v->vt = VT_UNKNOWN;
      v->punkVal = new TicketFactory();
      return S_OK;
    }
    if (n == XPS_PROPERTY_PRINTER_NAME && printer) {
      v->vt = VT_BSTR;
      v->bstrVal = SysAllocString(u"QXV Demo");
      return S_OK;
    }
    return E_INVALIDARG;
  }
  STDMETHODIMP_(BOOL) DeleteProperty(LPCWSTR) override { return FALSE; }
};

struct Harness {
  Log log;
  ComRef<Provider> provider{new Provider(), false};
  ComRef<Consumer> consumer{new Consumer(), false};
  ComRef<Communicator> comm{new Communicator(), false};
  ComRef<Manager> manager{new Manager(), false};
  ComRef<Bag> bag{new Bag(), false};
  ComRef<CColorManagementFilter> filter{new CColorManagementFilter(), false};
  Harness() {
    provider->log = consumer->log = manager->log = &log;
    comm->reader = ComRef<IXpsDocumentProvider>(provider.Get());
    comm->writer = ComRef<IXpsDocumentConsumer>(consumer.Get());
  }
  HRESULT Run() {
    HRESULT hr = filter->InitializeFilter(comm.Get(), bag.Get(), manager.Get());
    return FAILED(hr) ? hr : filter->StartOperation();
  }
};

// A filter that cannot start still asks the pipeline to shut down and closes a connected
// writer, so the filter after it does not wait for parts; a cancelled read ends the job like
// any other failure.
TEST(ColorFilterPartLoop, FailuresEndTheJobAndCloseTheWriter) {
  const HRESULT kCancelled = HRESULT(0x8007003FL);
  struct Case {
    const char* what;
    HRESULT writer;
    bool ticket, printer;
    HRESULT read;
    int closed, reads;
  } cases[] = {
      {"writer cannot be had", E_ACCESSDENIED, true, true, S_OK, 0, 0},
      {"no per-user ticket", S_OK, false, true, S_OK, 1, 0},
      {"no printer name", S_OK, true, false, S_OK, 1, 0},
      {"cancelled read", S_OK, true, true, kCancelled, 1, 1},
  };
  for (const Case& c : cases) {
    Harness h;
    h.comm->writerAnswer = c.writer;
    h.bag->ticket = c.ticket;
    h.bag->printer = c.printer;
    h.provider->answer = c.read;
    HRESULT hr = h.Run();
    EXPECT_TRUE(FAILED(hr)) << c.what;
    ASSERT_EQ(h.log.shutdowns.size(), 1u) << c.what;
    EXPECT_EQ(h.log.shutdowns[0], hr) << c.what;
    if (c.read == kCancelled) {
      EXPECT_EQ(hr, kCancelled);
    }
    EXPECT_EQ(h.log.closed, c.closed) << c.what;
    EXPECT_EQ(h.log.reads, c.reads) << c.what;
    EXPECT_EQ(h.log.sent, 0) << c.what;
    EXPECT_EQ(h.log.finished, 1) << c.what;
  }
}

TEST(ColorFilterPartLoop, NoPartsEndsCleanlyWithDefaults) {
  Harness h;
  EXPECT_EQ(h.Run(), S_OK);
  EXPECT_TRUE(h.log.shutdowns.empty());
  EXPECT_EQ(h.log.closed, 1);
  EXPECT_EQ(h.log.finished, 1);
  EXPECT_FALSE(h.filter->ConvertsPages()) << "a job without a document sequence converts nothing";
}

// A page whose resources are a list of names.
struct Page final : ComObject<IFixedPage, IID_IPartBase, IID_IFixedPage> {
  std::vector<std::u16string> held;
  std::vector<ComRef<IUnknown>> attached;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/Documents/1/Pages/1.fpage")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** t) override { return *t = nullptr, XPS_E_NOT_FOUND; }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return S_OK; }
  STDMETHODIMP GetPagePart(LPCWSTR uri, IUnknown** part) override {
    *part = nullptr;
    for (const auto& h : held)
      if (PartNameKey(h) == PartNameKey(uri)) return QueryInterface(IID_IUnknown, reinterpret_cast<void**>(part));
    return XPS_E_NOT_FOUND;
  }
  STDMETHODIMP GetWriteStream(IPrintWriteStream**) override { return E_NOTIMPL; }
  STDMETHODIMP SetPagePart(IUnknown* p) override { return attached.emplace_back(p), S_OK; }
  STDMETHODIMP DeleteResource(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator**) override { return E_NOTIMPL; }
};

TEST(ConvertedPartCacheTest, LookUpsNeverMakeEntriesAndNamesStayUnique) {
  ConvertedPartCache cache;
  Bstr name;
  EXPECT_EQ(cache.GetName(u"/Resources/Images/a.png", name.Out()), E_FAIL);
  EXPECT_EQ(name.Get(), nullptr);
  EXPECT_FALSE(cache.Contains(u"/Resources/Images/a.png")) << "a failed look-up leaves no empty entry behind";
  EXPECT_FALSE(cache.IsKept(u"/Resources/Images/a.png"));
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_EQ(cache.GetName(u"", name.Out()), E_INVALIDARG);

  ComRef<Page> page(new Page(), false);
  page->held = {u"/Resources/Images/photo_out.wdp", u"/Resources/Images/PHOTO_OUT_2.wdp"};
  struct Case {
    std::u16string wanted, given;
  } cases[] = {
      {u"/Resources/Images/photo_out.wdp", u"/Resources/Images/photo_out_3.wdp"},  // held by the page, in any case
      {u"/Resources/Images/other_out.wdp", u"/Resources/Images/other_out.wdp"},
      {u"/Res.d/noext", u"/Res.d/noext"},
  };
  for (const Case& c : cases) {
    std::u16string n = c.wanted;
    ASSERT_EQ(cache.UniqueName(page.Get(), &n), S_OK);
    EXPECT_EQ(n, c.given);
  }
}

// A conversion of `size` bytes under a key, named after it.
struct SizedConverter final : PartConverter {
  SizedConverter(std::u16string k, size_t n) : key(std::move(k)), size(n) {}
  std::u16string key;
  size_t size;
  HRESULT WritePartContent(IUnknown*, IPrintWriteStream* stream) override {
    std::string bytes(size, 'x');
    ULONG written = 0;
    return stream->WriteBytes(bytes.data(), ULONG(bytes.size()), &written);
  }
  HRESULT GetPartKey(BSTR* k) override { return (*k = SysAllocString(key.c_str())) ? S_OK : E_OUTOFMEMORY; }
  HRESULT GetNewPartName(BSTR* n) override {
    return (*n = SysAllocString((u"/Resources/Images/" + key + u"_out.wdp").c_str())) ? S_OK : E_OUTOFMEMORY;
  }
};

// The parts a job made are held up to the cache's bound: the ones no page used for longest go
// first, never one the current page uses, and a part let go is made again under the name it had.
TEST(ConvertedPartCacheTest, HoldsMadePartsUpToItsBoundAndRemakesOnesLetGoUnderTheirName) {
  ConvertedPartCache cache(1000);
  // The parts are made as fonts: the test writer makes those, and the cache does not look.
  ComRef<fakeparts::Writer> maker(new fakeparts::Writer(), false);
  std::vector<ComRef<Page>> pages;
  auto use = [&](Page* page, const char16_t* key) {
    SizedConverter converter(key, 400);
    PageUsage usage;
    EXPECT_EQ(cache.AddConvertedPart(maker.Get(), page, &converter, IID_IPartFont, &usage, nullptr, nullptr), S_OK);
    Bstr name;
    EXPECT_EQ(cache.GetName(key, name.Out()), S_OK);
    return std::u16string(name.Get() ? name.Get() : u"");
  };
  auto newPage = [&] {
    pages.emplace_back(new Page(), false);
    return pages.back().Get();
  };
  EXPECT_EQ(use(newPage(), u"a"), u"/Resources/Images/a_out.wdp");
  use(newPage(), u"b");
  EXPECT_EQ(cache.HeldBytes(), 800u);
  use(newPage(), u"c");  // over the bound: "a", used longest ago, is let go
  EXPECT_EQ(cache.HeldBytes(), 800u);
  EXPECT_FALSE(cache.Contains(u"a"));
  EXPECT_EQ(maker->names.size(), 3u);
  Page* fourth = newPage();
  use(fourth, u"b");  // still held: attached as it was made
  EXPECT_EQ(maker->names.size(), 3u);
  ASSERT_EQ(fourth->attached.size(), 1u);
  EXPECT_EQ(fourth->attached[0].Get(), pages[1]->attached[0].Get());
  EXPECT_EQ(use(newPage(), u"a"), u"/Resources/Images/a_out.wdp") << "made again under its name, not a new one";
  EXPECT_EQ(maker->names.size(), 4u);
  EXPECT_FALSE(cache.Contains(u"c")) << "c was used longest ago now";

  // What one page uses stays however much it is.
  Page* big = newPage();
  for (const char16_t* key : {u"d", u"e", u"f"}) use(big, key);
  EXPECT_EQ(cache.HeldBytes(), 1200u);
  const size_t made = maker->names.size();
  use(big, u"d");
  EXPECT_EQ(maker->names.size(), made);
  use(newPage(), u"g");  // the next page lets go of the big page's parts down to the bound
  EXPECT_LE(cache.HeldBytes(), 1000u);
  EXPECT_TRUE(cache.Contains(u"g"));
  cache.Clear();
  EXPECT_EQ(cache.HeldBytes(), 0u);
}

// What a page uses and no longer uses: a part removed by one reference and still referenced by
// another stays on the page.
TEST(ConvertedPartCacheTest, DeleteListKeepsWhatTheRewrittenPageStillUses) {
  PageUsage usage;
  usage.Remove(u"/Resources/p.icc");
  usage.Remove(u"/Resources/Images/a.png");
  usage.Remove(u"/Resources/Images/b.png");
  usage.Use(u"/RESOURCES/P.ICC");  // a kept image naming the same profile
  usage.Use(u"/Resources/Images/b.png");
  EXPECT_EQ(usage.DeleteList(), (std::vector<std::u16string>{u"/Resources/Images/a.png"}));
}

// Hostile or broken printer-profile names never reach the profile API or the package.
TEST(PrinterProfileCheck, OnlyProfilesOfTheColourFolderByBareName) {
  std::u16string folder16;
  ASSERT_EQ(GetSystemColorFolder(folder16), S_OK);
  std::string root = std::getenv("QXV_ROOT");
  std::filesystem::path folder = std::filesystem::path(root) / "C/Windows/System32/spool/drivers/color";
  std::filesystem::create_directories(folder);
  const char* bin = std::getenv("QXV_BIN_DIR");
  std::filesystem::copy_file(std::string(bin) + "/xdCMYKPrinter.icc", folder / "printer.icc",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(folder / "printer.icc", folder.parent_path() / "outside.icc",
                             std::filesystem::copy_options::overwrite_existing);
  std::string bytes;
  {
    std::ifstream in(folder / "printer.icc", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 128u);
  std::ofstream(folder / "cut.icc", std::ios::binary) << bytes.substr(0, bytes.size() - 10);
  std::string wrong = bytes;
  wrong[36] = 'x';
  std::ofstream(folder / "nosig.icc", std::ios::binary) << wrong;
  std::ofstream(folder / "text.icc") << "not a profile";
  std::filesystem::create_directories(folder / "dir.icc");

  const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_PROFILE_NOT_FOUND);
  struct Case {
    std::u16string name;
    HRESULT want;
  } cases[] = {
      {u"printer.icc", S_OK},
      {u"../outside.icc", notFound},
      {u"..\\outside.icc", notFound},
      {u"../../../../etc/shadow", notFound},
      {u"/etc/passwd", notFound},
      {u"C:\\Windows\\System32\\spool\\drivers\\color\\printer.icc", notFound},
      {u"C:printer.icc", notFound},
      {u"..", notFound},
      {u"missing.icc", notFound},
      {u"cut.icc", notFound},
      {u"nosig.icc", notFound},
      {u"text.icc", notFound},
      {u"dir.icc", notFound},
      {u"", notFound},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckPrinterProfile(c.name), c.want) << std::string(c.name.begin(), c.name.end());
}

// The system profile of each working format, transcribed by rows: sRGB for 0 to 16 and 20 to 23,
// scRGB for 17 to 19, 24 to 27 and 29 to 38, the CMYK printer profile for 28, 39, 52 and 53,
// none for the n-channel rows 40 to 51 and 54 to 65.
TEST(ImageSourceProfile, SystemProfileOfEveryFormatRow) {
  const std::u16string srgb = u"sRGB Color Space Profile.icm", scrgb = u"xdwscRGB.icc", cmyk = u"xdCMYKPrinter.icc";
  struct Range {
    DWORD first, last;
    const std::u16string* profile;
  } ranges[] = {{0, 16, &srgb},  {17, 19, &scrgb}, {20, 23, &srgb},   {24, 27, &scrgb}, {28, 28, &cmyk},
                {29, 38, &scrgb}, {39, 39, &cmyk},  {40, 51, nullptr}, {52, 53, &cmyk},  {54, 65, nullptr}};
  DWORD seen = 0;
  for (const Range& r : ranges)
    for (DWORD row = r.first; row <= r.last; ++row, ++seen) {
      LPCWSTR got = SystemProfileForFormat(row);
      if (!r.profile) {
        EXPECT_EQ(got, nullptr) << row;
      } else {
        ASSERT_NE(got, nullptr) << row;
        EXPECT_EQ(std::u16string(got), *r.profile) << row;
      }
    }
  EXPECT_EQ(seen, kPixelFormatRows);
}

// ImageSource values as page markup writes them: plain references (absolute or relative to the
// part holding them) and ColorConvertedBitmap references naming the image and its profile.
TEST(ImageSourceValue, ParsedIntoImageAndProfile) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the converter's images make their imaging factories
  ComRef<Page> page(new Page(), false);
  ColorConverter converter;
  PageUsage usage;
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  const std::u16string base = u"/Documents/1/Pages/1.fpage";
  struct Case {
    std::u16string value, image, profile, name;
  } cases[] = {
      {u"/Resources/Images/photo.png", u"/Resources/Images/photo.png", u"", u"/Resources/Images/photo_out.wdp"},
      {u"  ../Resources/a.b/photo ", u"/Documents/1/Resources/a.b/photo", u"", u"/Documents/1/Resources/a.b/photo_out.wdp"},
      {u"{ColorConvertedBitmap /Resources/Images/a.tif /Resources/Profiles/p.icc}", u"/Resources/Images/a.tif",
       u"/Resources/Profiles/p.icc", u"/Resources/Images/a_out.wdp"},
      {u"{ColorConvertedBitmap ../x.jpg  ../p.icc }", u"/Documents/1/x.jpg", u"/Documents/1/p.icc", u"/Documents/1/x_out.wdp"},
  };
  for (const Case& c : cases) {
    CImageColorConverter image(c.value, base, &converter, page.Get(), &usage, &lock);
    EXPECT_EQ(image.ImageUri(), c.image);
    EXPECT_EQ(image.ProfileUri(), c.profile);
    Bstr key, name;
    ASSERT_EQ(image.GetPartKey(key.Out()), S_OK);
    EXPECT_EQ(std::u16string(key.Get()), c.image + c.profile) << "one image with two profiles converts twice";
    ASSERT_EQ(image.GetNewPartName(name.Out()), S_OK);
    EXPECT_EQ(std::u16string(name.Get()), c.name);
  }
  for (const std::u16string bad : {u"", u"   ", u"{ColorConvertedBitmap /a.png}", u"{ColorConvertedBitmap /a.png /p.icc",
                                   u"x{ColorConvertedBitmap /a.png /p.icc}", u"../../../../a.png"}) {
    HRESULT hr = XDBoundary([&] {
      CImageColorConverter image(bad, base, &converter, page.Get(), &usage, &lock);
      return S_OK;
    });
    EXPECT_EQ(hr, E_INVALIDARG) << std::string(bad.begin(), bad.end());
  }
  EXPECT_EQ(XDBoundary([&] {
              CImageColorConverter image(u"/a.png", base, &converter, page.Get(), nullptr, &lock);
              return S_OK;
            }),
            E_POINTER);
  DeleteCriticalSection(&lock);
  CoUninitialize();
}

// Page markup alternating between its sources: each source's converter opens its profile and
// builds its transform once, and converts as a converter that only ever held that source.
TEST(ColourSourceSetTest, EachSourceOpenedOnceAndConvertedAsAlone) {
  ColorConverter worker;
  worker.Configure(u"xdCMYKPrinter.icc", 2);
  ColourSourceSet sources;
  const char16_t* names[] = {u"sRGB Color Space Profile.icm", u"xdwscRGB.icc"};
  COLOR in{};
  in.rgb = {50000, 20000, 10000};
  COLOR alone[2];
  for (int i = 0; i < 2; ++i) {
    ColorConverter c;
    c.Configure(u"xdCMYKPrinter.icc", 2);
    ASSERT_EQ(S_OK, c.OpenSourceSystemProfile(names[i]));
    ASSERT_EQ(S_OK, c.TranslateColor(in, COLOR_RGB, &alone[i], COLOR_CMYK, false));
  }
  ASSERT_NE(0, std::memcmp(&alone[0], &alone[1], sizeof(COLOR)));  // the two sources differ here
  ColorConverter* seen[2] = {};
  for (int round = 0; round < 6; ++round) {
    const int which = round % 2;
    ColorConverter* c = nullptr;
    ASSERT_EQ(S_OK, sources.ForSystemProfile(worker, names[which], &c));
    ASSERT_NE(nullptr, c);
    if (!seen[which]) seen[which] = c;
    EXPECT_EQ(seen[which], c) << round;
    COLOR out{};
    ASSERT_EQ(S_OK, c->TranslateColor(in, COLOR_RGB, &out, COLOR_CMYK)) << round;
    EXPECT_EQ(0, std::memcmp(&alone[which], &out, sizeof out)) << round;
    EXPECT_EQ(1u, c->Source().OpenCount()) << round;
    EXPECT_EQ(1u, c->Transform().BuildCount()) << round;
  }
  EXPECT_EQ(2u, sources.Size());
  // The worker's own converter is left as it was: its source is its images' business.
  EXPECT_FALSE(worker.Source().IsOpen());

  // A source that cannot be opened fails, and more sources than are held start the set afresh.
  ColorConverter* c = nullptr;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PROFILE_NOT_FOUND), sources.ForSystemProfile(worker, u"missing.icc", &c));
  EXPECT_EQ(E_POINTER, sources.ForSystemProfile(worker, nullptr, &c));
  for (size_t n = 0; n < ColourSourceSet::kMaxSources + 1; ++n)
    sources.ForSystemProfile(worker, (u"missing" + std::u16string(1, char16_t(u'a' + n)) + u".icc").c_str(), &c);
  EXPECT_LE(sources.Size(), ColourSourceSet::kMaxSources);
  ASSERT_EQ(S_OK, sources.ForSystemProfile(worker, names[0], &c));
  COLOR out{};
  ASSERT_EQ(S_OK, c->TranslateColor(in, COLOR_RGB, &out, COLOR_CMYK));
  EXPECT_EQ(0, std::memcmp(&alone[0], &out, sizeof out));
}

// Markup handed over a few bytes at a time, so that names and values are cut between reads.
struct TrickleStream final : ComObject<IPrintReadStream, IID_IPrintReadStream> {
  std::string text;
  size_t pos = 0, step = 3;
  STDMETHODIMP Seek(LONGLONG off, DWORD, ULONGLONG* np) override {
    pos = size_t(off);
    if (np) *np = pos;
    return S_OK;
  }
  STDMETHODIMP ReadBytes(void* b, ULONG n, ULONG* r, BOOL* eof) override {
    size_t k = std::min<size_t>({size_t(n), step, text.size() - std::min(pos, text.size())});
    memcpy(b, text.data() + pos, k);
    pos += k;
    *r = ULONG(k);
    *eof = pos >= text.size();
    return S_OK;
  }
};

// What the rewrite of each kind of value may add, counted from markup as applications write it.
TEST(PageGrowthBound, CountsTheValuesTheRewriteLengthens) {
  RewriteGrowthLimits limits;
  limits.colorValue = 100;
  limits.uriGrowth = 40;
  struct {
    const char* what;
    std::string markup;
    uint64_t growth;
  } cases[] = {
      {"an sRGB fill", R"(<Path Fill="#FF0000" Data="M 0,0"/>)", 100 - 7},
      {"stroke and colour, single quotes, blanks around =", R"(<Path Stroke = '#80FF0000'/><SolidColorBrush Color="sc#1,0,0"/>)",
       (100 - 9) + (100 - 8)},
      {"a brush defined elsewhere is left", R"(<Path Fill="{StaticResource b}" Data="M 0,0"/>)", 0},
      {"a context colour longer than its rewrite", std::string(R"(<Path Fill="ContextColor /p.icc )").append(120, '1').append(R"("/>)"), 0},
      {"an image and a dictionary reference",
       R"(<ImageBrush ImageSource="a.png"/><ResourceDictionary Source="d.dict"/>)", 40 + 40},
      {"prefixed names count by their local name", R"(<x:Path x:Fill="#000000"/>)", 100 - 7},
      {"names that only end like them do not", R"(<Path BackFill="#000000" Data="M 0,0 Fill"/>)", 0},
      {"other attributes and text", R"(<Glyphs UnicodeString="Fill=&quot;x&quot;" FontUri="f.ttf"/>)", 0},
      {"leading blanks of a value are not its length", R"(<Path Fill="   #000000"/>)", 100 - 7},
  };
  for (const auto& c : cases) {
    for (size_t step : {size_t(1), size_t(3), size_t(4096)}) {
      ComRef<TrickleStream> stream(new TrickleStream(), false);
      stream->text = c.markup;
      stream->step = step;
      uint64_t growth = 12345;
      ASSERT_EQ(S_OK, MeasureRewriteGrowth(stream.Get(), limits, &growth)) << c.what;
      EXPECT_EQ(c.growth, growth) << c.what << ", read " << step << " bytes at a time";
    }
  }
  // Pages too small to outgrow the bound with any markup are not measured.
  EXPECT_FALSE(PageMayOutgrow(1 << 20, limits, 256u << 20));
  EXPECT_TRUE(PageMayOutgrow(64u << 20, limits, 256u << 20));
  // The limits follow the names, as UTF-8.
  const RewriteGrowthLimits named = GrowthLimitsFor(u"/Documents/1/Pages/1.fpage", u"/printer_out.icc");
  EXPECT_GT(named.colorValue, std::string("ContextColor /printer_out.icc 1.000000,1.000000,1.000000,1.000000,1.000000").size());
  EXPECT_EQ(std::string("/Documents/1/Pages/1.fpage").size() + 8, named.uriGrowth);
  EXPECT_EQ(GrowthLimitsFor(u"/\u00e9", u"").uriGrowth, 3u + 8u);
}

}  // namespace
