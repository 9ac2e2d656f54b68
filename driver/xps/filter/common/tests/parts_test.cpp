/*
 * Checks the part namer, the part factory, the resource copy and the font part cache against the
 * fakes from fakeparts. The factory tests build a Factory, which ties a fake writer and one source
 * page together, call the factory, then read what the writer recorded. The writer's lists of
 * pages, streams, tickets and names are filled in order of creation, so index 1 stands for the
 * second one made. The number at the end of a part name comes from a counter that namers share, so
 * the tests compare differences and not fixed values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fakeparts.h"
#include "fontpartcache.h"
#include "objbase.h"
#include "partnamer.h"
#include "wstr.h"
#include "xdexception.h"
#include "xpspartfactory.h"

using namespace fakeparts;

namespace {

// Both naming methods draw on one counter for a kind: if the .xml name ends in 7, the .odttf name
// made right after it must end in 8. That holds because nothing else makes names while this test
// runs.
TEST(PartNamer, NamesCarryTagKindTimeTickAndCounter) {
  PartNamer namer(u"Tab");
  const char* codes[] = {"FD", "FP", "PT", "RD", "GP"};
  for (int kind = 0; kind < 5; ++kind) {
    std::u16string a, b;
    ASSERT_EQ(namer.MakeXmlPartName(kind, &a), S_OK);
    ASSERT_EQ(namer.MakePartName(kind, u"odttf", &b), S_OK);
    std::smatch m;
    // The match results point into the searched string, so both names are kept in variables that
    // outlive the uses of m; a temporary would leave the groups dangling.
    std::string sa = Utf16ToUtf8(a), sb = Utf16ToUtf8(b);
    ASSERT_TRUE(std::regex_match(sa, m, std::regex(std::string("ZVTab_") + codes[kind] + "_([0-9]+)_(-?[0-9]+)_([0-9]+)\\.xml"))) << sa;
    long long seconds = std::stoll(m[1]);
    EXPECT_LE(std::llabs(seconds - static_cast<long long>(time(nullptr))), 5);
    // Read now, since the next regex_match overwrites m.
    int first = std::stoi(m[3]);
    ASSERT_TRUE(std::regex_match(sb, m, std::regex(std::string("ZVTab_") + codes[kind] + "_[0-9]+_-?[0-9]+_([0-9]+)\\.odttf"))) << sb;
    EXPECT_EQ(std::stoi(m[1]), first + 1) << "the kind's counter moves on with each name";
  }
}

// A refused call must leave no gap in the numbers. Six refusals lie between the two good names,
// yet the second counter is just one above the first.
TEST(PartNamer, RefusesBadArgumentsWithoutUsingANumber) {
  PartNamer namer(u"Lay"), other(u"Sep");
  std::u16string before, after, name = u"kept";
  ASSERT_EQ(namer.MakeXmlPartName(PartKindResourceDictionary, &before), S_OK);
  EXPECT_EQ(namer.MakeXmlPartName(5, &name), E_INVALIDARG);
  EXPECT_EQ(namer.MakeXmlPartName(-1, &name), E_INVALIDARG);
  EXPECT_EQ(namer.MakePartName(5, u"xml", &name), E_INVALIDARG);
  EXPECT_EQ(namer.MakePartName(PartKindResourceDictionary, u"", &name), E_INVALIDARG);
  EXPECT_EQ(namer.MakePartName(PartKindResourceDictionary, nullptr, &name), E_INVALIDARG);
  EXPECT_EQ(namer.MakeXmlPartName(PartKindResourceDictionary, nullptr), E_POINTER);
  EXPECT_EQ(name, u"kept");
  // The counter is the library's, not the namer's.
  ASSERT_EQ(other.MakeXmlPartName(PartKindResourceDictionary, &after), S_OK);
  auto counter = [](const std::u16string& n) {
    std::string s = Utf16ToUtf8(n);
    // stoi stops at the first character that is no digit, so "7.xml" after the last underscore
    // gives 7.
    return std::stoi(s.substr(s.rfind('_') + 1));
  };
  EXPECT_EQ(counter(after), counter(before) + 1);
}

TEST(PartNamer, NamesStayUniqueAcrossThreadsOfOneProcess) {
  // Two jobs in one host process make pages at once: no name may repeat.
  constexpr int kThreads = 4, kNames = 2000;
  // Sized before the threads start, so each thread appends to its own inner vector while the outer
  // one stays put; this needs no lock.
  std::vector<std::vector<std::u16string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The namers use the same tag, and their time parts can be equal too, so uniqueness rests on
      // the counter.
      PartNamer namer(u"Job");
      for (int i = 0; i < kNames; ++i) {
        std::u16string n;
        if (SUCCEEDED(namer.MakeXmlPartName(PartKindFixedPage, &n))) made[t].push_back(n);
      }
    });
  for (auto& t : threads) t.join();
  std::set<std::u16string> all;
  for (const auto& v : made) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kNames));
}

// --- the part factory -------------------------------------------------------------------------

struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
const std::string kXps = "http://schemas.microsoft.com/xps/2005/06";

struct Factory {
  // Declared first, hence destroyed last: the members below let go of their objects before COM is
  // taken down.
  Com com;
  ComRef<Writer> writer{new Writer(), false};
  CXpsPartFactory factory{writer.Get()};
  ComRef<Page> source{new Page(), false};
  // The source is a portrait page with one Glyphs element and two resources; the tests tell from
  // these whether a copy kept the content, the size and the resources.
  Factory() {
    source->uri = u"/Documents/1/Pages/1.fpage";
    source->markup = kDecl + "<FixedPage xmlns=\"" + kXps + "\" Width=\"816\" Height=\"1056\" xml:lang=\"en-US\">" +
                     "<Canvas><Glyphs FontUri=\"/Resources/f.ttf\" UnicodeString=\"Hi\" OriginX=\"10\" OriginY=\"20\" FontRenderingEmSize=\"12\"/></Canvas></FixedPage>";
    source->resources = {ComRef<IUnknown>(static_cast<IPartFont*>(new Resource(u"/Resources/f.ttf")), false),
                         ComRef<IUnknown>(static_cast<IPartFont*>(new Resource(u"/Resources/i.png")), false)};
  }
  Page* Made(size_t i = 0) { return writer->pages.at(i).Get(); }
};

// The expected markup is compared as exact text, attribute order included. The source has Width,
// Height, xml:lang; the copy keeps the namespace and xml:lang and gets Height and Width put after
// them. Landscape on 816 by 1056 swaps the two, portrait leaves them, as the source is portrait
// already.
TEST(PartFactory, CopiesOfAPageKeepItsSizeOrTurnItAndDropItsContent) {
  struct Case {
    const char* label;
    int orientation;  // -1: CopyFixedPage
    const char* sides;
  } cases[] = {
      {"copy", -1, "Height=\"1056\" Width=\"816\""},
      {"landscape", PageLandscape, "Height=\"816\" Width=\"1056\""},
      {"portrait", PagePortrait, "Height=\"1056\" Width=\"816\""},
  };
  for (const auto& c : cases) {
    // A new fixture for each case, so that page 0 and stream 0 belong to the case being checked.
    Factory f;
    ComRef<IFixedPage> page;
    HRESULT hr = c.orientation < 0 ? f.factory.CopyFixedPage(f.source.Get(), u"/copy.fpage", page.Out())
                                   : f.factory.CopyFixedPageOriented(c.orientation, f.source.Get(), u"/copy.fpage", page.Out());
    ASSERT_EQ(hr, S_OK) << c.label;
    ASSERT_EQ(page.Get(), static_cast<IFixedPage*>(f.Made())) << c.label;
    EXPECT_EQ(f.Made()->markup, kDecl + "<FixedPage xmlns=\"" + kXps + "\" xml:lang=\"en-US\" " + c.sides + "></FixedPage>") << c.label;
    EXPECT_EQ(f.writer->streams[0]->closed, 1) << c.label;
    EXPECT_TRUE(f.Made()->resources.empty()) << c.label << ": a copy without content needs no resources";
  }
}

// A width of 0 is refused once the target stream is open, so the failure path has to close the
// stream as well as withhold the page.
TEST(PartFactory, AFailedCopyHandsOutNoPage) {
  Factory f;
  f.source->markup = kDecl + "<FixedPage xmlns=\"" + kXps + "\" Width=\"0\" Height=\"1056\"/>";
  ComRef<IFixedPage> page;
  EXPECT_EQ(f.factory.CopyFixedPage(f.source.Get(), u"/copy.fpage", page.Out()), E_FAIL);
  EXPECT_FALSE(page);
  ASSERT_EQ(f.writer->streams.size(), 1u);
  EXPECT_EQ(f.writer->streams[0]->closed, 1) << "the stream is closed after a failed parse too";

  f.source->markup = "<FixedPage";  // not markup at all
  EXPECT_TRUE(FAILED(f.factory.CopyFixedPage(f.source.Get(), u"/copy2.fpage", page.Out())));
  EXPECT_FALSE(page);
}

TEST(PartFactory, CommonArgumentChecks) {
  Factory f;
  // A made-up non-null address, so the first refusal shows that the out pointer is cleared.
  IFixedPage* page = reinterpret_cast<IFixedPage*>(1);
  EXPECT_EQ(f.factory.CopyFixedPage(f.source.Get(), u"", &page), E_INVALIDARG);
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(f.factory.CopyFixedPage(nullptr, u"/a.fpage", &page), E_POINTER);
  EXPECT_EQ(f.factory.CopyFixedPage(f.source.Get(), u"/a.fpage", nullptr), E_POINTER);
  EXPECT_EQ(f.factory.CopyPageStream(f.source.Get(), nullptr, &page), E_INVALIDARG);
  EXPECT_EQ(f.factory.NewBlankFixedPage(816, 1056, u"", &page), E_INVALIDARG);
  EXPECT_EQ(f.factory.SetNewPrintTicket(u"/t.xml", nullptr), E_POINTER);
  EXPECT_EQ(f.factory.NewPrintTicketPart(u"/t.xml", nullptr), S_OK) << "no out pointer: nothing is made";
  EXPECT_EQ(f.factory.NewPrintTicketPart(u"", reinterpret_cast<IPartPrintTicket**>(&page)), E_INVALIDARG);
  // Proves that the arguments are checked before the writer is asked for anything.
  EXPECT_TRUE(f.writer->names.empty()) << "no part was asked for";
  EXPECT_THROW(CXpsPartFactory(nullptr), CXDException);
  // A blank page of no real size would make a package no reader opens.
  for (double side : {0.0, -5.0, HUGE_VAL, std::nan("")}) EXPECT_EQ(f.factory.NewBlankFixedPage(side, 1056, u"/b.fpage", &page), E_INVALIDARG) << side;
}

// Sides are rounded to six decimals: 793.7007874 becomes 793.700787, while 1122.519685 has six
// already and stays.
TEST(PartFactory, BlankPagesAndTicketsFromTheTemplates) {
  Factory f;
  ComRef<IFixedPage> page;
  ASSERT_EQ(f.factory.NewBlankFixedPageWithTicket(793.7007874, 1122.519685, u"/blank.fpage", page.Out(), u"/blank_PT.xml"), S_OK);
  EXPECT_EQ(f.Made()->markup,
            kDecl + "<FixedPage xmlns=\"" + kXps + "\" xml:lang=\"und\" Width=\"793.700787\" Height=\"1122.519685\"></FixedPage>");
  ASSERT_EQ(f.writer->tickets.size(), 1u);
  Ticket* t = f.writer->tickets[0].Get();
  EXPECT_EQ(f.Made()->ticket.Get(), static_cast<IPartPrintTicket*>(t));
  EXPECT_EQ(t->content,
            kDecl + "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\" "
                    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
                    "xmlns:zvdm=\"urn:qxv:printschema:device:1\" xmlns:zv=\"urn:qxv:printschema:keywords:1\"></psf:PrintTicket>");
  EXPECT_EQ(f.writer->names, (std::vector<std::u16string>{u"/blank.fpage", u"/blank_PT.xml"}));

  // The copies with a ticket, and a ticket on an existing page.
  ComRef<IFixedPage> turned, copied;
  ASSERT_EQ(f.factory.CopyFixedPageOrientedWithTicket(PageLandscape, f.source.Get(), u"/t.fpage", turned.Out(), u"/t_PT.xml"), S_OK);
  ASSERT_EQ(f.factory.CopyFixedPageWithTicket(f.source.Get(), u"/c.fpage", copied.Out(), u"/c_PT.xml"), S_OK);
  ASSERT_EQ(f.factory.AttachNewPrintTicket(f.source.Get(), u"/s_PT.xml"), S_OK);
  ASSERT_EQ(f.writer->tickets.size(), 4u);
  // AttachNewPrintTicket makes a ticket but no page, so tickets 1 and 2 match pages 1 and 2 while
  // ticket 3 belongs to the source.
  EXPECT_EQ(f.Made(1)->ticket.Get(), static_cast<IPartPrintTicket*>(f.writer->tickets[1].Get()));
  EXPECT_EQ(f.Made(2)->ticket.Get(), static_cast<IPartPrintTicket*>(f.writer->tickets[2].Get()));
  EXPECT_EQ(f.source->ticket.Get(), static_cast<IPartPrintTicket*>(f.writer->tickets[3].Get()));
  EXPECT_NE(f.Made(1)->markup.find("Height=\"816\" Width=\"1056\""), std::string::npos);

  // A ticket that cannot be made leaves no page handed out.
  ComRef<IFixedPage> none;
  // Size and page name are fine and the ticket name alone is empty, so the refusal shows that the
  // call succeeds as a whole or hands out nothing.
  EXPECT_EQ(f.factory.NewBlankFixedPageWithTicket(100, 100, u"/n.fpage", none.Out(), u""), E_INVALIDARG);
  EXPECT_FALSE(none);
}

TEST(PartFactory, ByteCopyOfALargePageKeepsEveryByteAndItsResources) {
  Factory f;
  // Larger than one copy chunk, and read back in odd-sized pieces.
  std::string canvas;
  for (int i = 0; canvas.size() < 200000; ++i)
    canvas += "<Path Data=\"M " + std::to_string(i) + ",0 L 10,10\" Fill=\"#FF00" + std::to_string(i % 10) + "000\"/>";
  f.source->markup = kDecl + "<FixedPage xmlns=\"" + kXps + "\" Width=\"816\" Height=\"1056\"><Canvas>" + canvas + "</Canvas></FixedPage>";
  // A read may return less than was asked for, and the copy must go on until the stream is at its
  // end; taking a short read for the end would cut the page.
  f.source->readChunk = 1000;
  ComRef<IFixedPage> page;
  ASSERT_EQ(f.factory.CopyPageStream(f.source.Get(), u"/bytes.fpage", page.Out()), S_OK);
  EXPECT_EQ(f.Made()->markup, f.source->markup);
  EXPECT_EQ(f.writer->streams[0]->closed, 1);
  ASSERT_EQ(f.Made()->resources.size(), 2u);
  EXPECT_EQ(f.Made()->resources[0].Get(), f.source->resources[0].Get()) << "shared, not copied";
  EXPECT_EQ(f.Made()->resources[1].Get(), f.source->resources[1].Get());
}

// A name without a leading slash is put after the source's folder: /Documents/1/Pages/1.fpage and
// ZVTst_FP_1.xml give /Documents/1/Pages/ZVTst_FP_1.xml. A name that starts with a slash is used
// unchanged.
TEST(PartFactory, ACopyGivenARelativeNameIsMadeBesideItsSource) {
  // The copied markup refers to its resources relative to its own folder.
  Factory f;
  ComRef<IFixedPage> a, b, c, d;
  ASSERT_EQ(f.factory.CopyPageStream(f.source.Get(), u"ZVTst_FP_1.xml", a.Out()), S_OK);
  ASSERT_EQ(f.factory.CopyFixedPage(f.source.Get(), u"ZVTst_FP_2.xml", b.Out()), S_OK);
  ASSERT_EQ(f.factory.CopyPageStream(f.source.Get(), u"/Other/ZVTst_FP_3.xml", c.Out()), S_OK);
  // With no source path there is no folder to take over, and the name lands at the root.
  f.source->uri = u"";
  ASSERT_EQ(f.factory.CopyFixedPage(f.source.Get(), u"ZVTst_FP_4.xml", d.Out()), S_OK);
  EXPECT_EQ(f.writer->names, (std::vector<std::u16string>{u"/Documents/1/Pages/ZVTst_FP_1.xml", u"/Documents/1/Pages/ZVTst_FP_2.xml",
                                                           u"/Other/ZVTst_FP_3.xml", u"/ZVTst_FP_4.xml"}));
}

TEST(PageResources, TheFirstFailureEndsTheWalk) {
  ComRef<Page> source(new Page(), false), target(new Page(), false);
  source->resources = {ComRef<IUnknown>(static_cast<IPartFont*>(new Resource(u"/a.ttf")), false)};
  EXPECT_EQ(CopyPageResources(nullptr, target.Get()), E_POINTER);
  EXPECT_EQ(CopyPageResources(source.Get(), nullptr), E_POINTER);
  // The target's own error code has to reach the caller. The retry further down then ends with one
  // resource, not two.
  target->setPartResult = E_ACCESSDENIED;
  EXPECT_EQ(CopyPageResources(source.Get(), target.Get()), E_ACCESSDENIED);
  target->setPartResult = S_OK;
  EXPECT_EQ(CopyPageResources(source.Get(), target.Get()), S_OK);
  EXPECT_EQ(target->resources.size(), 1u);
}

// --- font parts written once per job ------------------------------------------------------------

struct Font final : IFontPartSource {
  std::u16string key, name;
  int written = 0;
  HRESULT WriteFontPart(IPartFont*, IPrintWriteStream* s) override {
    ++written;
    ULONG n;
    return s->WriteBytes("font", 4, &n);
  }
  HRESULT GetFontKey(BSTR* k) override { return (*k = SysAllocString(key.c_str())) ? S_OK : E_OUTOFMEMORY; }
  HRESULT GetPartName(BSTR* n) override { return (*n = SysAllocString(name.c_str())) ? S_OK : E_OUTOFMEMORY; }
};

// The first call writes the font; the two that follow find its key in the cache and attach the
// existing part.
TEST(FontPartCache, OneFontUsedOnThreePagesIsWrittenOnceAndAttachedToAll) {
  ComRef<Writer> writer(new Writer(), false);
  CFontPartCache cache;
  Font font;
  font.key = u"Arial|Regular";
  font.name = u"/Resources/Fonts/ZVTab_GP_1.ttf";
  std::vector<ComRef<Page>> pages;
  for (int i = 0; i < 3; ++i) {
    pages.emplace_back(new Page(), false);
    ASSERT_EQ(cache.AddFontPart(writer.Get(), pages.back().Get(), &font), S_OK);
  }
  EXPECT_EQ(font.written, 1);
  ASSERT_EQ(writer->fonts.size(), 1u);
  for (auto& p : pages) {
    ASSERT_EQ(p->resources.size(), 1u);
    // Equal addresses mean that the pages share the one part.
    EXPECT_EQ(p->resources[0].Get(), static_cast<IUnknown*>(static_cast<IPartFont*>(writer->fonts[0].Get())));
  }
  Bstr name, none;
  Bstr key(u"Arial|Regular");
  ASSERT_EQ(cache.GetPartName(key.Get(), name.Out()), S_OK);
  EXPECT_EQ(std::u16string(name.Get()), font.name);
  Bstr other(u"Other");
  EXPECT_EQ(cache.GetPartName(other.Get(), none.Out()), E_FAIL);
  EXPECT_EQ(none.Get(), nullptr);
  // The key is cached by now, yet a missing page is still refused.
  EXPECT_EQ(cache.AddFontPart(writer.Get(), nullptr, &font), E_POINTER);
}

}  // namespace
