// The ticket chain over the levels of a job, and its stream adapter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comref.h"
#include "comunknown.h"
#include "msxml6.h"
#include "objbase.h"
#include "printreadistream.h"
#include "printticketaccessor.h"
#include "printticketchain.h"
#include "wstr.h"

namespace {

struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

// A part's read stream over bytes that counts its seeks.
struct Stream final : ComObject<IPrintReadStream, IID_IPrintReadStream> {
  explicit Stream(std::string bytes) : data(std::move(bytes)) {}
  std::string data;
  size_t pos = 0;
  int seeks = 0;
  STDMETHODIMP Seek(LONGLONG offset, DWORD origin, ULONGLONG* position) override {
    ++seeks;
    LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? LONGLONG(pos) : LONGLONG(data.size());
    pos = size_t(base + offset);
    if (position) *position = pos;
    return S_OK;
  }
  STDMETHODIMP ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* eof) override {
    size_t n = std::min<size_t>(count, pos < data.size() ? data.size() - pos : 0);
    std::memcpy(buffer, data.data() + pos, n);
    pos += n;
    *read = ULONG(n);
    *eof = pos >= data.size();
    return S_OK;
  }
};

ComRef<IPrintReadStream> StreamOf(const std::string& text) { return ComRef<IPrintReadStream>(new Stream(text), false); }

const std::string kOpen =
    "<?xml version=\"1.0\"?>\n<psf:PrintTicket "
    "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:ns0000=\"urn:qxv:printschema:device:1\" xmlns:zv=\"urn:qxv:printschema:keywords:1\" version=\"1\">\n";
const std::string kClose = "</psf:PrintTicket>\n";

std::string Feature(const std::string& name, const std::string& option) {
  return "  <psf:Feature name=\"" + name + "\"><psf:Option name=\"" + option + "\"/></psf:Feature>\n";
}

const std::string kBase = kOpen + Feature("psk:PageMediaSize", "psk:ISOA4") + Feature("psk:JobCollateAllDocuments", "psk:Collated") +
                          Feature("psk:DocumentDuplex", "psk:OneSided") + kClose;

std::string OptionOf(IXMLDOMDocument2* doc, const char16_t* feature) {
  CPrintTicketReader r(doc);
  Bstr name;
  if (r.GetOptionName(kNsKeywords, feature, name.Out()) != S_OK) return "-";
  return Utf16ToUtf8(name.Get());
}

std::string Xml(IXMLDOMNode* node) {
  Bstr xml;
  node->get_xml(xml.Out());
  return xml.Get() ? Utf16ToUtf8(xml.Get()) : std::string();
}

struct Levels {
  std::string job, document, page;
};

Levels Effective(CPrintTicketChain& chain, const char16_t* feature) {
  Levels l;
  IXMLDOMDocument2* d = nullptr;
  EXPECT_EQ(chain.GetEffectiveTicket(2, &d), S_OK);
  l.job = OptionOf(d, feature);
  EXPECT_EQ(chain.GetEffectiveTicket(1, &d), S_OK);
  l.document = OptionOf(d, feature);
  EXPECT_EQ(chain.GetEffectiveTicket(0, &d), S_OK);
  l.page = OptionOf(d, feature);
  return l;
}

TEST(TicketChain, WithoutTicketsEveryLevelIsTheBase) {
  Com com;
  CPrintTicketChain chain;
  auto base = StreamOf(kBase);
  EXPECT_EQ(chain.Initialize(nullptr, u"P"), E_POINTER);
  EXPECT_EQ(chain.Initialize(base.Get(), u""), E_INVALIDARG);
  ASSERT_EQ(chain.Initialize(base.Get(), u"P"), S_OK);
  // Before any level was set, the page level is a copy of the base.
  IXMLDOMDocument2* page = nullptr;
  ASSERT_EQ(chain.GetEffectiveTicket(0, &page), S_OK);
  EXPECT_EQ(Xml(page), Xml(chain.ReceivedTicket(3)));
  EXPECT_EQ(chain.GetEffectiveTicket(3, &page), E_FAIL);
  ASSERT_EQ(chain.SetReceivedTicket(2, nullptr), S_OK);
  ASSERT_EQ(chain.SetReceivedTicket(1, nullptr), S_OK);
  for (int p = 0; p < 2; ++p) ASSERT_EQ(chain.SetReceivedTicket(0, nullptr), S_OK);
  for (int level = 0; level < 3; ++level) {
    IXMLDOMDocument2* d = nullptr;
    ASSERT_EQ(chain.GetEffectiveTicket(level, &d), S_OK);
    EXPECT_EQ(Xml(d), Xml(chain.ReceivedTicket(3))) << level;
  }
}

