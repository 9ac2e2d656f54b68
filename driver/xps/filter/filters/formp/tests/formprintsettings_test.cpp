// The form-print settings as tickets carry them: the page choice, placement and second form
// nested in JobZVdmOverlayPrint as the driver writes them or standing alone, another prefix for
// the private namespace, "Ref" values through their parameters, the presentation program's
// version; and the pages each page choice selects.
#include <gtest/gtest.h>

#include "fakeparts.h"
#include "formfakes.h"
#include "formprintfilter.h"
#include "formwriter.h"
#include "objbase.h"
#include "printticketchain.h"
#include "winprocess.h"
#include "winsecurity.h"

namespace {

// Leaves the root element open: users append a body and the closing tag. The helpers below write
// "dv:" into names and "xsi:" and "xsd:" into values, so these prefixes must stay declared here.
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:dv=\"urn:qxv:printschema:device:1\" version=\"1\">";

// Builds two siblings: a feature whose option points to a parameter, and the parameter with the
// value. For JobZVdmOverlayFileName both sides use the name dv:JobZVdmOverlayFileNameRef, which
// ties them together. The value goes in unescaped, so callers must pass text that is already valid
// XML.
std::string Ref(const char* feature, const char* value) {
  return std::string("<psf:Feature name=\"dv:") + feature + "\"><psf:Option><psf:ScoredProperty name=\"dv:Ref\"><psf:ParameterRef name=\"dv:" +
         feature + "Ref\"/></psf:ScoredProperty></psf:Option></psf:Feature><psf:ParameterInit name=\"dv:" + feature +
         "Ref\"><psf:Value xsi:type=\"xsd:string\">" + value + "</psf:Value></psf:ParameterInit>";
}
// The inner features go after the option, inside the feature element, so they are siblings of the
// chosen option and not its children.
std::string Option(const char* feature, const char* option, const std::string& inner = "") {
  return std::string("<psf:Feature name=\"dv:") + feature + "\"><psf:Option name=\"dv:" + option + "\"/>" + inner + "</psf:Feature>";
}
std::string Prop(const char* name, const char* value) {
  return std::string("<psf:Property name=\"dv:") + name + "\"><psf:Value xsi:type=\"xsd:string\">" + value + "</psf:Value></psf:Property>";
}
// The outer feature is fixed to ON; cases with printing off build theirs with Option directly.
std::string Nested(const char* pages, const char* placement, const char* other) {
  return Option("JobZVdmOverlayPrint", "ON",
                Option("JobZVdmOverlayPrintPages", pages) + Option("JobZVdmOverlayPrintPlacement", placement) +
                    Option("JobZVdmOtherOverlayPrint", other));
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed load can
// therefore come back as a null document, which the caller has to check.
ComRef<IXMLDOMDocument2> Load(const std::string& body) {
  std::string xml = std::string(kHead) + body + "</psf:PrintTicket>";
  ComRef<IXMLDOMDocument2> doc;
  ComRef<IStream> stream;
  EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
  ULONG written = 0;
  // The stream is not moved back to its start after this, so the test relies on LoadDocument to
  // read from the beginning.
  stream->Write(xml.data(), static_cast<ULONG>(xml.size()), &written);
  EXPECT_EQ(S_OK, CPrintTicketChain::LoadDocument(stream.Get(), doc.Out()));
  return doc;
}

// One ticket body and the settings it must give, in the order the rows fill them. The expected
// file names are empty where the reader is to leave them unset, even if the ticket carries them.
struct Case {
  std::string body;
  BOOL print;
  int pages, placement;
  BOOL second, remove, version12;
  const char16_t* file;
  const char16_t* secondFile;
  const char16_t* name;
};

TEST(FormPrintSettings, FromTickets) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Carries the second form's name in each case that uses it, so rows with the second form off
  // prove that the name alone does not bring it in. The "&amp;" must come back as a plain "&" in
  // the form name.
  const std::string files = Ref("JobZVdmOverlayFileName", "/home/a/letter.QFM") + Ref("JobZVdmOtherOverlayFileName", "/home/a/next.QFM") +
                            Ref("JobZVdmOverlayOverlayName", "Letter &amp; Co");
  // The removal switch together with the program name and a version starting with 12. While
  // printing is on this sets both remove and version12; with printing off it must set neither.
  const std::string ppt12 = Option("JobZVdmOverlayRemoveWBGonPPT", "ON") + Prop("ZVdmParentProcessName", "powerpnt.exe") +
                            Prop("ZVdmParentProcessVersion", "12.0.6425.1000");
  // The third row shows the full path: "1stPageOnly" gives FormPagesFirstOnly, the second form's
  // "ON" brings in next.QFM, and ppt12 sets both flags. "MAYBE" counts as off for the second form.
  // The program name appears in lower and upper case and must be recognised in both. The last row,
  // an empty ticket, must give the defaults.
  const Case cases[] = {
      // As the driver nests them.
      {Nested("OddPage", "Back", "OFF") + files, TRUE, FormPagesOdd, FormPlacementBack, FALSE, FALSE, FALSE, u"/home/a/letter.QFM", u"",
       u"Letter & Co"},
      {Nested("EvenPage", "Front", "ON") + files, TRUE, FormPagesEven, FormPlacementFront, TRUE, FALSE, FALSE, u"/home/a/letter.QFM",
       u"/home/a/next.QFM", u"Letter & Co"},
      {Nested("1stPageOnly", "FrontTransparent", "ON") + files + ppt12, TRUE, FormPagesFirstOnly, FormPlacementFrontTransparent, TRUE,
       TRUE, TRUE, u"/home/a/letter.QFM", u"/home/a/next.QFM", u"Letter & Co"},
      // Features of their own, as another writer may put them.
      {Option("JobZVdmOverlayPrint", "ON") + Option("JobZVdmOverlayPrintPages", "AllPage") +
           Option("JobZVdmOverlayPrintPlacement", "Front") + files,
       TRUE, FormPagesAll, FormPlacementFront, FALSE, FALSE, FALSE, u"/home/a/letter.QFM", u"", u"Letter & Co"},
      // Unknown names fall back to every page, behind.
      {Nested("Sometimes", "Sideways", "MAYBE") + files, TRUE, FormPagesAll, FormPlacementBack, FALSE, FALSE, FALSE,
       u"/home/a/letter.QFM", u"", u"Letter & Co"},
      // Version 14 of the presentation program: the background goes, one rectangle at a time.
      {Nested("AllPage", "Back", "OFF") + files + Option("JobZVdmOverlayRemoveWBGonPPT", "ON") +
           Prop("ZVdmParentProcessName", "POWERPNT.EXE") + Prop("ZVdmParentProcessVersion", "14.0.4760.1000"),
       TRUE, FormPagesAll, FormPlacementBack, FALSE, TRUE, FALSE, u"/home/a/letter.QFM", u"", u"Letter & Co"},
      // Another program: no removal, whatever its version.
      {Nested("AllPage", "Back", "OFF") + files + Option("JobZVdmOverlayRemoveWBGonPPT", "ON") +
           Prop("ZVdmParentProcessName", "winword.exe") + Prop("ZVdmParentProcessVersion", "12.0.6425.1000"),
       TRUE, FormPagesAll, FormPlacementBack, FALSE, FALSE, FALSE, u"/home/a/letter.QFM", u"", u"Letter & Co"},
      // Printing off: nothing else is read but the form name.
      {Option("JobZVdmOverlayPrint", "OFF", Option("JobZVdmOverlayPrintPages", "OddPage")) + files + ppt12, FALSE, FormPagesAll,
       FormPlacementBack, FALSE, FALSE, FALSE, u"", u"", u"Letter & Co"},
      {"", FALSE, FormPagesAll, FormPlacementBack, FALSE, FALSE, FALSE, u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // The document and the accessor live for one round, so they are released before CoUninitialize
    // runs at the end.
    ComRef<IXMLDOMDocument2> doc = Load(c.body);
    ASSERT_TRUE(doc);
    CPrintTicketAccessor accessor(doc.Get());
    FormPrintSettings s;
    // Success is expected for each row, including unknown option names and the empty ticket: these
    // lead to defaults, not to an error.
    ASSERT_EQ(S_OK, ReadFormPrintSettings(accessor, &s));
    EXPECT_EQ(c.print, s.print);
    EXPECT_EQ(c.pages, s.pages);
    EXPECT_EQ(c.placement, s.placement);
    EXPECT_EQ(c.second, s.secondForm);
    EXPECT_EQ(c.remove, s.removeWhiteBackground);
    EXPECT_EQ(c.version12, s.version12);
    EXPECT_EQ(std::u16string(c.file), s.formFileName);
    EXPECT_EQ(std::u16string(c.secondFile), s.secondFormFileName);
    EXPECT_EQ(std::u16string(c.name), s.formName);
  }
  CoUninitialize();
}

TEST(FormPrintSettings, PagesEachChoiceSelects) {
  // Pages 1 to 6 of a job, for AllPage, 1stPageOnly, EvenPage, OddPage.
  const char* expected[] = {"111111", "100000", "010101", "101010"};
  // Passes the bare numbers 0 to 3, so the rows of expected depend on the numeric values of the
  // page choices. Pages count from 1: choice 2 gives 0 for page 1 and 1 for page 2, which starts
  // "010101".
  for (int choice = 0; choice < 4; ++choice) {
    std::string got;
    for (LONG page = 1; page <= 6; ++page) got += IsPageSelected(choice, page) ? '1' : '0';
    EXPECT_EQ(expected[choice], got) << "choice " << choice;
  }
}

// A sequence that carries the job ticket, a property bag with or without the user's token, and a
// communicator handing out the writer the filter sends to.
struct TicketPart final : fakeparts::Object<IPartPrintTicket, IID_IPartBase, IID_IPartPrintTicket> {
  // Filled in by the test through Sequence::xml before the filter runs; GetStream uses the text as
  // it stands at the call.
  std::string xml;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/Metadata/Job_PT.xml")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    // A new stream for each call, so the ticket can be read more than once from its start.
    auto* r = new fakeparts::ReadStream();
    r->data = xml;
    *s = r;
    return S_OK;
  }
};
struct Sequence final : fakeparts::Object<IFixedDocumentSequence, IID_IPartBase, IID_IFixedDocumentSequence> {
  ComRef<IPartPrintTicket> ticket;
  // Points into the ticket part made in the constructor, and is good as long as ticket still holds
  // that part.
  std::string* xml = nullptr;
  Sequence() {
    auto* t = new TicketPart();
    xml = &t->xml;
    ticket = ComRef<IPartPrintTicket>(t, false);
  }
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/FixedDocumentSequence.fdseq")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** t) override { return ticket.CopyTo(t); }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return S_OK; }
};
// The user's own ticket, with no features in it, so the settings under test can come from the job
// ticket alone.
struct TicketFactory final : fakeparts::Object<IPrintReadStreamFactory, IID_IPrintReadStreamFactory> {
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    auto* r = new fakeparts::ReadStream();
    r->data = std::string(kHead) + "</psf:PrintTicket>";
    *s = r;
    return S_OK;
  }
};
struct Bag final : fakeparts::Object<IPrintPipelinePropertyBag, IID_IPrintPipelinePropertyBag> {
  HANDLE token = nullptr;  // not in the bag while null
  STDMETHODIMP AddProperty(LPCWSTR, const VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR name, VARIANT* v) override {
    // Done first so that the variant is empty on the path that returns an error.
    VariantInit(v);
    std::u16string n(name);
    // With a null token the test falls through to E_INVALIDARG at the end, the same answer as for
    // an unknown name.
    if (n == XPS_PROPERTY_USER_SECURITY_TOKEN && token) {
      v->vt = VT_BYREF | VT_UI1;
      // The handle itself travels as the pointer. VariantClear does not free a by-reference value,
      // so whoever opened the token must also close it.
      v->byref = token;
      return S_OK;
    }
    if (n == XPS_PROPERTY_PER_USER_PRINT_TICKET) {
      v->vt = VT_UNKNOWN;
      // The new object's first reference goes to the caller inside the variant, and VariantClear
      // releases it. The printer name's BSTR is handed over in the same way.
      v->punkVal = new TicketFactory();
      return S_OK;
    }
    if (n == XPS_PROPERTY_PRINTER_NAME) {
      v->vt = VT_BSTR;
      v->bstrVal = SysAllocString(u"QXV Forms");
      return S_OK;
    }
    return E_INVALIDARG;
  }
  STDMETHODIMP_(BOOL) DeleteProperty(LPCWSTR) override { return FALSE; }
};
// Hands out its parts in order, then no more.
struct Provider final : fakeparts::Object<IXpsDocumentProvider, IID_IXpsDocumentProvider> {
  std::vector<ComRef<IUnknown>> parts;
  size_t at = 0;
  // The end is told by S_OK with a null part and not by an error code, so a reading loop has to
  // check the pointer.
  STDMETHODIMP GetXpsPart(IUnknown** part) override {
    *part = nullptr;
    if (at < parts.size()) return parts[at++].CopyTo(part);
    return S_OK;
  }
};
struct Communicator final : fakeparts::Object<IInterFilterCommunicator, IID_IInterFilterCommunicator> {
  // A plain pointer that lets tests fill the parts list. It must be declared before reader, which
  // is initialised from it and takes over the object's first reference; members are initialised in
  // declaration order.
  Provider* provider = new Provider();
  ComRef<IXpsDocumentProvider> reader{provider, false};
  ComRef<IXpsDocumentConsumer> writer{new formfakes::Consumer(), false};
  // Hands out a further reference through CopyTo, so the communicator keeps its own and the filter
  // releases the one it got.
  STDMETHODIMP RequestReader(void** r) override { return reader.CopyTo(reinterpret_cast<IXpsDocumentProvider**>(r)); }
  STDMETHODIMP RequestWriter(void** w) override { return writer.CopyTo(reinterpret_cast<IXpsDocumentConsumer**>(w)); }
};
struct Manager final : fakeparts::Object<IPrintPipelineManagerControl, IID_IPrintPipelineManagerControl> {
  // Starts as S_OK, so that value also stands for a shutdown that was never requested. A later
  // request overwrites an earlier one.
  HRESULT shutdown = S_OK;
  STDMETHODIMP RequestShutdown(HRESULT hr, IUnknown*) override {
    shutdown = hr;
    return S_OK;
  }
  STDMETHODIMP FilterFinished() override { return S_OK; }
};

