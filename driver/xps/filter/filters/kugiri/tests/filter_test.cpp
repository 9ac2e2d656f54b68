// QXVFLKUG in the pipeline host: where the sheets go, the job ticket's JobWITHHEADERPAGE, the
// trailer's count, the user and printer lines, jobs of several documents; and the filter object
// over a writer that refuses parts. Packages are written by the test's own small ZIP writer.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fakeparts.h"
#include "filterjob.h"
#include "kugirifilter.h"
#include "qxvtestprinter.h"
#include "separatortickets.h"
#include "winspool.h"
#include "wstr.h"
#include "xpspackage.h"
#include "xpspipeline.h"

namespace {

using namespace septicket;

// Built on the first call and shared by the jobs that follow, so callers get a reference that
// stays valid for the whole run.
const xpshost::PipelineConfig& Chain() {
  static const xpshost::PipelineConfig config =
      filterjob::OneFilterChain("separator", "QXVFLKUG.DLL", "{C1B10A9D-2499-46A1-AD22-0DFF69EC24D9}");
  return config;
}

// Documents of pages; page n of the job carries a path ending at (20, 100 + n). pageTickets[n-1],
// when not empty, is the body of page n's ticket.
std::string MakePackage(const std::string& name, const std::vector<int>& documents, const std::string& jobTicket,
                        const std::vector<std::string>& pageTickets = {}, const char* size = "Width=\"793.76\" Height=\"1122.56\"") {
  filterjob::PackageSpec spec;
  spec.documents = documents;
  if (!jobTicket.empty()) spec.jobTicket = Wrap(jobTicket);
  // An empty entry is kept as an empty string and not skipped, so that ticket n-1 still belongs to
  // page n.
  for (const std::string& t : pageTickets) spec.pageTickets.push_back(t.empty() ? std::string() : Wrap(t));
  spec.pageSize = size;
  return filterjob::MakePackage(name, spec);
}

using Output = filterjob::JobOutput;

Output RunJob(const std::string& input, const std::string& tag, xpshost::JobSettings settings = {}) {
  return filterjob::RunJob(Chain(), input, tag, settings);
}

// The job's pages by number and "S" for a separator sheet.
std::string Order(const Output& o) { return filterjob::PageOrder(o, false); }

// Joins the text of a page's glyph runs with "|" in markup order. The attribute values are not
// unescaped, so an ampersand appears as "&amp;" in the result.
std::string Lines(const std::string& page) {
  std::string s;
  // The iterator keeps a pointer to the regex, so it has to be a named object that outlives the
  // loop.
  std::regex text("UnicodeString=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), text); it != std::sregex_iterator(); ++it)
    s += (s.empty() ? "" : "|") + (*it)[1].str();
  return s;
}

// The page features every job carries, as the provider writes them.
std::string Job(const SeparatorOptions& o, const std::string& more = "") {
  // Both paper sizes are always given, because a sheet needs usable paper; "more" goes last and
  // adds what a single test varies.
  return Paper("PageZVdmPaperSize") + Paper("PageZVdmOutputPaperSize", "UsePaperSize") +
         Feature("JobZVdmPrintQualityResolutionForFilter", "600dpi") + SeparatePage(o) + more;
}

SeparatorOptions Type(const std::string& type, const std::string& title = "Job title") {
  SeparatorOptions o;
  o.type = type;
  o.title = title;
  return o;
}

// The basic case: one sheet goes in front of page 1 and the job's pages keep their order. The
// default settings give a user line without a name and the printer name "QXV Printer".
TEST(SeparatorFilter, JobHeaderInFrontOfTheFirstPage) {
  const std::string in = MakePackage("header", {3}, Job(Type("JobHeader")));
  Output o = RunJob(in, "header");
  ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
  EXPECT_EQ(Order(o), "S 1 2 3");
  EXPECT_EQ(Lines(o.pages[0]), "Job title|User|QXV Printer");
  // The sheet has the size of the job's pages, which is the default size in MakePackage.
  EXPECT_NE(o.pages[0].find("Height=\"1122.56\" Width=\"793.76\""), std::string::npos) << o.pages[0];
  EXPECT_TRUE(std::regex_search(o.sequenceTicket, std::regex("Feature name=\"dm:JobWITHHEADERPAGE\"><psf:Option name=\"dm:ON\"")))
      << o.sequenceTicket;
  // The first ticket belongs to the sheet and is marked as an inserted page; the ticket of page 1
  // must not pick up that mark.
  EXPECT_NE(o.tickets[0].find("SeparatorPage"), std::string::npos) << o.tickets[0];
  EXPECT_EQ(o.tickets[1].find("SeparatorPage"), std::string::npos);
}

// In each case the job must succeed with its two pages unchanged. The flag tells whether the
// sequence ticket still gets the header page feature, since the marking is decided before the
// sheet itself is made.
TEST(SeparatorFilter, WhenNoSheetIsMade) {
  struct Case {
    const char* what;
    std::string job;
    bool flagged;
  };
  const Case cases[] = {
      {"no separator feature", Paper("PageZVdmPaperSize") + Paper("PageZVdmOutputPaperSize", "UsePaperSize"), false},
      {"the printer prints it", Job(Type("JobHeader"), Property("ZVdmSeparatePagePrint", "Printer")), false},
      {"booklet without reduction", Job(Type("JobHeader"), Feature("PageZVdmDuplexType", "BookletNoreduction")), false},
      {"separator off", Paper("PageZVdmOutputPaperSize", "UsePaperSize") + Feature("JobZVdmSeparatePage", "OFF"), false},
      // The sequence is marked, but the output paper has no device name: the sheet is left out.
      {"output paper unusable", Paper("PageZVdmPaperSize", "A4", 4960, 7015, "") +
                                    Paper("PageZVdmOutputPaperSize", "UsePaperSize", 4960, 7015, "") +
                                    SeparatePage(Type("JobHeader")),
       true},
  };
  for (const Case& c : cases) {
    // Names the case in the failure message, as all cases share the same checks.
    SCOPED_TRACE(c.what);
    const std::string in = MakePackage("none", {2}, c.job);
    Output o = RunJob(in, "none");
    ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
    EXPECT_EQ(Order(o), "1 2");
    EXPECT_EQ(o.sequenceTicket.find("JobWITHHEADERPAGE") != std::string::npos, c.flagged) << o.sequenceTicket;
  }
}

// The sheet is placed the same way whether or not the copies are collated, but the header flag
// differs: it is OFF for collated copies and ON for uncollated ones.
TEST(SeparatorFilter, CopyHeaderAndTheHeaderFlag) {
  for (bool collate : {true, false}) {
    const std::string in =
        MakePackage("copyheader", {2}, Job(Type("CopyHeader"), Feature("JobZVdmCollateForFilter", collate ? "ON" : "OFF")));
    Output o = RunJob(in, "copyheader");
    ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
    EXPECT_EQ(Order(o), "S 1 2");
    EXPECT_NE(o.sequenceTicket.find(std::string("JobWITHHEADERPAGE\"><psf:Option name=\"dm:") + (collate ? "OFF" : "ON")),
              std::string::npos)
        << o.sequenceTicket;
  }
}

// The trailer prints the number of sheets of paper used. Simplex counts pages, duplex counts half
// of them rounded up, and uncollated copies multiply the result: 5 pages in 3 copies give 15. The
// product stops at the largest 32-bit signed value and does not wrap.
TEST(SeparatorFilter, TrailerCounts) {
  const std::string duplex = Feature("PageZVdmDuplexType", "Duplex");
  const std::string booklet =
      duplex + Feature("PageZVdmNin1", "ON", "", Feature("PageZVdmNin1Type", "Booklet"));
  // Given to pages 2 and 3 in one case below. A change of media starts a new sheet, so the four
  // pages split into 1, then 2 and 3, then 4: three sheets where the same media would need two.
  const std::string otherMedia = "<psf:Feature name=\"k:PageMediaType\"><psf:Option name=\"k:Thick1\"/></psf:Feature>";
  struct Case {
    const char* what;
    int pages;
    std::string job;
    std::vector<std::string> pageTickets;
    const char* count;
  };
  // The last case has no collate setting and still expects 4 x 2 = 8, so a job without that
  // feature counts as uncollated.
  const Case cases[] = {
      {"simplex, collated", 5, Feature("JobZVdmCollateForFilter", "ON") + Copies(3), {}, "5"},
      {"simplex, 3 copies not collated", 5, Feature("JobZVdmCollateForFilter", "OFF") + Copies(3), {}, "15"},
      {"copies below 1 count once", 5, Copies(0), {}, "5"},
      {"the count stops at its limit", 5, Feature("JobZVdmCollateForFilter", "OFF") + Copies(2147483647), {}, "2147483647"},
      {"duplex, same media", 5, duplex + Feature("JobZVdmCollateForFilter", "ON"), {}, "3"},
      {"duplex, same media, 4 pages", 4, duplex, {}, "2"},
      {"duplex, page 2 on other media", 4, duplex, {"", otherMedia, otherMedia, ""}, "3"},
      {"booklet of 7", 7, booklet, {}, "4"},
      {"booklet of 7, 2 copies not collated", 7, booklet + Copies(2), {}, "8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = MakePackage("trailer", {c.pages}, Job(Type("CopyTrailer"), c.job), c.pageTickets);
    Output o = RunJob(in, "trailer");
    ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
    // The job's pages plus the trailer, also in the copy cases: copies change the printed count,
    // not the pages in the package.
    ASSERT_EQ(o.pages.size(), size_t(c.pages + 1));
    EXPECT_EQ(Order(o).substr(Order(o).size() - 1), "S");
    // The count line stands between the user and the printer; the header tests above show that
    // headers leave it out.
    EXPECT_EQ(Lines(o.pages.back()), std::string("Job title|User|Sheets Printed :") + c.count + "|QXV Printer");
    // A trailer does not set the header flag, whatever the collate setting.
    EXPECT_TRUE(std::regex_search(o.sequenceTicket, std::regex("JobWITHHEADERPAGE\"><psf:Option name=\"dm:OFF")));
  }
  // An uncollated trailer on a duplex job prints once and one-sided.
  const std::string in = MakePackage("trailer-ticket", {2}, Job(Type("CopyTrailer"), duplex + Copies(2)));
  Output o = RunJob(in, "trailer-ticket");
  ASSERT_TRUE(o.result.ok());
  const std::string& t = o.tickets.back();
  EXPECT_TRUE(std::regex_search(t, std::regex("PageCopies\"><psf:Value xsi:type=\"xsd:integer\">1<"))) << t;
  EXPECT_NE(t.find("OneSided"), std::string::npos) << t;
  EXPECT_NE(t.find(":Simplex"), std::string::npos) << t;
  EXPECT_NE(t.find(":Portrait"), std::string::npos) << t;
}

TEST(SeparatorFilter, DocumentsKeepTheirPagesAndOrder) {
  // Two documents: the header once, in front of the first page.
  Output two = RunJob(MakePackage("two", {2, 2}, Job(Type("JobHeader"))), "two");
  ASSERT_TRUE(two.result.ok());
  EXPECT_EQ(Order(two), "S 1 2 3 4");
  // The sheet is added to the first document, which grows from 2 to 3 pages; the second keeps its
  // 2.
  EXPECT_EQ(two.documentPages, (std::vector<size_t>{3, 2}));
  // An empty title still gives a header with the other lines.
  Output untitled = RunJob(MakePackage("untitled", {1}, Job(Type("JobHeader", ""))), "untitled");
  ASSERT_TRUE(untitled.result.ok());
  EXPECT_EQ(Order(untitled), "S 1");
  // The empty title gets no run in the sheet, so the user line is the first text found.
  EXPECT_EQ(Lines(untitled.pages[0]), "User|QXV Printer");
}

// Follows the user and printer lines through the sources they can come from. The steps share one
// queue, one print job and one settings object, and each changes what the step before left, so
// their order matters.
TEST(SeparatorFilter, UserAndPrinterNames) {
  InstallTestPrinter(u"QXV Separator", u"QXV Separator Driver");
  HANDLE printer = OpenTestPrinter(u"QXV Separator");
  ASSERT_NE(printer, nullptr);
  std::u16string doc = u"report.xps";
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  // A real job is started so that the spooler records a user for it; the filter gets the same job
  // by its id.
  DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(job, 0u);
  std::vector<BYTE> buffer(4096);
  DWORD needed = 0;
  ASSERT_TRUE(GetJobW(printer, job, 1, buffer.data(), DWORD(buffer.size()), &needed));
  // The expected name is read back from the spooler, so the test does not depend on the account it
  // runs under.
  const std::string user = Utf16ToUtf8(reinterpret_cast<JOB_INFO_1W*>(buffer.data())->pUserName);
  ASSERT_FALSE(user.empty());

  xpshost::JobSettings s;
  s.printerName = u"QXV Separator";
  s.printerHandle = printer;
  s.jobId = job;
  // The title is escaped in the ticket and is compared in its escaped form, which shows that
  // markup characters reach the page as text.
  const std::string in = MakePackage("names", {1}, Job(Type("JobHeader", "Q&amp;A &lt;1&gt;")));
  Output o = RunJob(in, "names", s);
  ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
  EXPECT_EQ(Lines(o.pages[0]), "Q&amp;A &lt;1&gt;|User :" + user + "|QXV Separator");

  // A queue reached by its UNC name shows the name the directory service publishes.
  const std::u16string unc = u"\\\\print01\\Floor 3";
  // The size counts the terminator, as REG_SZ data should. The value is stored on the same queue
  // whose handle the filter receives.
  ASSERT_EQ(SetPrinterDataExW(printer, u"dsspooler", u"UNCName", REG_SZ, (LPBYTE)unc.c_str(),
                              DWORD((unc.size() + 1) * sizeof(WCHAR))),
            DWORD(ERROR_SUCCESS));
  // Only the reported name becomes a UNC name; the handle still belongs to the local queue, where
  // the published name was just stored.
  s.printerName = u"\\\\server\\QXV Separator";
  o = RunJob(in, "names-unc", s);
  ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
  // The printer line comes last, so the text after the final "|" is the printer name.
  EXPECT_EQ(Lines(o.pages[0]).substr(Lines(o.pages[0]).rfind('|') + 1), "\\\\print01\\Floor 3");
  // A published name stored without its terminator ends where its bytes end.
  const std::u16string bare = u"\\\\print02\\Lobby";
  // Stored as REG_BINARY with no terminator in its size, so the name has to end at the byte count
  // and not at a null character.
  ASSERT_EQ(SetPrinterDataExW(printer, u"dsspooler", u"UNCName", REG_BINARY, (LPBYTE)bare.data(),
                              DWORD(bare.size() * sizeof(WCHAR))),
            DWORD(ERROR_SUCCESS));
  o = RunJob(in, "names-bare", s);
  ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
  EXPECT_EQ(Lines(o.pages[0]).substr(Lines(o.pages[0]).rfind('|') + 1), "\\\\print02\\Lobby");
  // A preview shows the queue's own name, and needs the preview's printer.
  s.isPrintPreview = true;
  s.previewPrinterName = u"Preview window";
  o = RunJob(in, "names-preview", s);
  ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
  // The published name is still stored, so getting the queue's name here shows that the preview
  // skipped it.
  EXPECT_EQ(Lines(o.pages[0]).substr(Lines(o.pages[0]).rfind('|') + 1), "\\\\server\\QXV Separator");
  s.previewPrinterName.clear();
  EXPECT_FALSE(RunJob(in, "names-preview-none", s).result.ok());
  // The remaining steps are not previews; left on, the flag would fail them for want of the
  // preview printer's name.
  s.isPrintPreview = false;
  // The ticket's printer name comes first.
  o = RunJob(MakePackage("names-ticket", {1}, Job(Type("JobHeader"), Property("ZVdmPrinterName", "Front desk"))), "names-ticket", s);
  ASSERT_TRUE(o.result.ok());
  // The settings still hold the UNC name, so this shows that the ticket's name wins over the
  // published one too.
  EXPECT_EQ(Lines(o.pages[0]), "Job title|User :" + user + "|Front desk");
  // A UNC queue whose published name cannot be had stops the job.
  SetPrinterDataExW(printer, u"dsspooler", u"UNCName", REG_SZ, (LPBYTE)u"", sizeof(WCHAR));
  o = RunJob(in, "names-none", s);
  EXPECT_FALSE(o.result.ok());
  EndDocPrinter(printer);
  ClosePrinter(printer);
}

// A writer that refuses pages, counting what it was given.
struct RefusingWriter final : fakeparts::Object<IXpsDocumentConsumer, IID_IXpsDocumentConsumer> {
  int documents = 0, pages = 0;
  // Pages are accepted at first; the test switches this to a failure partway through.
  HRESULT pageResult = S_OK;
  STDMETHODIMP SendXpsUnknown(IUnknown*) override { return S_OK; }
  STDMETHODIMP SendXpsDocument(IXpsDocument*) override { return S_OK; }
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence*) override { return S_OK; }
  STDMETHODIMP SendFixedDocument(IFixedDocument*) override {
    ++documents;
    return S_OK;
  }
  STDMETHODIMP SendFixedPage(IFixedPage*) override {
    // Counted before the result is returned, so a refused page is counted as well.
    ++pages;
    return pageResult;
  }
  STDMETHODIMP CloseSender() override { return S_OK; }
  STDMETHODIMP GetNewEmptyPart(LPCWSTR, REFIID, void**, IPrintWriteStream**) override { return E_NOTIMPL; }
};

struct Document final : fakeparts::Object<IFixedDocument, IID_IPartBase, IID_IFixedDocument> {
  // The caller owns the returned string and frees it.
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/Documents/1/FixedDocument.fdoc")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  // A document without a ticket of its own, which the filter must accept.
  STDMETHODIMP GetPrintTicket(IPartPrintTicket**) override { return XPS_E_NOT_FOUND; }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return S_OK; }
};

// Puts the writer and the ticket chain straight into the filter, so its callbacks can be driven
// without a pipeline host.
struct TestFilter : CKugiriFilter {
  explicit TestFilter(IXpsDocumentConsumer* writer) {
    m_writer = ComRef<IXpsDocumentConsumer>(writer);
    ComRef<fakeparts::ReadStream> base(new fakeparts::ReadStream(), false);
    // A ticket with no features asks for no separator sheet, which leaves only the handling of the
    // job's own parts.
    base->data = Wrap("");
    EXPECT_EQ(m_ticketChain.Initialize(base.Get(), u"QXV Printer"), S_OK);
  }
};

struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

TEST(SeparatorFilter, PassingOnTheJobsOwnParts) {
  // Declared first so that it is destroyed last: COM must stay initialised until the references
  // below have been released.
  Com com;
  ComRef<RefusingWriter> writer(new RefusingWriter(), false);
  ComRef<Document> document(new Document(), false);
  ComRef<fakeparts::Page> first(new fakeparts::Page(), false), second(new fakeparts::Page(), false);
  {
    // A page that cannot be passed on fails the job; it is not taken for a sheet's failure.
    ComRef<TestFilter> filter(new TestFilter(writer.Get()), false);
    EXPECT_EQ(filter->OnFixedDocument(document.Get()), S_OK);
    // The first page is held back and not sent, because the filter has yet to see what follows.
    // The writer's refusal therefore shows up only when the second page arrives.
    EXPECT_TRUE(SUCCEEDED(filter->OnFixedPage(first.Get())));
    // Set after the first page was taken in, so the error must come from passing that page on.
    writer->pageResult = E_FAIL;
    EXPECT_EQ(filter->OnFixedPage(second.Get()), E_FAIL);
    EXPECT_EQ(writer->pages, 1);  // the held first page, refused
  }
  {
    // A document without pages is passed on at the end.
    ComRef<TestFilter> filter(new TestFilter(writer.Get()), false);
    // The writer is shared with the block above, so its count starts again here.
    writer->documents = 0;
    EXPECT_EQ(filter->OnFixedDocument(document.Get()), S_OK);
    // The document is held until a page or the end of the parts arrives, so nothing has been sent
    // yet.
    EXPECT_EQ(writer->documents, 0);
    EXPECT_EQ(filter->OnEndOfParts(), S_OK);
    EXPECT_EQ(writer->documents, 1);
  }
  // The verdict on the sheet's own failures.
  ComRef<TestFilter> filter(new TestFilter(writer.Get()), false);
  // These errors are returned unchanged and stop the job.
  for (HRESULT stop : {E_NOTIMPL, E_POINTER, E_UNEXPECTED, E_HANDLE, E_OUTOFMEMORY}) EXPECT_EQ(filter->FilterError(stop), stop);
  // Other results become S_FALSE, which lets the job go on without the sheet. S_OK is turned into
  // S_FALSE as well.
  for (HRESULT goOn : {S_OK, E_FAIL, E_INVALIDARG, static_cast<HRESULT>(0x80070490L)}) EXPECT_EQ(filter->FilterError(goOn), S_FALSE);
}

}  // namespace
