// Seeded mutations of real tickets (the driver's own, and one written as an application writes
// it) fed to the core and the plug-in: each ends within a time bound with a clear refusal or a
// valid result, and a DEVMODE that took a ticket still carries a sound private block.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "comref.h"
#include "privatedevmode.h"
#include "qxvdrivercore.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "testprinter.h"

namespace {

namespace fs = std::filesystem;

// Far above what any ticket takes here (a few milliseconds, a little more under the sanitizers):
// a mutation that takes longer has made the parser or the provider loop or go quadratic.
constexpr auto kBound = std::chrono::seconds(10);

const char kApplicationTicket[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"\n"
    "  xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\"\n"
    "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\">\n"
    "  <psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA3\">\n"
    "    <psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">297000</psf:Value></psf:ScoredProperty>\n"
    "    <psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:Value xsi:type=\"xsd:integer\">420000</psf:Value></psf:ScoredProperty>\n"
    "  </psf:Option></psf:Feature>\n"
    "  <psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>\n"
    "  <psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\"><psf:Option name=\"psk:TwoSidedLongEdge\"/></psf:Feature>\n"
    "  <psf:Feature name=\"psk:PageOutputColor\"><psf:Option name=\"psk:Monochrome\"/></psf:Feature>\n"
    "  <psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">3</psf:Value></psf:ParameterInit>\n"
    "</psf:PrintTicket>\n";

// Pieces an attacker splices in: markup that opens or closes structure, declarations, entity
// references, numbers at the limits, names of the Print Schema.
const char* const kSplices[] = {
    "<", ">", "</psf:Feature>", "<psf:Feature name=\"psk:PageOrientation\">", "\"", "'", "&", "&amp;", "&#0;", "&#x10FFFF;",
    "]]>", "<![CDATA[", "<!--", "-->", "<?pi x?>", "<!DOCTYPE r SYSTEM \"file:///etc/passwd\">",
    "<!ENTITY e \"x\">", "&e;", " xmlns:psf=\"urn:x\"", " xmlns=\"urn:y\"", " xmlns:n1=\"urn:n1\" xmlns:n2=\"urn:n2\"",
    "2147483648", "-2147483649", "99999999999999999999", "0", "-1", "ns0000:", "psk:", "psf:", "xsd:integer",
    "<psf:Value xsi:type=\"xsd:string\">", "</psf:Value>", "\xff\xfe", "\xc3\x28", "\xef\xbb\xbf",
};

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}

  std::string Mutate(const std::string& in) {
    std::string s = in;
    int edits = 1 + Below(2);
    for (int i = 0; i < edits && !s.empty(); ++i) {
      size_t at = Below(s.size());
      switch (Below(16)) {
        case 0: s[at] = static_cast<char>(s[at] ^ (1 << Below(8))); break;  // one bit
        case 1: s[at] = static_cast<char>(Below(256)); break;                 // one byte
        case 2: s.erase(at, 1 + Below(64)); break;                            // a gap
        case 3: s.insert(at, kSplices[Below(std::size(kSplices))]); break;    // a splice
        case 4: {                                                             // a range again
          size_t n = std::min<size_t>(1 + Below(400), s.size() - at);
          s.insert(Below(s.size()), s.substr(at, n));
          break;
        }
        case 5: s.resize(at); break;  // cut short
        case 6: {                     // a range repeated many times (growth, deep nesting)
          size_t n = std::min<size_t>(1 + Below(40), s.size() - at);
          std::string piece = s.substr(at, n), run;
          for (int k = 0, times = 50 + Below(2000); k < times; ++k) run += piece;
          s.insert(at, run);
          break;
        }
        default: {  // one attribute value or text changed to a splice (keeps the markup well-formed more often)
          size_t quote = s.find('"', at);
          if (quote == std::string::npos || quote + 1 >= s.size()) break;
          size_t end = s.find('"', quote + 1);
          if (end == std::string::npos) break;
          std::string with = kSplices[Below(std::size(kSplices))];
          if (Below(2)) with = std::to_string(static_cast<int64_t>(rng_()) - (int64_t(1) << 31));
          s.replace(quote + 1, end - quote - 1, with);
          break;
        }
      }
    }
    return s;
  }

 private:
  size_t Below(size_t n) { return n ? static_cast<size_t>(rng_() % n) : 0; }
  std::mt19937 rng_;
};

class TicketMutationTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    ASSERT_TRUE(InstallShippedModelPrinter("Mutation Printer", &why)) << why;
  }
};

TEST_F(TicketMutationTest, EveryMutatedTicketEndsWithARefusalOrASoundDevMode) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HRESULT hr = S_OK;
  auto core = QxvDriverCore::Open(u"Mutation Printer", &hr);
  ASSERT_TRUE(core) << std::hex << hr;
  std::vector<BYTE> base;
  ASSERT_EQ(core->DefaultDevMode(&base), S_OK);
  ComRef<IXMLDOMDocument2> own;
  std::vector<BYTE> scratch = base;
  ASSERT_EQ(core->DevModeToTicket(scratch, own.Out()), S_OK);
  std::vector<char> ownXml;
  ASSERT_EQ(QxvDriverCore::SaveDocument(own.Get(), &ownXml), S_OK);
  const std::string seeds[] = {std::string(ownXml.begin(), ownXml.end()), kApplicationTicket};

  int refused = 0, taken = 0;
  for (uint32_t seed = 1; seed <= 160; ++seed) {
    Mutator m(seed);
    std::string xml = m.Mutate(seeds[seed % 2]);
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto start = std::chrono::steady_clock::now();
    std::string reason;
    ComRef<IXMLDOMDocument2> ticket;
    hr = QxvDriverCore::LoadTicket(std::vector<char>(xml.begin(), xml.end()), ticket.Out(), &reason);
    if (FAILED(hr)) {
      ++refused;
      EXPECT_EQ(hr, E_PRINTTICKET_FORMAT);
      EXPECT_FALSE(reason.empty()) << "a refusal says why";
    } else {
      ++taken;
      std::vector<BYTE> dm = base;
      HRESULT converted = core->TicketToDevMode(ticket.Get(), &dm);
      EXPECT_EQ(dm.size(), base.size());
      if (SUCCEEDED(converted)) {
        const DocDMode* block = FindOEMDevPtrBounded(dm.data(), dm.size());
        ASSERT_TRUE(block);
        EXPECT_TRUE(VerifyDModeChecksum(block));
        EXPECT_EQ(std::string(block->szModelId), "DQM5200");
      }
      HRESULT valid = core->ValidateTicket(ticket.Get());
      EXPECT_TRUE(valid == S_PT_NO_CONFLICT || valid == S_PT_CONFLICT_RESOLVED || FAILED(valid)) << std::hex << valid;
      std::vector<char> written;
      EXPECT_EQ(QxvDriverCore::SaveDocument(ticket.Get(), &written), S_OK);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBound);
  }
  // The mutations reach both sides: the parser's refusals and the provider's conversion.
  EXPECT_GT(refused, 10);
  EXPECT_GT(taken, 10);
}

}  // namespace
