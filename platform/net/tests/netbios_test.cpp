// NetBIOS adapter status over the host's interfaces, checked against what /sys/class/net says of
// them, and the loading rule of "netapi32.dll".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hostadapters.h"
#include "nb30.h"
#include "windows.h"

namespace {

UCHAR Command(UCHAR command, UCHAR lana, BYTE* buffer, WORD length) {
  NCB ncb;
  std::memset(&ncb, 0, sizeof ncb);
  ncb.ncb_command = command;
  ncb.ncb_lana_num = lana;
  ncb.ncb_buffer = buffer;
  ncb.ncb_length = length;
  std::memcpy(ncb.ncb_callname, "*               ", NCBNAMSZ);
  UCHAR code = Netbios(&ncb);
  EXPECT_EQ(code, ncb.ncb_retcode);
  return code;
}

TEST(Netbios, EnumerationResetAndStatusAnswerFromTheInterfaces) {
  const std::map<int, std::string> expected = HostAdapters();
  LANA_ENUM lanas{};
  ASSERT_EQ(Command(NCBENUM, 0, reinterpret_cast<BYTE*>(&lanas), sizeof lanas), NRC_GOODRET);
  std::vector<int> listed(lanas.lana, lanas.lana + lanas.length);
  std::vector<int> wanted;
  for (const auto& [index, address] : expected) wanted.push_back(index);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, wanted);

  for (const auto& [index, address] : expected) {
    EXPECT_EQ(Command(NCBRESET, (UCHAR)index, nullptr, 0), NRC_GOODRET) << index;
    BYTE status[600] = {};
    ASSERT_EQ(Command(NCBASTAT, (UCHAR)index, status, sizeof status), NRC_GOODRET) << index;
    char hex[13];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X%02X%02X", status[0], status[1], status[2], status[3], status[4],
                  status[5]);
    EXPECT_EQ(hex, address) << index;
    BYTE small[10] = {};
    EXPECT_EQ(Command(NCBASTAT, (UCHAR)index, small, sizeof small), NRC_BUFLEN);
  }
  // A LANA no interface has: neither reset nor status.
  int unused = 1;
  while (expected.count(unused)) ++unused;
  BYTE status[600] = {};
  EXPECT_NE(Command(NCBRESET, (UCHAR)unused, nullptr, 0), NRC_GOODRET);
  EXPECT_NE(Command(NCBASTAT, (UCHAR)unused, status, sizeof status), NRC_GOODRET);
  // A buffer too small for the count and the LANAs, and a command that does not exist.
  BYTE one[1] = {};
  if (!expected.empty()) {
    EXPECT_EQ(Command(NCBENUM, 0, one, sizeof one), NRC_BUFLEN);
  }
  EXPECT_EQ(Command(0x7F, 0, nullptr, 0), NRC_ILLCMD);
  EXPECT_EQ(Netbios(nullptr), NRC_SYSTEM);
}

TEST(Netbios, TheLibraryIsFoundOnlyWhileLoaded) {
  EXPECT_EQ(GetModuleHandleW(u"netapi32.dll"), nullptr);
  HMODULE first = LoadLibraryW(u"NETAPI32.DLL");
  ASSERT_NE(first, nullptr);
  HMODULE second = LoadLibraryW(u"netapi32");
  EXPECT_EQ(first, second);
  EXPECT_EQ(GetModuleHandleW(u"netapi32.dll"), first);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(first, "Netbios")), reinterpret_cast<void*>(&Netbios));
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(GetModuleHandleW(u"netapi32.dll"), first);  // one reference is still held
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandleW(u"netapi32.dll"), nullptr);
  // The sockets library of the same family stays found as before.
  EXPECT_NE(GetModuleHandleW(u"ws2_32.dll"), nullptr);
}

}  // namespace
