// Mutated DEVMODEs through the driver core and the plug-in of the shipped model: byte damage,
// cuts and forged values with a repaired checksum, from a fixed seed. Every case ends within a
// bound with a clear refusal or a sound result: a DEVMODE whose two sides agree, and a ticket
// whose options and parameter values are ones the printer's capabilities offer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>

#include "comref.h"
#include "docdmode_layout.h"
#include "privatedevmode.h"
#include "storedfield.h"
#include "qxvdrivercore.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "testprinter.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned kSeed = 20261215;
// A case that runs longer than this has run away (a loop over a forged count, say). The bound is
// far above any sound case: the sanitizer build on a machine busy with other builds took 12 s
// for one, so it catches a runaway, not a slow machine.
constexpr auto kCaseBound = std::chrono::seconds(120);
// A fixed number of cases, the same on every machine and in every build, six of each kind.
constexpr int kCases = 24;

std::u16string Text(IXMLDOMNode* node, const char16_t* path) {
  ComRef<IXMLDOMNode> hit;
  Bstr p(path);
  if (node->selectSingleNode(p, hit.Out()) != S_OK || !hit) return {};
  Bstr text;
  hit->get_text(text.Out());
  return text.Get() ? text.Get() : u"";
}

std::vector<ComRef<IXMLDOMNode>> Nodes(IXMLDOMNode* node, const char16_t* path) {
  std::vector<ComRef<IXMLDOMNode>> out;
  ComRef<IXMLDOMNodeList> list;
  Bstr p(path);
  if (FAILED(node->selectNodes(p, list.Out())) || !list) return out;
  for (;;) {
    ComRef<IXMLDOMNode> n;
    if (list->nextNode(n.Out()) != S_OK || !n) break;
    out.push_back(n);
  }
  return out;
}

void SelectPsf(IXMLDOMDocument2* doc) {
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'");
  Bstr name(u"SelectionNamespaces");
  doc->setProperty(name, v);
  SysFreeString(v.bstrVal);
}

// What the capabilities offer: options by feature name, integer ranges by parameter name (names
// as the documents write them; the core gives both documents the same prefixes).
struct Offer {
  std::map<std::u16string, std::set<std::u16string>> options;
  std::map<std::u16string, std::pair<long, long>> ranges;
};

Offer ReadOffer(IXMLDOMDocument2* caps) {
  SelectPsf(caps);
  Offer offer;
  for (auto& f : Nodes(caps, u"//psf:Feature")) {
    std::u16string name = Text(f.Get(), u"@name");
    for (auto& o : Nodes(f.Get(), u"psf:Option/@name")) {
      Bstr t;
      o->get_text(t.Out());
      offer.options[name].insert(t.Get() ? t.Get() : u"");
    }
  }
  for (auto& p : Nodes(caps, u"//psf:ParameterDef")) {
    std::u16string lo = Text(p.Get(), u"psf:Property[@name='psf:MinValue']/psf:Value");
    std::u16string hi = Text(p.Get(), u"psf:Property[@name='psf:MaxValue']/psf:Value");
    if (lo.empty() || hi.empty()) continue;
    offer.ranges[Text(p.Get(), u"@name")] = {atol(Utf16ToUtf8(lo).c_str()), atol(Utf16ToUtf8(hi).c_str())};
  }
  return offer;
}

// The ticket's values outside the offer, as "name=value" texts.
std::set<std::string> Outside(IXMLDOMDocument2* ticket, const Offer& offer) {
  SelectPsf(ticket);
  std::set<std::string> out;
  for (auto& f : Nodes(ticket, u"//psf:Feature")) {
    std::u16string name = Text(f.Get(), u"@name"), option = Text(f.Get(), u"psf:Option/@name");
    auto it = offer.options.find(name);
    if (it != offer.options.end() && !it->second.empty() && !option.empty() && !it->second.count(option))
      out.insert(Utf16ToUtf8(name + u"=" + option));
  }
  for (auto& p : Nodes(ticket, u"//psf:ParameterInit")) {
    std::u16string name = Text(p.Get(), u"@name"), value = Text(p.Get(), u"psf:Value");
    auto it = offer.ranges.find(name);
    if (it == offer.ranges.end() || value.empty()) continue;
    long v = atol(Utf16ToUtf8(value).c_str());
    if (v < it->second.first || v > it->second.second) out.insert(Utf16ToUtf8(name));
  }
  return out;
}

