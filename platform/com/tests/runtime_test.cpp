/*
 * Exercises apartment counting, class registration, object creation and the file time.
 * ThingFactory is registered under a test class and makes Thing objects, so CoCreateInstance runs
 * through the class table without a server library. Apartment state belongs to a thread, so the
 * tests that depend on it run on fresh threads and end before the test returns. Objects must be
 * released and the class revoked before the factory, a local variable, goes out of scope.
 */
#include <gtest/gtest.h>

#include <thread>

#include "comref.h"
#include "objbase.h"

namespace {

const CLSID kTestClass = {0x1f2e3d4c, 0x5b6a, 0x4978, {0x86, 0x95, 0xa4, 0xb3, 0xc2, 0xd1, 0xe0, 0xf0}};

struct Thing final : IUnknown {
  // The creator's reference; a Thing lives on the heap and deletes itself when the count reaches
  // zero.
  ULONG refs = 1;
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = this;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --refs;
    if (!n) delete this;
    return n;
  }
};

struct ThingFactory : IClassFactory {
  // The test's own reference. Unlike Thing, the factory never deletes itself, because it lives on
  // the stack.
  ULONG refs = 1;
  // Counts calls to CreateInstance, including those that end in an error.
  int made = 0;
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** out) override {
    ++made;
    auto* t = new Thing;
    HRESULT hr = t->QueryInterface(riid, out);
    // Drops the creator's reference. After a successful QueryInterface the count goes from 2 to 1
    // and the caller owns the object; after a refusal it goes from 1 to 0 and the object is
    // deleted.
    t->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

TEST(Apartments, CountedPerThreadWithOneModel) {
  std::thread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    // The refused call adds nothing to the count, so the two calls to CoUninitialize below balance
    // the two that succeeded.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    CoUninitialize();
    // Fully uninitialised: the other model is free again.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  }).join();
}

TEST(ObjectCreation, NeedsAnInitialisedThread) {
  std::thread([] {
    ComRef<IUnknown> obj;
    // The thread check comes before the class lookup, so it does not matter that the class is
    // unregistered.
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, obj.OutVoid()), CO_E_NOTINITIALIZED);
  }).join();
}

// Walks through register, create, refuse, revoke and look up again, checking the factory's count
// on the way.
void RegisteredClassesAndUnknownOnes() {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  ThingFactory factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kTestClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  // The class table holds a reference of its own until the class is revoked.
  EXPECT_EQ(factory.refs, 2u);
  {
    ComRef<IUnknown> obj;
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, obj.OutVoid()), S_OK);
    EXPECT_TRUE(obj);
    EXPECT_EQ(factory.made, 1);
    ComRef<IUnknown> outer;
    // Any non-null outer object is refused before the factory is asked.
    EXPECT_EQ(CoCreateInstance(kTestClass, obj.Get(), CLSCTX_ALL, IID_IUnknown, outer.OutVoid()),
              CLASS_E_NOAGGREGATION);
    ComRef<IStream> wrong;
    // Here a Thing is made, refuses IStream and is destroyed again by the factory's Release.
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IStream, wrong.OutVoid()), E_NOINTERFACE);
    EXPECT_FALSE(wrong);
  }
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory.refs, 1u);
  // The first revoke removed the entry, so its cookie no longer matches.
  EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
  ComRef<IUnknown> gone;
  // With the entry gone the lookup moves on to the server libraries, none of which offers this
  // class.
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, gone.OutVoid()), REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

// On a thread of its own, whatever the test thread's apartment is.
TEST(ObjectCreation, RegisteredClassesAndUnknownOnes) { std::thread(RegisteredClassesAndUnknownOnes).join(); }

TEST(Time, FileTimeNowIsAfter2020) {
  FILETIME ft;
  ASSERT_EQ(CoFileTimeNow(&ft), S_OK);
  // Joins the two halves into one count of 100-nanosecond ticks since 1601.
  ULONGLONG t = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // 1577836800 seconds from 1970 to 2020 plus 11644473600 from 1601 to 1970 are 13222310400, times
  // ten million ticks.
  EXPECT_GT(t, 132223104000000000ull);  // 2020-01-01
}

}  // namespace
