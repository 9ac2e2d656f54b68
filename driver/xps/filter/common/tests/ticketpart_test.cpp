/*
 * Exercises SetPagePrintTicket of the filter base against fake writer, page and stream objects, so
 * no pipeline has to run. A ticket string is parsed into an MSXML document and handed to the
 * filter, then what the fakes recorded is inspected. One test covers a successful write, the other
 * rejected arguments and a failing write.
 */
#include <gtest/gtest.h>

#include <string>

#include "fakeparts.h"
#include "filterentry.h"
#include "msxml6.h"
#include "objbase.h"
#include "xpsfilterbase.h"

using namespace fakeparts;

// This program is a filter library of its own for the filter base it tests.
QXV_DEFINE_GUID(CLSID_TicketPartTest, 0x7B1E0C44, 0x2F9D, 0x4A51, 0x8E, 0x3B, 0x60, 0xC2, 0x19, 0xA7, 0x5D, 0x9E);
const CLSID g_FilterClassId = CLSID_TicketPartTest;
// The tests construct Filter themselves and never go through this factory, so null is enough.
IPrintPipelineFilter* CreateFilterObject() { return nullptr; }

namespace {

// The filter base with a writer set, as the part loop would have it.
struct Filter : CXpsFilterBase {
  explicit Filter(IXpsDocumentConsumer* writer) { m_writer = ComRef<IXpsDocumentConsumer>(writer); }
};

// Declared first in each test and so destroyed last: the COM objects held by the later locals are
// released before CoUninitialize runs.
struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

ComRef<IXMLDOMDocument2> Ticket(const char16_t* xml) {
  ComRef<IXMLDOMDocument2> doc;
  CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid());
  BSTR text = SysAllocString(xml);
  VARIANT_BOOL ok = VARIANT_FALSE;
  // If creation failed, ok keeps VARIANT_FALSE, so the check below reports a missing parser as
  // well as malformed XML.
  if (doc) doc->loadXML(text, &ok);
  SysFreeString(text);
  EXPECT_EQ(ok, VARIANT_TRUE);
  return doc;
}

const char16_t* kTicket =
    u"<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" version=\"1\">"
    u"<psf:Feature name=\"psk:PageMediaSize\"/></psf:PrintTicket>";

TEST(FilterTicketParts, ATicketDocumentBecomesThePagesNewTicketPart) {
  Com com;
  ComRef<Writer> writer(new Writer(), false);
  ComRef<Filter> filter(new Filter(writer.Get()), false);
  ComRef<Page> page(new Page(), false);
  auto doc = Ticket(kTicket);
  ASSERT_EQ(filter->SetPagePrintTicket(doc.Get(), u"/Documents/1/Metadata/New_PT.xml", page.Get()), S_OK);
  ASSERT_EQ(writer->tickets.size(), 1u);
  EXPECT_EQ(page->ticket.Get(), static_cast<IPartPrintTicket*>(writer->tickets[0].Get()));
  const std::string& content = writer->tickets[0]->content;
  // rfind with position 0 can match only at the very start, which makes this a prefix test: the
  // declaration comes first, directly followed by the root element.
  EXPECT_EQ(content.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><psf:PrintTicket", 0), 0u) << content;
  EXPECT_NE(content.find("<psf:Feature name=\"psk:PageMediaSize\"/>"), std::string::npos) << content;
  EXPECT_EQ(writer->streams[0]->closed, 1);
}

TEST(FilterTicketParts, ArgumentsAndAFailedWrite) {
  Com com;
  ComRef<Writer> writer(new Writer(), false);
  ComRef<Filter> filter(new Filter(writer.Get()), false);
  ComRef<Page> page(new Page(), false);
  auto doc = Ticket(kTicket);
  EXPECT_EQ(filter->SetPagePrintTicket(nullptr, u"/t.xml", page.Get()), E_POINTER);
  EXPECT_EQ(filter->SetPagePrintTicket(doc.Get(), u"/t.xml", nullptr), E_POINTER);
  EXPECT_EQ(filter->SetPagePrintTicket(doc.Get(), u"", page.Get()), E_INVALIDARG);
  // Bad arguments must be turned away before the writer is asked for a part.
  EXPECT_TRUE(writer->names.empty());

  // The write fails: the stream is still closed and the page keeps no ticket.
  writer->failWritesFrom = 0;
  EXPECT_EQ(filter->SetPagePrintTicket(doc.Get(), u"/t.xml", page.Get()), E_FAIL);
  ASSERT_EQ(writer->streams.size(), 1u);
  EXPECT_EQ(writer->streams[0]->closed, 1);
  EXPECT_FALSE(page->ticket);
}

}  // namespace