std::set<std::string> Names(const std::set<std::string>& values) {
  std::set<std::string> out;
  for (const std::string& v : values) out.insert(v.substr(0, v.find('=')));
  return out;
}

void RepairChecksum(std::vector<BYTE>* bytes) {
  if (DocDMode* block = FindOEMDevPtrBounded(bytes->data(), bytes->size())) UpdateDModeChecksum(block);
}

// The printer, its default DEVMODE and capabilities, and what the default ticket already carries
// outside them (no mutation's doing).
class DevModeMutationTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    ASSERT_TRUE(InstallShippedModelPrinter("Mutation Printer", &why)) << why;
  }
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HRESULT hr = S_OK;
    core = QxvDriverCore::Open(u"Mutation Printer", &hr);
    ASSERT_TRUE(core) << std::hex << hr;
    ASSERT_EQ(core->DefaultDevMode(&base), S_OK);
    ComRef<IXMLDOMDocument2> caps, plain;
    ASSERT_EQ(core->Capabilities(nullptr, caps.Out()), S_OK);
    offer = ReadOffer(caps.Get());
    std::vector<BYTE> copy = base;
    ASSERT_EQ(core->DevModeToTicket(copy, plain.Out()), S_OK);
    already = Names(Outside(plain.Get(), offer));
  }
  std::unique_ptr<QxvDriverCore> core;
  std::vector<BYTE> base;
  Offer offer;
  std::set<std::string> already;
};

// Every integer setting of the block forged to the largest value its field holds (2147483647 in
// a 32-bit field), the checksum repaired: the ticket carries only what the capabilities offer,
// and the DEVMODE that comes back from it agrees with itself.
TEST_F(DevModeMutationTest, EveryIntegerAtItsMaximumIsBroughtInsideTheModel) {

  for (bool viaConvert : {false, true}) {
    SCOPED_TRACE(viaConvert ? "converted first" : "given to the provider as it is");
    std::vector<BYTE> forged = base;
    DocDMode* block = FindOEMDevPtrBounded(forged.data(), forged.size());
    ASSERT_TRUE(block);
    size_t changed = 0;
    for (size_t i = 0; i < kDocDModeFieldCount; ++i) {
      const StoredField& f = kDocDModeFields[i];
      if (!f.IsInteger() || f.offset < 52 || f.offset >= 11304) continue;  // header and checksum stay
      int64_t max = f.kind == StoredField::kInt8 ? INT8_MAX : f.kind == StoredField::kUInt8 ? UINT8_MAX
                    : f.kind == StoredField::kInt16 ? INT16_MAX : f.kind == StoredField::kUInt16 ? UINT16_MAX
                                                                                                 : INT32_MAX;
      WriteStoredInt(block, f, max);
      ++changed;
    }
    ASSERT_GT(changed, 300u);
    UpdateDModeChecksum(block);
    std::vector<BYTE> dm;
    if (viaConvert) {
      ASSERT_EQ(core->ConvertDevMode(forged.data(), forged.size(), &dm), S_OK);
    } else {
      dm = forged;
    }
    ComRef<IXMLDOMDocument2> ticket;
    ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
    for (const std::string& v : Outside(ticket.Get(), offer))
      if (!already.count(v.substr(0, v.find('=')))) ADD_FAILURE() << "outside the capabilities: " << v;
    std::vector<BYTE> back = base;
    ASSERT_EQ(core->TicketToDevMode(ticket.Get(), &back), S_OK);
    const DEVMODEW* pub = reinterpret_cast<const DEVMODEW*>(back.data());
    const DocDMode* result = FindOEMDevPtrBounded(back.data(), back.size());
    ASSERT_TRUE(result);
    EXPECT_TRUE(VerifyDModeChecksum(result));
    EXPECT_EQ(pub->dmCopies, (short)result->nCopies);
    EXPECT_EQ(pub->dmOrientation, result->nOrientation);
    EXPECT_EQ(pub->dmPaperSize, result->nPaperSize);
    EXPECT_EQ(pub->dmPaperWidth, result->sizPaper_cx);
    EXPECT_EQ(pub->dmPaperLength, result->sizPaper_cy);
  }
}