// Runs the filter on a job with a sequence and no pages, and reads the result from the manager and
// from the filter's settings. A missing token must matter while printing is on and be ignored
// while it is off.
TEST(FormPrintFilter, AMissingUserTokenFailsTheJobWhilePrintingIsOn) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string files = Ref("JobZVdmOverlayFileName", "/nowhere/letter.QFM");
  struct Case {
    std::string body;
    bool token;
    bool fails;
    BOOL print;
  };
  // The first two rows differ in the token alone: without it the job fails, with it the job goes
  // through. In the last row the ZVdmOverlay value "Printer" turns printing off although the
  // feature says ON, so the absent token does no harm.
  const Case cases[] = {
      {Nested("AllPage", "Back", "OFF") + files, false, true, TRUE},
      {Nested("AllPage", "Back", "OFF") + files, true, false, TRUE},
      {Option("JobZVdmOverlayPrint", "OFF") + files, false, false, FALSE},
      {Nested("AllPage", "Back", "OFF") + files + Prop("ZVdmOverlay", "Printer"), false, false, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    ComRef<CFormPrintFilter> filter(new CFormPrintFilter(), false);
    ComRef<Bag> bag(new Bag(), false);
    HANDLE token = nullptr;
    if (c.token) {
      ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token));
    }
    // Set before InitializeFilter, so the token is in the bag whenever the filter asks for it. The
    // bag does not own the handle.
    bag->token = token;
    ComRef<Communicator> communicator(new Communicator(), false);
    ComRef<Manager> manager(new Manager(), false);
    ASSERT_EQ(S_OK, filter->InitializeFilter(communicator.Get(), bag.Get(), manager.Get()));
    // Starts with one reference, which the "false" below passes on to the provider's list. The
    // ticket text is set before StartOperation, when the filter takes its parts.
    auto* sequence = new Sequence();
    *sequence->xml = std::string(kHead) + c.body + "</psf:PrintTicket>";
    communicator->provider->parts.emplace_back(static_cast<IFixedDocumentSequence*>(sequence), false);
    filter->StartOperation();
    // The bag's answer for a value it lacks ends the job.
    EXPECT_EQ(c.fails ? E_INVALIDARG : S_OK, manager->shutdown) << std::hex << manager->shutdown;
    // For the first row this is TRUE although the job failed: the settings keep what the ticket
    // asked for.
    EXPECT_EQ(c.print, filter->Settings().print);
    if (c.token) {
      // The forms are made with the token; this one names a file that is not there.
      ASSERT_NE(nullptr, filter->SelectFormForPage(1));
      EXPECT_FALSE(filter->SelectFormForPage(1)->IsValid());
      // The filter goes first because its forms were made with this token.
      filter.Reset();
      QxvCloseToken(token);
    }
  }
  CoUninitialize();
}

