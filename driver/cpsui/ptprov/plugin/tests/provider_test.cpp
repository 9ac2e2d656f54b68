// The PrintTicket provider through the driver core over the shipped model: DEVMODE to ticket and
// back with byte-equal private blocks, capabilities naming every keyword of the groups, the
// provider's argument rules and hostile ticket values.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "comref.h"
#include "fixture.h"
#include "privatedevmode.h"
#include "wstr.h"

namespace {

std::string Xml(IXMLDOMDocument2* doc) {
  std::vector<char> xml;
  EXPECT_EQ(QxvDriverCore::SaveDocument(doc, &xml), S_OK);
  return std::string(xml.begin(), xml.end());
}

// The private keywords a document names (ns0000:/zvdm: prefixed name attributes), once each.
std::set<std::string> PrivateNames(const std::string& xml) {
  std::set<std::string> names;
  for (size_t at = 0; (at = xml.find("name=\"", at)) != std::string::npos;) {
    at += 6;
    size_t end = xml.find('"', at);
    std::string name = xml.substr(at, end - at);
    size_t colon = name.find(':');
    if (colon != std::string::npos && name.compare(colon + 1, 3, "Job") == 0) names.insert(name.substr(colon + 1));
    if (colon != std::string::npos && name.compare(colon + 1, 4, "Page") == 0) names.insert(name.substr(colon + 1));
  }
  return names;
}

class ProviderTest : public PluginTest {
 protected:
  // DEVMODE -> ticket -> a fresh default DEVMODE; the block that comes back.
  std::vector<BYTE> RoundTrip(std::vector<BYTE>& source, std::string* xml = nullptr) {
    ComRef<IXMLDOMDocument2> ticket;
    EXPECT_EQ(core->DevModeToTicket(source, ticket.Out()), S_OK);
    if (xml) *xml = Xml(ticket.Get());
    std::vector<BYTE> back = Default();
    EXPECT_EQ(core->TicketToDevMode(ticket.Get(), &back), S_OK);
    return back;
  }
  static void ExpectSameBlocks(std::vector<BYTE>& a, std::vector<BYTE>& b) {
    const BYTE* x = reinterpret_cast<const BYTE*>(Block(a));
    const BYTE* y = reinterpret_cast<const BYTE*>(Block(b));
    int shown = 0;
    for (size_t i = 0; i < kDocDModeSize && shown < 12; ++i) {
      if (x[i] != y[i]) {
        ADD_FAILURE() << "block byte " << i << ": " << int(x[i]) << " != " << int(y[i]);
        ++shown;
      }
    }
  }
};

TEST_F(ProviderTest, DefaultRoundTripGivesTheSameBlock) {
  std::vector<BYTE> dm = Default();
  WORD watermark;
  std::memcpy(&watermark, reinterpret_cast<BYTE*>(Block(dm)) + 3764, 2);
  // The model's default watermark is the first of its list; the no-watermark entry before it in
  // the data file is no entry of the list.
  ASSERT_EQ(watermark, 0) << "the default selects the first watermark";
  std::vector<BYTE> unchanged = dm;
  std::string xml;
  std::vector<BYTE> back = RoundTrip(dm, &xml);
  EXPECT_TRUE(VerifyDModeChecksum(Block(back)));
  ExpectSameBlocks(unchanged, dm);
  ExpectSameBlocks(dm, back);
  // The printer stores no watermark, so a selected one beyond its list is put back to the first.
  watermark = 1;
  std::memcpy(reinterpret_cast<BYTE*>(Block(dm)) + 3764, &watermark, 2);
  UpdateDModeChecksum(Block(dm));
  back = RoundTrip(dm);
  std::memcpy(&watermark, reinterpret_cast<BYTE*>(Block(dm)) + 3764, 2);
  EXPECT_EQ(watermark, 0);
  EXPECT_TRUE(VerifyDModeChecksum(Block(dm))) << "the corrected block keeps a right checksum";
  ExpectSameBlocks(dm, back);
  EXPECT_NE(xml.find("JobZVdm"), std::string::npos) << xml.substr(0, 2000);
  EXPECT_NE(xml.find("PageZVdmPaperSize"), std::string::npos);
  EXPECT_NE(xml.find("ZVdmPrinterName"), std::string::npos);
}

// Orientation, copies, duplex and collation changed through the public fields, then round-tripped.
TEST_F(ProviderTest, PublicChangesComeBackByteEqual) {
  std::vector<BYTE> dm = Default();
  ComRef<IXMLDOMDocument2> ticket;
  ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
  std::string xml = Xml(ticket.Get());
  // Change the orientation, copies, collation and duplex in the block by the public fields,
  // which the merge carries into it.
  std::vector<BYTE> changed, in = dm;
  DEVMODEW* pub = Public(in);
  pub->dmFields = DM_ORIENTATION | DM_COPIES | DM_DUPLEX | DM_COLLATE;
  pub->dmOrientation = DMORIENT_LANDSCAPE;
  pub->dmCopies = 12;
  pub->dmDuplex = DMDUP_VERTICAL;
  pub->dmCollate = 1;
  ASSERT_EQ(core->MergeDevMode(dm, in.data(), in.size(), &changed), S_OK);
  DocDMode* block = Block(changed);
  ASSERT_EQ(block->nCopies, 12);
  ASSERT_EQ(block->nOrientation, 2);
  std::vector<BYTE> back = RoundTrip(changed);
  ExpectSameBlocks(changed, back);
  EXPECT_EQ(Block(back)->nCopies, 12);
}

TEST_F(ProviderTest, CapabilitiesNameEveryKeywordOfTheTicket) {
  std::vector<BYTE> dm = Default();
  ComRef<IXMLDOMDocument2> ticket, caps;
  ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
  ASSERT_EQ(core->Capabilities(ticket.Get(), caps.Out()), S_OK);
  std::set<std::string> inTicket = PrivateNames(Xml(ticket.Get()));
  std::string capsXml = Xml(caps.Get());
  std::set<std::string> inCaps = PrivateNames(capsXml);
  ASSERT_GT(inTicket.size(), 50u);
  std::string missing;
  for (const std::string& k : inTicket) {
    if (k.find("ForFilter") != std::string::npos || k.rfind("ZVdm", 0) == 0) continue;
    if (!inCaps.count(k)) missing += k + " ";
  }
  // Keywords whose options come only from the printer's stores, which are empty here.
  EXPECT_EQ(missing, "PageZVdmWatermarkList ");
  EXPECT_NE(capsXml.find("psf:ParameterDef"), std::string::npos);
  EXPECT_NE(capsXml.find("PageZVdmPaperSize"), std::string::npos);
  // A second capabilities document of the same provider gets the whole description again.
  ComRef<IXMLDOMDocument2> second;
  ASSERT_EQ(core->Capabilities(ticket.Get(), second.Out()), S_OK);
  EXPECT_EQ(PrivateNames(Xml(second.Get())), inCaps);
}

// The watermark's frame is carried by two keywords, the box (none, circle, square) and the box
// kind (circle, square): a watermark without a box keeps it through a round trip, while a value
// neither offers goes back to the default.
TEST_F(ProviderTest, AWatermarkWithoutABoxKeepsIt) {
  std::vector<BYTE> defaults = Default();
  const uint16_t defaultFrame = Block(defaults)->WmkInfo_wFrame;
  const struct {
    uint16_t frame;
    uint16_t back;
    const char* option;
  } cases[] = {{1, 1, "OFF"}, {3, 3, "ON"}, {7, defaultFrame, nullptr}};
  for (const auto& c : cases) {
    std::vector<BYTE> dm = Default();
    Block(dm)->bWmk = 1;
    Block(dm)->WmkInfo_wFrame = c.frame;
    UpdateDModeChecksum(Block(dm));
    std::string xml;
    std::vector<BYTE> back = RoundTrip(dm, &xml);
    EXPECT_EQ(Block(back)->WmkInfo_wFrame, c.back) << c.frame;
    if (c.option) {
      EXPECT_NE(xml.find(std::string("PageZVdmWatermarkTextFontBox\"><psf:Option name=\"ns0000:") + c.option + "\""),
                std::string::npos)
          << c.frame;
    }
  }
}

// Host colour management as the DEVMODE asks for it (colour matching ICM, method host, the
// intent) reaches the ticket as the colour filter reads it and comes back; the capabilities offer
// the three features with every option; another DEVMODE's ticket names its own matching.
TEST_F(ProviderTest, HostColourManagementTravelsThroughTheTicket) {
  std::vector<BYTE> dm = Default();
  DocDMode* block = Block(dm);
  ASSERT_EQ(block->nColorMatch, 0);
  block->nColorMatch = 7;
  block->ColorICM_nMethod = 2;
  block->ColorICM_nIntent = 3;
  UpdateDModeChecksum(block);
  std::string xml;
  std::vector<BYTE> back = RoundTrip(dm, &xml);
  for (const char* want : {"JobZVdmPrintQualityColormatchingType\"><psf:Option name=\"ns0000:ICM\"",
                           "JobZVdmPrintQualityICMMethod\"><psf:Option name=\"ns0000:Host\"",
                           "JobZVdmPrintQualityICMTarget\"><psf:Option name=\"ns0000:Proof\""})
    EXPECT_NE(xml.find(want), std::string::npos) << want;
  EXPECT_EQ(Block(back)->nColorMatch, 7);
  EXPECT_EQ(Block(back)->ColorICM_nMethod, 2);
  EXPECT_EQ(Block(back)->ColorICM_nIntent, 3);
  ExpectSameBlocks(dm, back);

  ComRef<IXMLDOMDocument2> ticket, caps;
  ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
  ASSERT_EQ(core->Capabilities(ticket.Get(), caps.Out()), S_OK);
  const std::string capsXml = Xml(caps.Get());
  for (const char* option : {"ns0000:ICM\"", "ns0000:Auto\"", "ns0000:Host\"", "ns0000:Printer\"",
                             "ns0000:PrinterCalib\"", "ns0000:Pictures\"", "ns0000:Graphics\"", "ns0000:Proof\"",
                             "ns0000:Match\""})
    EXPECT_NE(capsXml.find(std::string("<psf:Option name=\"") + option), std::string::npos) << option;
  for (const char* feature :
       {"JobZVdmPrintQualityColormatchingType", "JobZVdmPrintQualityICMMethod", "JobZVdmPrintQualityICMTarget"})
    EXPECT_NE(capsXml.find(std::string("Feature name=\"ns0000:") + feature + "\""), std::string::npos) << feature;

  std::vector<BYTE> plain = Default();
  std::string plainXml;
  RoundTrip(plain, &plainXml);
  EXPECT_NE(plainXml.find("JobZVdmPrintQualityColormatchingType\"><psf:Option name=\"ns0000:Auto\""),
            std::string::npos);
}

// The shipped model has eight trays besides the automatic one (trays 1 to 4, the large-capacity
// tray, the bypass tray and two inserter trays): the ticket and the capabilities carry the tray
// keywords of those eight, and none of the table's two further trays.
TEST_F(ProviderTest, TrayKeywordsFollowTheModelsTrays) {
  std::vector<BYTE> dm = Default();
  ComRef<IXMLDOMDocument2> ticket, caps;
  ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
  ASSERT_EQ(core->Capabilities(ticket.Get(), caps.Out()), S_OK);
  for (const std::set<std::string>& names : {PrivateNames(Xml(ticket.Get())), PrivateNames(Xml(caps.Get()))}) {
    for (int tray = 0; tray < 10; ++tray) {
      char keyword[48];
      std::snprintf(keyword, sizeof keyword, "JobZVdmTray%04d_MediaType", tray);
      EXPECT_EQ(names.count(keyword), tray < 8 ? 1u : 0u) << keyword;
    }
  }
}

// The host asks for the converter object only when it is first needed; it is the plug-in's, and
// the same object at every later call.
TEST_F(ProviderTest, TheConverterIsTheSameObjectAtEveryAsk) {
  IPrintOemUIMXDC* converter = core->Converter();
  ASSERT_TRUE(converter);
  EXPECT_EQ(core->Converter(), converter);
  IUnknown* asked = nullptr;
  ASSERT_EQ(converter->QueryInterface(IID_IPrintOemUIMXDC, reinterpret_cast<void**>(&asked)), S_OK);
  EXPECT_EQ(static_cast<void*>(asked), static_cast<void*>(converter));
  asked->Release();
}

TEST_F(ProviderTest, ArgumentRulesOfTheProvider) {
  IPrintOemPrintTicketProvider* p = core->Provider();
  ASSERT_TRUE(p);
  INT* versions = nullptr;
  INT count = 0;
  EXPECT_EQ(p->GetSupportedVersions(nullptr, &versions, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(versions[0], 1);
  CoTaskMemFree(versions);
  OEMPTOPTS options = 0;
  BSTR* namespaces = reinterpret_cast<BSTR*>(1);
  count = 7;
  EXPECT_EQ(p->BindPrinter(core->Printer(), 2, &options, &count, &namespaces), E_VERSION_NOT_SUPPORTED);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(namespaces, nullptr);
  count = 7;
  EXPECT_EQ(p->BindPrinter(nullptr, 1, &options, &count, &namespaces), E_HANDLE);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(p->ValidatePrintTicket(nullptr), E_POINTER);
  EXPECT_EQ(p->CompletePrintCapabilities(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(p->ExpandIntentOptions(nullptr), S_OK);
  BSTR ns = nullptr;
  ASSERT_EQ(p->QueryDeviceDefaultNamespace(&ns), S_OK);
  EXPECT_EQ(std::u16string(ns), std::u16string(u"urn:qxv:printschema:device:1"));
  SysFreeString(ns);
  // A helper that is not the core's is accepted and not used.
  IXMLDOMDocument2* doc = nullptr;
  ASSERT_EQ(QxvDriverCore::NewDocument(&doc), S_OK);
  EXPECT_EQ(p->PublishPrintTicketHelper(doc), S_OK);

  // Refused DEVMODEs and blocks leave the ticket as it was.
  std::vector<BYTE> dm = Default();
  ComRef<IXMLDOMDocument2> ticket;
  ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
  std::string before = Xml(ticket.Get());
  DEVMODEW* pub = Public(dm);
  DocDMode* block = Block(dm);
  EXPECT_EQ(p->ConvertDevModeToPrintTicket(219, pub, 11312, block, ticket.Get()), S_OK);
  EXPECT_EQ(p->ConvertDevModeToPrintTicket((ULONG)dm.size(), pub, 11312, nullptr, ticket.Get()), S_OK);
  EXPECT_EQ(p->ConvertDevModeToPrintTicket((ULONG)dm.size(), pub, 100, block, ticket.Get()), S_OK);
  block->nCopies = 5;  // checksum now stale
  EXPECT_EQ(p->ConvertDevModeToPrintTicket((ULONG)dm.size(), pub, 11312, block, ticket.Get()), S_OK);
  EXPECT_EQ(Xml(ticket.Get()), before);
  EXPECT_EQ(p->ValidatePrintTicket(ticket.Get()), S_PT_NO_CONFLICT);
  doc->Release();
}

// Private values in a ticket that no user interface would write: a clear refusal or a clamp,
// an intact block, never a crash.
TEST_F(ProviderTest, HostileTicketValuesAreRefusedOrCut) {
  std::vector<BYTE> dm = Default();
  ComRef<IXMLDOMDocument2> ticket;
  ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
  std::string xml = Xml(ticket.Get());
  // Collation is switched on as well: a refused value must not keep the keywords after it from
  // being read.
  const std::string off = "JobZVdmCollate\"><psf:Option name=\"ns0000:OFF\"";
  ASSERT_NE(xml.find(off), std::string::npos);
  xml.replace(xml.find(off), off.size(), "JobZVdmCollate\"><psf:Option name=\"ns0000:ON\"");
  // Every integer ParameterInit value becomes a huge number, every string one a quoted text,
  // and one string a text of 10 MB.
  auto replaceValues = [](std::string x, const std::string& type, const std::string& with, bool onlyFirst = false) {
    std::string open = "<psf:Value xsi:type=\"xsd:" + type + "\">";
    for (size_t at = 0; (at = x.find(open, at)) != std::string::npos;) {
      size_t start = at + open.size(), end = x.find("</psf:Value>", start);
      x.replace(start, end - start, with);
      at = start + with.size();
      if (onlyFirst) break;
    }
    return x;
  };
  struct Case {
    const char* what;
    std::string xml;
  } cases[] = {
      {"huge integers", replaceValues(xml, "integer", "99999999999999999999")},
      {"negative integers", replaceValues(xml, "integer", "-2147483648")},
      {"quoted texts", replaceValues(xml, "string", "a &quot;quoted&quot; &lt;text&gt; ' \\")},
      {"10 MB text", replaceValues(xml, "string", std::string(10 * 1024 * 1024, 'x'), true)},
  };
  // Every string a text of 10 MB is a ticket above the size bound: refused before parsing.
  {
    std::string huge = replaceValues(xml, "string", std::string(10 * 1024 * 1024, 'x'));
    ASSERT_GT(huge.size(), kMaxTicketSize);
    ComRef<IXMLDOMDocument2> refused;
    EXPECT_EQ(QxvDriverCore::LoadDocument(std::vector<char>(huge.begin(), huge.end()), refused.Out()), E_PRINTTICKET_FORMAT);
    EXPECT_FALSE(refused);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComRef<IXMLDOMDocument2> hostile;
    std::vector<char> bytes(c.xml.begin(), c.xml.end());
    ASSERT_EQ(QxvDriverCore::LoadDocument(bytes, hostile.Out()), S_OK);
    std::vector<BYTE> back = Default();
    EXPECT_EQ(core->TicketToDevMode(hostile.Get(), &back), S_OK);
    EXPECT_TRUE(VerifyDModeChecksum(Block(back)));
    EXPECT_EQ(back.size(), dm.size());
    EXPECT_EQ(std::string(Block(back)->szModelId), "DQM5200");
    EXPECT_EQ(Block(back)->bCollate, 1);
  }
}

// Converting into a ticket that already holds every private keyword (the provider called again
// on its own output) replaces them: each Feature and ParameterInit name stays once.
TEST_F(ProviderTest, ConvertingIntoAFilledTicketLeavesEachKeywordOnce) {
  std::vector<BYTE> dm = Default();
  ComRef<IXMLDOMDocument2> ticket;
  ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
  std::string first = Xml(ticket.Get());
  HRESULT hr = core->Provider()->ConvertDevModeToPrintTicket(ULONG(dm.size()), Public(dm), ULONG(kDocDModeSize),
                                                             Block(dm), ticket.Get());
  ASSERT_EQ(hr, S_OK);
  std::string second = Xml(ticket.Get());
  auto counts = [](const std::string& xml) {
    std::map<std::string, int> n;
    for (const char* element : {"<psf:Feature name=\"", "<psf:ParameterInit name=\""}) {
      std::string open = element;
      for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        size_t s = at + open.size();
        ++n[std::string(element) + xml.substr(s, xml.find('"', s) - s)];
      }
    }
    return n;
  };
  std::map<std::string, int> before = counts(first), after = counts(second);
  ASSERT_GT(before.size(), 50u);
  for (const auto& [name, n] : after) EXPECT_EQ(n, before[name]) << name;
  EXPECT_EQ(after.size(), before.size());
}

TEST_F(ProviderTest, StreamsCarryTheSameTicket) {
  std::vector<BYTE> dm = Default();
  ComRef<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
  ASSERT_EQ(core->DevModeToTicketStream(dm, stream.Get()), S_OK);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::vector<BYTE> back = Default();
  ASSERT_EQ(core->TicketStreamToDevMode(stream.Get(), &back), S_OK);
  ExpectSameBlocks(dm, back);
  ComRef<IStream> garbage;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, garbage.Out()), S_OK);
  ULONG written = 0;
  garbage->Write("<psf:PrintTicket", 16, &written);
  garbage->Seek(zero, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(core->TicketStreamToDevMode(garbage.Get(), &back), E_PRINTTICKET_FORMAT);
}

}  // namespace

namespace {

// The option a ticket selects for a private Feature keyword; empty when it has none.
std::string SelectedOf(const std::string& xml, const std::string& keyword) {
  std::string head = "name=\"ns0000:" + keyword + "\"><psf:Option name=\"ns0000:";
  size_t at = xml.find(head);
  if (at == std::string::npos) return {};
  at += head.size();
  return xml.substr(at, xml.find('"', at) - at);
}

// The options the capabilities list directly under a private Feature keyword.
std::vector<std::string> OptionsOf(const std::string& caps, const std::string& keyword) {
  std::vector<std::string> options;
  size_t at = caps.find("<psf:Feature name=\"ns0000:" + keyword + "\"");
  if (at == std::string::npos) return options;
  size_t end = std::min(caps.find("</psf:Feature>", at), caps.find("<psf:Feature", at + 1));
  const std::string open = "<psf:Option name=\"ns0000:";
  for (size_t o = caps.find(open, at); o != std::string::npos && o < end; o = caps.find(open, o + 1)) {
    size_t s = o + open.size();
    options.push_back(caps.substr(s, caps.find('"', s) - s));
  }
  return options;
}

// A top-level keyword of each of the seven groups set in the ticket to another option of its
// capabilities comes back from the DEVMODE with that option, and the DEVMODE round-trips whole.
TEST_F(ProviderTest, EveryGroupTakesAnotherOptionFromTheTicket) {
  const std::vector<std::vector<std::string>> groups = {
      {"PageZVdmPaperOrientation", "PageZVdmPaperSize", "JobZVdmCollate"},
      {"PageZVdmNin1", "PageZVdmRotate180", "JobZVdmDeleteBlankPaper"},
      {"PageZVdmStaple", "PageZVdmHolePunch", "PageZVdmOutputTray"},
      {"JobZVdmFrontCover", "JobZVdmBackCover", "JobZVdmOHPInterleave"},
      {"JobZVdmTombo", "PageZVdmWatermark", "JobZVdmHeaderFooter"},
      {"JobZVdmPrintQualityColorMode", "JobZVdmPrintQualityColAdj_ScrImage", "JobZVdmPrintQualityColAdj_ScrTextGraph"},
      {"JobZVdmOverlayRemoveWBGonPPT", "JobZVdmRectOutMode", "JobZVdmEmailNotify"},
  };
  std::vector<BYTE> dm = Default();
  ComRef<IXMLDOMDocument2> ticket, caps;
  ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
  ASSERT_EQ(core->Capabilities(ticket.Get(), caps.Out()), S_OK);
  std::string xml = Xml(ticket.Get()), capsXml = Xml(caps.Get());
  std::string changed = xml;
  std::vector<std::pair<std::string, std::string>> wanted;
  for (const auto& group : groups) {
    bool done = false;
    for (const std::string& k : group) {
      std::string current = SelectedOf(changed, k);
      if (current.empty()) continue;
      for (const std::string& o : OptionsOf(capsXml, k)) {
        if (o == current) continue;
        std::string from = "name=\"ns0000:" + k + "\"><psf:Option name=\"ns0000:" + current + "\"";
        std::string to = "name=\"ns0000:" + k + "\"><psf:Option name=\"ns0000:" + o + "\"";
        changed.replace(changed.find(from), from.size(), to);
        wanted.emplace_back(k, o);
        done = true;
        break;
      }
      if (done) break;
    }
    EXPECT_TRUE(done) << "no keyword of the group with " << group[0] << " could change";
  }
  ComRef<IXMLDOMDocument2> edited;
  std::vector<char> bytes(changed.begin(), changed.end());
  ASSERT_EQ(QxvDriverCore::LoadDocument(bytes, edited.Out()), S_OK);
  std::vector<BYTE> back = Default();
  ASSERT_EQ(core->TicketToDevMode(edited.Get(), &back), S_OK);
  ComRef<IXMLDOMDocument2> again;
  ASSERT_EQ(core->DevModeToTicket(back, again.Out()), S_OK);
  std::string againXml = Xml(again.Get());
  size_t kept = 0;
  for (const auto& w : wanted) {
    if (SelectedOf(againXml, w.first) == w.second) {
      ++kept;
    } else {
      ADD_FAILURE() << w.first << " wanted " << w.second << " got " << SelectedOf(againXml, w.first);
    }
  }
  EXPECT_EQ(kept, wanted.size());
  std::vector<BYTE> third = RoundTrip(back);
  ExpectSameBlocks(back, third);
}

}  // namespace