TEST_F(DevModeMutationTest, MutatedDevModesEndSoundOrRefused) {

  std::mt19937 random(kSeed);
  const size_t blockAt = sizeof(DEVMODEW) + kCorePrivateSize;
  const size_t settingsEnd = blockAt + 11304;  // the checksum word follows the settings
  int cases = 0, forged = 0;
  while (cases < kCases) {
    std::vector<BYTE> bytes = base;
    int kind = cases % 4;
    bool repaired = false;
    if (kind == 0) {  // bytes damaged anywhere
      for (int n = 1 + random() % 8; n > 0; --n) bytes[random() % bytes.size()] ^= BYTE(1 + random() % 255);
    } else if (kind == 1) {  // cut short
      bytes.resize(random() % bytes.size());
    } else {  // forged settings, the checksum repaired so that the block passes its checks
      static const uint32_t kExtremes[] = {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, 0x7FFFu, 0x8000u, 0xFFu, 0};
      for (int n = 1 + random() % (kind == 2 ? 4 : 200); n > 0; --n) {
        size_t width = size_t(1) << (random() % 3);
        size_t at = blockAt + 52 + random() % (settingsEnd - blockAt - 52 - width);
        uint32_t v = kExtremes[random() % std::size(kExtremes)];
        std::memcpy(bytes.data() + at, &v, width);
      }
      if (random() % 2) {  // and public fields forged too
        DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
        dm->dmCopies = dm->dmPaperSize = dm->dmPrintQuality = dm->dmYResolution = SHRT_MAX;
        dm->dmPaperWidth = dm->dmPaperLength = SHRT_MAX;
      }
      RepairChecksum(&bytes);
      repaired = true;
      ++forged;
    }
    SCOPED_TRACE("case " + std::to_string(cases) + " kind " + std::to_string(kind));
    const Clock::time_point begin = Clock::now();
    std::vector<BYTE> converted;
    HRESULT hr = core->ConvertDevMode(bytes.data(), bytes.size(), &converted);
    if (SUCCEEDED(hr)) {
      ComRef<IXMLDOMDocument2> ticket;
      ASSERT_EQ(core->DevModeToTicket(converted, ticket.Out()), S_OK);
      const DEVMODEW* pub = reinterpret_cast<const DEVMODEW*>(converted.data());
      const DocDMode* block = FindOEMDevPtrBounded(converted.data(), converted.size());
      ASSERT_TRUE(block);
      EXPECT_TRUE(VerifyDModeChecksum(block));
      EXPECT_EQ(pub->dmCopies, (short)block->nCopies);
      EXPECT_GE(pub->dmCopies, 1);
      EXPECT_LE(pub->dmCopies, 9999);
      EXPECT_EQ(pub->dmOrientation, block->nOrientation);
      if (pub->dmPaperSize != 0) {  // 0 asks for a paper by size
        EXPECT_EQ(pub->dmPaperSize, block->nPaperSize);
      }
      if (repaired) {
        std::set<std::string> outside = Outside(ticket.Get(), offer);
        for (const std::string& v : outside)
          if (!already.count(v.substr(0, v.find('=')))) ADD_FAILURE() << "outside the capabilities: " << v;
      }
      std::vector<BYTE> back = base;
      EXPECT_EQ(core->TicketToDevMode(ticket.Get(), &back), S_OK);
    } else {
      EXPECT_TRUE(FAILED(hr));
    }
    EXPECT_LT(Clock::now() - begin, kCaseBound);
    ++cases;
    if (HasFatalFailure() || HasFailure()) break;
  }
  EXPECT_GT(forged, 10);
}

}  // namespace