TEST(TicketChain, EachLevelMergesOntoTheOneAboveInItsScope) {
  Com com;
  CPrintTicketChain chain;
  auto base = StreamOf(kBase);
  ASSERT_EQ(chain.Initialize(base.Get(), u"P"), S_OK);
  auto job = StreamOf(kOpen + Feature("psk:JobCollateAllDocuments", "psk:Uncollated") + kClose);
  ASSERT_EQ(chain.SetReceivedTicket(2, job.Get()), S_OK);
  // A document ticket that also names a Job setting: it does not reach the document level.
  auto doc = StreamOf(kOpen + Feature("psk:DocumentDuplex", "psk:TwoSidedLongEdge") +
                      Feature("psk:JobCollateAllDocuments", "psk:Collated") + kClose);
  ASSERT_EQ(chain.SetReceivedTicket(1, doc.Get()), S_OK);
  IXMLDOMDocument2* d = nullptr;
  ASSERT_EQ(chain.GetEffectiveTicket(1, &d), S_OK);
  EXPECT_EQ(OptionOf(d, u"DocumentDuplex"), "TwoSidedLongEdge");
  EXPECT_EQ(OptionOf(d, u"JobCollateAllDocuments"), "-");
  ASSERT_EQ(chain.GetEffectiveTicket(2, &d), S_OK);
  EXPECT_EQ(OptionOf(d, u"JobCollateAllDocuments"), "Uncollated");

  auto page1 = StreamOf(kOpen + Feature("psk:PageMediaSize", "psk:ISOA3") + kClose);
  ASSERT_EQ(chain.SetReceivedTicket(0, page1.Get()), S_OK);
  Levels l = Effective(chain, u"PageMediaSize");
  EXPECT_EQ(l.job, "ISOA4");
  EXPECT_EQ(l.document, "ISOA4");
  EXPECT_EQ(l.page, "ISOA3");
  ASSERT_EQ(chain.GetEffectiveTicket(0, &d), S_OK);
  EXPECT_EQ(OptionOf(d, u"DocumentDuplex"), "-");  // the page level holds page settings only
  // The next page without a ticket is the document level again.
  ASSERT_EQ(chain.SetReceivedTicket(0, nullptr), S_OK);
  EXPECT_EQ(Effective(chain, u"PageMediaSize").page, "ISOA4");
}

// A received ticket is parsed once and merged as parsed: only the base is kept whole (every
// filter of a chain holds its own chain, so a ticket kept per level costs once per filter).
TEST(TicketChain, ReceivedTicketsAreMergedAsParsedAndNotKeptWhole) {
  Com com;
  CPrintTicketChain chain;
  auto base = StreamOf(kBase);
  ASSERT_EQ(chain.Initialize(base.Get(), u"P"), S_OK);
  std::string text = kOpen + "  <psf:Feature name=\"psk:PageMediaSize\">\n    <psf:Option name=\"psk:ISOA5\"/>\n  </psf:Feature>\n" + kClose;
  auto page = StreamOf(text);
  ASSERT_EQ(chain.SetReceivedTicket(0, page.Get()), S_OK);
  EXPECT_EQ(chain.ReceivedTicket(0), nullptr);
  EXPECT_NE(chain.ReceivedTicket(3), nullptr);
  auto bad = StreamOf("<psf:PrintTicket");
  EXPECT_EQ(chain.SetReceivedTicket(0, bad.Get()), E_FAIL);
  EXPECT_EQ(Effective(chain, u"PageMediaSize").page, "ISOA5");  // the effective ticket stays
}

