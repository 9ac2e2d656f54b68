// Test filters built on the framework. The plain one overrides nothing and so passes every part
// on; the others stand for filters that fail or take their time, to exercise the chain.
#include <thread>

#include "filterentry.h"
#include "xpsfilterbase.h"

#if defined(QXV_TEST_FILTER_FAILING)
// Fails on the second page it sees.
QXV_DEFINE_GUID(CLSID_TestFilter, 0xC3002F96, 0x604B, 0x40BF, 0x87, 0x00, 0x94, 0x22, 0x72, 0x1E, 0x7E, 0x4A);
class CTestFilter final : public CXpsFilterBase {
  HRESULT OnFixedPage(IFixedPage* page) override {
    if (++m_pages == 2) return E_FAIL;
    return CXpsFilterBase::OnFixedPage(page);
  }
  int m_pages = 0;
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
#else
QXV_DEFINE_GUID(CLSID_TestFilter, 0x6943F470, 0x15D2, 0x42FA, 0x97, 0x87, 0xFD, 0xB4, 0x08, 0x39, 0x47, 0x31);
class CTestFilter final : public CXpsFilterBase {};
#endif

const CLSID g_FilterClassId = CLSID_TestFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CTestFilter(); }