// Sends two pages with equal markup through one filter, the first of which refuses its new markup.
// This shows both that the failed page is left untouched and that the failure does not spoil the
// form for the page after it.
TEST(FormPrintFilter, APageWhoseMarkupCannotBeReplacedGoesOnAsItCame) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // A writable array and not a pointer to a literal, because mkdtemp puts the real name in place
  // of the X's.
  char folder[] = "/tmp/qxv-formprint-filter-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string form = std::string(folder) + "/letter.QFM";
  const std::string dictionary = "ZVForm_RD_1_2_1.xml", image = "ZVForm_GP_1_2_2.png";
  // Writes a form with an image, a dictionary and the parts.txt index. The index lists the other
  // two under the numbers 0 and 1 with Count=2, so a part added here needs its own line and a
  // higher count. In the image bytes the hex escape ends before the "P", which is not a hex digit.
  formwriter::WriteForm(
      form, formwriter::Header(2100, 2970, 1),
      {{image, "\x89PNG-bytes"},
       {dictionary,
        "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
        "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"><VisualBrush x:Key=\"ZVFormKey\" "
        "Viewbox=\"0,0,816,1056\" Viewport=\"0,0,816,1056\" ViewboxUnits=\"Absolute\" ViewportUnits=\"Absolute\">"
        "<VisualBrush.Visual><Canvas/></VisualBrush.Visual></VisualBrush></ResourceDictionary>"},
       {"parts.txt", "Count=2\r\n0=" + dictionary + ",3,application/vnd.ms-package.xps-resourcedictionary+xml\r\n1=" + image +
                         ",0,image/png\r\n"}});
  ComRef<CFormPrintFilter> filter(new CFormPrintFilter(), false);
  ComRef<Bag> bag(new Bag(), false);
  // The handle goes straight into the bag, and the test closes it at the end.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &bag->token));
  ComRef<Communicator> communicator(new Communicator(), false);
  ComRef<Manager> manager(new Manager(), false);
  ASSERT_EQ(S_OK, filter->InitializeFilter(communicator.Get(), bag.Get(), manager.Get()));
  auto* sequence = new Sequence();
  *sequence->xml = std::string(kHead) + Nested("AllPage", "Front", "OFF") + Ref("JobZVdmOverlayFileName", form.c_str()) +
                   "</psf:PrintTicket>";
  // The page has the same size, 816 by 1056, as the Viewbox of the form's brush. The single path
  // serves as a landmark for finding where the form is inserted.
  const std::string markup = "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"816\" Height=\"1056\">"
                             "<Path Data=\"M 0,0 L 9,9\" Fill=\"#FF000000\"/></FixedPage>";
  ComRef<formfakes::Page> failing(new formfakes::Page(), false), fine(new formfakes::Page(), false);
  failing->markup = fine->markup = markup;
  // Zero makes the very first WriteBytes fail, so not even part of the new markup is accepted.
  failing->failWritesFrom = 0;
  // The sequence comes first because it carries the job ticket, which the filter needs before it
  // meets a page. It is handed over with its reference, while the two pages are added with a
  // reference of their own, since the test still inspects them after the run.
  communicator->provider->parts.emplace_back(static_cast<IFixedDocumentSequence*>(sequence), false);
  communicator->provider->parts.emplace_back(static_cast<IFixedPage*>(failing.Get()));
  communicator->provider->parts.emplace_back(static_cast<IFixedPage*>(fine.Get()));
  filter->StartOperation();
  // A page that cannot be changed is no reason to end the job, so no error may reach the manager.
  EXPECT_EQ(S_OK, manager->shutdown);
  // The failed page counts as well, so page numbers, and with them the page choice, do not shift.
  EXPECT_EQ(2, filter->PageCount());
  // The first page could not take its new markup: it keeps its own and none of the form's parts.
  EXPECT_EQ(markup, failing->markup);
  // No URI may remain here, or the page would refer to form parts that its markup does not use.
  EXPECT_TRUE(failing->attached.empty());
  // The next page gets the form in front of its content, and the form's parts.
  EXPECT_NE(std::string::npos, fine->markup.find("<Path Data=\"M 0,0 L 9,9\" Fill=\"#FF000000\"/><Canvas xmlns:x="));
  // The dictionary is referred to by its URI in the package, under /Resource/Form/, and not by its
  // path on disk.
  EXPECT_NE(std::string::npos, fine->markup.find("Source=\"/Resource/Form/" + dictionary + "\""));
  // One entry for the dictionary and one for the image it comes with.
  EXPECT_EQ(2u, fine->attached.size());
  // Released before the token is closed, as the filter's forms may still depend on it.
  filter.Reset();
  QxvCloseToken(bag->token);
  std::string cmd = std::string("rm -rf '") + folder + "'";
  // The command's exit status is checked, so a folder that cannot be removed fails the test.
  EXPECT_EQ(0, std::system(cmd.c_str()));
  CoUninitialize();
}

// Uses a filter straight from its constructor, without InitializeFilter or a ticket. The defaults
// must already be usable: printing off, no form for page 1, and E_POINTER for a null part instead
// of a crash.
TEST(FormPrintFilter, WithoutPrintingEveryPagePassesAndNullPartsAreRefused) {
  ComRef<CFormPrintFilter> filter(new CFormPrintFilter(), false);
  EXPECT_EQ(E_POINTER, filter->OnFixedPage(nullptr));
  EXPECT_EQ(E_POINTER, filter->OnFixedDocumentSequence(nullptr));
  EXPECT_EQ(nullptr, filter->SelectFormForPage(1));
  EXPECT_FALSE(filter->Settings().print);
}

}  // namespace