TEST(TicketChain, TheHighestFoundMarkOnlyGrows) {
  Com com;
  CPrintTicketChain chain;
  auto base = StreamOf(kBase);
  ASSERT_EQ(chain.Initialize(base.Get(), u"P"), S_OK);
  BOOL found = TRUE;
  EXPECT_EQ(chain.FindFeatureInReceivedTicket(u"JobZVdmSeparatePage", 2, &found), S_OK);
  EXPECT_FALSE(found);  // no ticket received yet
  auto job = StreamOf(kOpen + Feature("ns0000:JobZVdmSeparatePage", "ns0000:ON") + kClose);
  ASSERT_EQ(chain.SetReceivedTicket(2, job.Get()), S_OK);
  found = FALSE;
  EXPECT_EQ(chain.FindFeatureInReceivedTicket(u"JobZVdmSeparatePage", 2, &found), S_OK);
  EXPECT_TRUE(found);
  auto page = StreamOf(kOpen + Feature("psk:PageMediaSize", "psk:ISOA3") + kClose);
  ASSERT_EQ(chain.SetReceivedTicket(0, page.Get()), S_OK);
  found = FALSE;
  EXPECT_EQ(chain.FindFeatureInReceivedTicket(u"JobZVdmSeparatePage", 0, &found), S_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(chain.FindFeatureInReceivedTicket(u"JobZVdmSeparatePage", 3, &found), E_INVALIDARG);
  EXPECT_EQ(chain.FindFeatureInReceivedTicket(u"", 7, &found), S_OK);
}

// The generation tells a filter when what it read from a level's ticket may be kept: it stays
// while parts without tickets inherit, and changes with every ticket that changes the level,
// also when the level is copied from above only after the level above changed.
TEST(TicketChain, GenerationChangesExactlyWithTheEffectiveTicket) {
  Com com;
  CPrintTicketChain chain;
  auto base = StreamOf(kBase);
  ASSERT_EQ(chain.Initialize(base.Get(), u"P"), S_OK);
  EXPECT_EQ(chain.Generation(3), 0u);
  EXPECT_EQ(chain.Generation(-1), 0u);
  ASSERT_EQ(chain.SetReceivedTicket(2, nullptr), S_OK);
  ASSERT_EQ(chain.SetReceivedTicket(1, nullptr), S_OK);
  ASSERT_EQ(chain.SetReceivedTicket(0, nullptr), S_OK);
  const ULONG inherited = chain.Generation(0);
  EXPECT_NE(inherited, 0u);
  EXPECT_EQ(inherited, chain.Generation(1));
  IXMLDOMDocument2* d = nullptr;
  ASSERT_EQ(chain.GetEffectiveTicket(0, &d), S_OK);
  ASSERT_EQ(chain.SetReceivedTicket(0, nullptr), S_OK);
  EXPECT_EQ(chain.Generation(0), inherited) << "a second page without a ticket reads as the first";

  auto page = StreamOf(kOpen + Feature("psk:PageMediaSize", "psk:ISOA3") + kClose);
  ASSERT_EQ(chain.SetReceivedTicket(0, page.Get()), S_OK);
  const ULONG own = chain.Generation(0);
  EXPECT_NE(own, inherited);
  EXPECT_EQ(chain.Generation(1), inherited);
  ASSERT_EQ(chain.SetReceivedTicket(0, nullptr), S_OK);
  EXPECT_EQ(chain.Generation(0), inherited);
  EXPECT_EQ(Effective(chain, u"PageMediaSize").page, "ISOA4");

  // The page level was dropped before the document's ticket came: the page copied afterwards
  // holds the new document settings, and its number says so.
  ASSERT_EQ(chain.SetReceivedTicket(0, nullptr), S_OK);
  auto doc = StreamOf(kOpen + Feature("psk:PageMediaSize", "psk:ISOA5") + kClose);
  ASSERT_EQ(chain.SetReceivedTicket(1, doc.Get()), S_OK);
  const ULONG fromDocument = chain.Generation(0);
  EXPECT_NE(fromDocument, inherited);
  EXPECT_NE(fromDocument, own);
  EXPECT_EQ(Effective(chain, u"PageMediaSize").page, "ISOA5");
  EXPECT_EQ(chain.Generation(0), fromDocument) << "copying the level does not change its number";

  // A ticket that does not parse changes nothing.
  auto bad = StreamOf("<psf:PrintTicket");
  EXPECT_EQ(chain.SetReceivedTicket(0, bad.Get()), E_FAIL);
  EXPECT_EQ(chain.Generation(0), fromDocument);
  // A new base is a new job: nothing read before holds.
  ASSERT_EQ(chain.Initialize(base.Get(), u"P"), S_OK);
  for (int level = 0; level < 3; ++level) EXPECT_NE(chain.Generation(level), fromDocument) << level;
}

// Pages that carry the same ticket merge it once: the next one gets a copy of the result, under
// the same generation, as long as the settings above stay; a filter that changed the ticket it
// was lent does not change what the next page gets.
TEST(TicketChain, TheSameTicketOntoTheSameSettingsMergesOnce) {
  Com com;
  CPrintTicketChain chain;
  auto base = StreamOf(kBase);
  ASSERT_EQ(chain.Initialize(base.Get(), u"P"), S_OK);
  ASSERT_EQ(chain.SetReceivedTicket(2, nullptr), S_OK);
  ASSERT_EQ(chain.SetReceivedTicket(1, nullptr), S_OK);
  const std::string landscape = kOpen + Feature("psk:PageOrientation", "psk:Landscape") + kClose;
  auto first = StreamOf(landscape);
  ASSERT_EQ(chain.SetReceivedTicket(0, first.Get()), S_OK);
  const ULONG merged = chain.Generation(0);
  IXMLDOMDocument2* d = nullptr;
  ASSERT_EQ(chain.GetEffectiveTicket(0, &d), S_OK);
  EXPECT_EQ(OptionOf(d, u"PageOrientation"), "Landscape");
  // The filter changes the ticket it was lent.
  {
    CPrintTicketReader r(d);
    ComRef<IXMLDOMNodeList> features;
    ASSERT_EQ(r.SelectNodes(u"Feature", features.Out()), S_OK);
    ComRef<IXMLDOMNode> feature, parent, removed;
    while (features->nextNode(feature.Out()) == S_OK && feature) {
      feature->get_parentNode(parent.Out());
      parent->removeChild(feature.Get(), removed.Out());
      feature.Reset();
    }
  }
  ASSERT_EQ(OptionOf(d, u"PageMediaSize"), "-");
  ASSERT_EQ(chain.SetReceivedTicket(0, nullptr), S_OK);
  auto again = StreamOf(landscape);
  ASSERT_EQ(chain.SetReceivedTicket(0, again.Get()), S_OK);
  EXPECT_EQ(chain.Generation(0), merged) << "the same ticket onto the same settings reads the same";
  Levels l = Effective(chain, u"PageOrientation");
  EXPECT_EQ(l.page, "Landscape");
  EXPECT_EQ(Effective(chain, u"PageMediaSize").page, "ISOA4") << "the copy is of the merge, not of the changed ticket";

  // The settings above changed: the same ticket is merged onto the new ones.
  auto doc = StreamOf(kOpen + Feature("psk:PageMediaSize", "psk:ISOA5") + kClose);
  ASSERT_EQ(chain.SetReceivedTicket(1, doc.Get()), S_OK);
  auto third = StreamOf(landscape);
  ASSERT_EQ(chain.SetReceivedTicket(0, third.Get()), S_OK);
  EXPECT_NE(chain.Generation(0), merged);
  EXPECT_EQ(Effective(chain, u"PageMediaSize").page, "ISOA5");
  EXPECT_EQ(Effective(chain, u"PageOrientation").page, "Landscape");
  // Another ticket is merged for itself.
  auto portrait = StreamOf(kOpen + Feature("psk:PageOrientation", "psk:Portrait") + kClose);
  ASSERT_EQ(chain.SetReceivedTicket(0, portrait.Get()), S_OK);
  EXPECT_EQ(Effective(chain, u"PageOrientation").page, "Portrait");
}

TEST(TicketChain, StreamAdapterStat) {
  Com com;
  Stream* raw = new Stream("0123456789");
  ComRef<IPrintReadStream> part(raw, false);
  ComRef<IStream> stream(new CPrintReadIStream(part.Get()), false);
  char buffer[4];
  ULONG read = 0;
  ASSERT_EQ(stream->Read(buffer, 3, &read), S_OK);
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(stream->Read(nullptr, 3, &read), E_POINTER);
  STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 10u);
  EXPECT_EQ(Utf16ToUtf8(stat.pwcsName), "PrintReadStream");
  EXPECT_EQ(stat.type, DWORD(STGTY_STREAM));
  EXPECT_EQ(stat.grfMode, DWORD(STGM_SHARE_DENY_WRITE));
  EXPECT_EQ(stat.grfLocksSupported, 1u);  // write locks
  CoTaskMemFree(stat.pwcsName);
  EXPECT_EQ(raw->pos, 3u);  // the position is back where it was
  int seeks = raw->seeks;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.pwcsName, nullptr);
  EXPECT_EQ(stat.cbSize.QuadPart, 10u);
  EXPECT_EQ(raw->seeks, seeks);  // the size is known: no seek
  ULONG written = 0;
  EXPECT_EQ(stream->Write("x", 1, &written), E_NOTIMPL);
  IStream* clone = nullptr;
  EXPECT_EQ(stream->Clone(&clone), E_NOTIMPL);
}

}  // namespace
