// The module's entry points loaded by file name: one factory for three class ids, the object
// chosen by the interface asked for, the unload answer, and the identification of the plug-in.
#include <gtest/gtest.h>

#include "prcomoem.h"
#include "winbase.h"
#include "winmodule.h"

namespace {

// These signatures must match the exports exactly, since casting the result of GetProcAddress
// gives the compiler nothing to check.
typedef HRESULT (*GetClassObjectFn)(REFCLSID, REFIID, void**);
typedef HRESULT (*CanUnloadFn)();
typedef LONG (*SetChildInfoFn)();

// Each test loads the module by name and resolves its two COM exports, then drops that load again.
// A test must release its objects and undo its locks before it ends, because the last
// DllCanUnloadNow answer depends on them.
class FactoryTest : public testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryW(u"QXVPSUIP.DLL");
    ASSERT_TRUE(module) << GetLastError();
    get = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
    canUnload = reinterpret_cast<CanUnloadFn>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_TRUE(get && canUnload);
  }
  void TearDown() override { FreeLibrary(module); }

  // The caller owns the returned reference and must release it. A failed call is recorded without
  // stopping the test and normally leaves null, so callers assert the pointer before use.
  IClassFactory* Factory(REFCLSID clsid) {
    IClassFactory* f = nullptr;
    EXPECT_EQ(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    return f;
  }

  HMODULE module = nullptr;
  GetClassObjectFn get = nullptr;
  CanUnloadFn canUnload = nullptr;
};

TEST_F(FactoryTest, UnknownClassIdIsRefusedAndLeavesTheOutPointer) {
  // A non-null marker shows whether the refused call wrote to the out pointer; starting from null
  // would hide a write of null.
  void* out = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(get(IID_IStream, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(get(CLSID_OEMUI, IID_IPrintOemUI, &out), E_NOINTERFACE) << "a factory answers only its own ids";
  EXPECT_EQ(canUnload(), S_OK);
}

// The object is chosen by the interface, whatever the class id.
TEST_F(FactoryTest, ObjectFollowsTheInterfaceAskedFor) {
  // `iid` is what CreateInstance is asked for, and `answers` is what the new object must then
  // support. In the first row the provider's class id with plain IUnknown still yields an object
  // that answers IPrintOemUI2.
  struct Case {
    const GUID* clsid;
    const IID* iid;
    const IID* answers;
  } cases[] = {
      {&CLSID_OEMPTPROVIDER, &IID_IUnknown, &IID_IPrintOemUI2},
      {&CLSID_OEMPTPROVIDER, &IID_IPrintOemPrintTicketProvider, &IID_IPrintOemPrintTicketProvider},
      {&CLSID_OEMUI, &IID_IPrintOemUIMXDC, &IID_IPrintOemUIMXDC},
      {&CLSID_OEMUIMXDC, &IID_IPrintOemUI, &IID_IPrintOemUI2},
  };
  for (const Case& c : cases) {
    IClassFactory* f = Factory(*c.clsid);
    ASSERT_TRUE(f);
    IUnknown* object = nullptr;
    ASSERT_EQ(f->CreateInstance(nullptr, *c.iid, reinterpret_cast<void**>(&object)), S_OK);
    IUnknown* probe = nullptr;
    EXPECT_EQ(object->QueryInterface(*c.answers, reinterpret_cast<void**>(&probe)), S_OK);
    // The probe holds a reference of its own. Without this release the object would outlive the
    // loop and the final S_OK check would fail.
    if (probe) probe->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    object->Release();
    f->Release();
  }
  EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(FactoryTest, AggregationAndUnknownInterfacesFail) {
  IClassFactory* f = Factory(CLSID_OEMUI);
  ASSERT_TRUE(f);
  void* out = nullptr;
  // The factory serves merely as some non-null outer object, which is enough for aggregation to be
  // refused.
  IUnknown* outer = f;
  EXPECT_EQ(f->CreateInstance(outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(f->CreateInstance(nullptr, IID_IStream, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  f->Release();
  EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(FactoryTest, LockServerHoldsTheModule) {
  IClassFactory* f = Factory(CLSID_OEMUIMXDC);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->LockServer(TRUE), S_OK);
  f->Release();
  EXPECT_EQ(canUnload(), S_FALSE);
  // The lock outlives the factory it was taken through, and a factory fetched afterwards can undo
  // it.
  f = Factory(CLSID_OEMUIMXDC);
  EXPECT_EQ(f->LockServer(FALSE), S_OK);
  f->Release();
  EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(FactoryTest, GetInfoAnswersSignatureAndVersion) {
  IClassFactory* f = Factory(CLSID_OEMUI);
  IPrintOemUI2* ui = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IPrintOemUI2, reinterpret_cast<void**>(&ui)), S_OK);
  // The object does not depend on its factory, so it stays usable after this release.
  f->Release();
  struct Case {
    DWORD mode;
    DWORD size;
    HRESULT hr;
    DWORD needed, value, error;
  } cases[] = {
      {OEMGI_GETSIGNATURE, 4, S_OK, 4, 0x584C5053, 0},
      {OEMGI_GETVERSION, 4, S_OK, 4, 1, 0},
      {OEMGI_GETREQUESTEDHELPERINTERFACES, 4, S_OK, 4, 1, 0},
      {OEMGI_GETPUBLISHERINFO, 4, E_FAIL, 0, 0, ERROR_NOT_SUPPORTED},
      {OEMGI_GETSIGNATURE, 3, E_FAIL, 4, 0, ERROR_INSUFFICIENT_BUFFER},
      {OEMGI_GETINTERFACEVERSION, 4, E_FAIL, 99, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The 99 tells a written size from an untouched one: the publisher query sets it to 0, while
    // the interface version query leaves 99. A 3-byte buffer for the signature fails but still
    // reports the 4 bytes needed.
    DWORD value = 0, needed = 99;
    // Clearing the last error keeps a code left by an earlier row from satisfying this row's
    // check.
    SetLastError(0);
    EXPECT_EQ(ui->GetInfo(c.mode, &value, c.size, &needed), c.hr);
    EXPECT_EQ(needed, c.needed);
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(value, c.value);
    }
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  DWORD value = 0;
  // The size pointer is required even when the buffer is large enough.
  EXPECT_EQ(ui->GetInfo(OEMGI_GETSIGNATURE, &value, 4, nullptr), E_FAIL);
  EXPECT_EQ(ui->PublishDriverInterface(ui), E_FAIL) << "not the core's helper";
  ui->Release();
}

TEST_F(FactoryTest, SmallExportsDoNothing) {
  auto setChild = reinterpret_cast<SetChildInfoFn>(GetProcAddress(module, "SetChildInfo"));
  ASSERT_TRUE(setChild);
  EXPECT_EQ(setChild(), 0);
  // These two exports are only looked up, not called.
  EXPECT_TRUE(GetProcAddress(module, "PrinterInitializedData"));
  EXPECT_TRUE(GetProcAddress(module, "ReadRegDModePS"));
}

}  // namespace
