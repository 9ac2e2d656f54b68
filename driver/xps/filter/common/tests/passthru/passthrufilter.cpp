// Test filters built on the framework. The plain one overrides nothing and so passes every part
// on; the others stand for filters that fail, take their time or add pages, to exercise the chain.
#include <memory>
#include <thread>

#include "failuredetail.h"
#include "filterentry.h"
#include "partnamer.h"
#include "xpsfilterbase.h"
#include "xpspartfactory.h"

#if defined(QXV_TEST_FILTER_FAILING)
// Fails on the second page it sees, saying why (the part loop names the page).
QXV_DEFINE_GUID(CLSID_TestFilter, 0xC3002F96, 0x604B, 0x40BF, 0x87, 0x00, 0x94, 0x22, 0x72, 0x1E, 0x7E, 0x4A);
class CTestFilter final : public CXpsFilterBase {
  HRESULT OnFixedPage(IFixedPage* page) override {
    if (++m_pages == 2) return PostFailure(E_FAIL, u"", u"the test filter refuses its second page");
    return CXpsFilterBase::OnFixedPage(page);
  }
  int m_pages = 0;
};
#elif defined(QXV_TEST_FILTER_ENDING)
// Ends the job on purpose at its first page, its work done.
QXV_DEFINE_GUID(CLSID_TestFilter, 0x5A1F2C7E, 0x3B94, 0x4D0A, 0x9E, 0x61, 0x0C, 0x72, 0xB8, 0x4F, 0x15, 0xD3);
class CTestFilter final : public CXpsFilterBase {
  HRESULT OnFixedPage(IFixedPage*) override { return PostJobEndedByFilter(u"", u"the test filter kept the first page"); }
};
#elif defined(QXV_TEST_FILTER_SLOW)
// Takes 20 ms a page.
QXV_DEFINE_GUID(CLSID_TestFilter, 0xBCF65E04, 0xA036, 0x498C, 0xB8, 0xB0, 0xF5, 0xEC, 0x5E, 0x9A, 0x1D, 0x82);
class CTestFilter final : public CXpsFilterBase {
  HRESULT OnFixedPage(IFixedPage* page) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return CXpsFilterBase::OnFixedPage(page);
  }
};
#elif defined(QXV_TEST_FILTER_ADDING)
// After each page: a byte copy of it with its resources, then an empty landscape copy of it
// with a new PrintTicket, both named by the part namer.
QXV_DEFINE_GUID(CLSID_TestFilter, 0x2D0C8B71, 0x5E4A, 0x4C39, 0x9B, 0x6F, 0x1A, 0x7E, 0x3C, 0x55, 0xD2, 0x08);
class CTestFilter final : public CXpsFilterBase {
  HRESULT OnFixedPage(IFixedPage* page) override {
    HRESULT hr = CXpsFilterBase::OnFixedPage(page);
    if (FAILED(hr)) return hr;
    if (!m_factory) m_factory = std::make_unique<CXpsPartFactory>(m_writer.Get());
    std::u16string copyName, turnedName, ticketName;
    hr = m_namer.MakeXmlPartName(PartKindFixedPage, &copyName);
    if (SUCCEEDED(hr)) hr = m_namer.MakeXmlPartName(PartKindFixedPage, &turnedName);
    if (SUCCEEDED(hr)) hr = m_namer.MakeXmlPartName(PartKindPrintTicket, &ticketName);
    ComRef<IFixedPage> copy, turned;
    if (SUCCEEDED(hr)) hr = m_factory->CopyPageStream(page, copyName.c_str(), copy.Out());
    if (SUCCEEDED(hr)) hr = SendPage(copy.Get(), nullptr, nullptr);
    if (SUCCEEDED(hr))
      hr = m_factory->CopyFixedPageOrientedWithTicket(PageLandscape, page, turnedName.c_str(), turned.Out(), ticketName.c_str());
    if (SUCCEEDED(hr)) hr = SendPage(turned.Get(), nullptr, nullptr);
    return hr;
  }
  PartNamer m_namer{u"Tst"};
  std::unique_ptr<CXpsPartFactory> m_factory;
};
#else
QXV_DEFINE_GUID(CLSID_TestFilter, 0x6943F470, 0x15D2, 0x42FA, 0x97, 0x87, 0xFD, 0xB4, 0x08, 0x39, 0x47, 0x31);
class CTestFilter final : public CXpsFilterBase {};
#endif

const CLSID g_FilterClassId = CLSID_TestFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CTestFilter(); }
