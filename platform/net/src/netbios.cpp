// Netbios over the host's interfaces: the adapters are read afresh at every command, so an
// interface that went down is no longer listed and reset or status on its LANA fails.
#include "nb30.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "winbase.h"
#include "qxvsysmodule.h"
#include "winmodule.h"

namespace {

// The LANA number is the interface's index on the host, so numbers can have gaps.
struct Adapter {
  UCHAR lana;
  UCHAR address[6];
};

// Up, not the loopback, a hardware address of six bytes that are not all zero, an index that
// fits a LANA number.
std::vector<Adapter> ListAdapters() {
  std::vector<Adapter> list;
  struct ifaddrs* all = nullptr;
  // On failure the list is empty: enumeration then succeeds with a count of 0, while reset and
  // status find no adapter.
  if (getifaddrs(&all) != 0) return list;
  for (struct ifaddrs* a = all; a; a = a->ifa_next) {
    // The host lists an interface once per address family, and only the AF_PACKET entry carries
    // the hardware address. An entry may also have no address at all.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
    if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* ll = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
    // The length test also guards the six-byte compare and copy below, and the index limit keeps
    // the cast to UCHAR from losing bits.
    if (ll->sll_halen != 6 || ll->sll_ifindex <= 0 || ll->sll_ifindex > MAX_LANA) continue;
    static const UCHAR zero[6] = {};
    if (std::memcmp(ll->sll_addr, zero, 6) == 0) continue;
    Adapter adapter;
    adapter.lana = (UCHAR)ll->sll_ifindex;
    std::memcpy(adapter.address, ll->sll_addr, 6);
    if (std::none_of(list.begin(), list.end(), [&](const Adapter& x) { return x.lana == adapter.lana; }))
      list.push_back(adapter);
  }
  freeifaddrs(all);
  std::sort(list.begin(), list.end(), [](const Adapter& x, const Adapter& y) { return x.lana < y.lana; });
  return list;
}

// The result points into the list, so it is valid only while that vector lives unchanged.
const Adapter* FindAdapter(const std::vector<Adapter>& list, UCHAR lana) {
  for (const Adapter& a : list)
    if (a.lana == lana) return &a;
  return nullptr;
}

// Both result fields of the block get the same code that the call returns, so a caller may look at
// any of them.
UCHAR Answer(PNCB ncb, UCHAR code) {
  ncb->ncb_retcode = code;
  ncb->ncb_cmd_cplt = code;
  return code;
}

}  // namespace

UCHAR Netbios(PNCB ncb) {
  if (!ncb) return NRC_SYSTEM;
  std::vector<Adapter> adapters = ListAdapters();
  switch (ncb->ncb_command) {
    case NCBENUM: {
      if (!ncb->ncb_buffer || ncb->ncb_length < 1) return Answer(ncb, NRC_BUFLEN);
      // The first byte holds the count, the rest one LANA each: a length of 4 has room for three
      // adapters. The length was checked to be at least 1, so this cannot wrap. A list that does
      // not fit is refused before anything is written.
      size_t room = (size_t)ncb->ncb_length - 1;
      if (adapters.size() > room) return Answer(ncb, NRC_BUFLEN);
      ncb->ncb_buffer[0] = (UCHAR)adapters.size();
      for (size_t i = 0; i < adapters.size(); ++i) ncb->ncb_buffer[1 + i] = adapters[i].lana;
      return Answer(ncb, NRC_GOODRET);
    }
    case NCBRESET:
      return Answer(ncb, FindAdapter(adapters, ncb->ncb_lana_num) ? NRC_GOODRET : NRC_BRIDGE);
    case NCBASTAT: {
      const Adapter* adapter = FindAdapter(adapters, ncb->ncb_lana_num);
      if (!adapter) return Answer(ncb, NRC_BRIDGE);
      if (!ncb->ncb_buffer || ncb->ncb_length < sizeof(ADAPTER_STATUS)) return Answer(ncb, NRC_BUFLEN);
      // Fields not set below stay zero. The block is built locally and copied whole, after the
      // buffer is known to hold it.
      ADAPTER_STATUS status{};
      std::memcpy(status.adapter_address, adapter->address, 6);
      status.rev_major = 3;
      status.adapter_type = 0xFE;  // an Ethernet adapter
      status.max_dgram_size = 512;
      status.max_sess_pkt_size = 1460;
      std::memcpy(ncb->ncb_buffer, &status, sizeof status);
      // The length now tells the caller how many bytes were written.
      ncb->ncb_length = sizeof status;
      return Answer(ncb, NRC_GOODRET);
    }
    default:
      return Answer(ncb, NRC_ILLCMD);
  }
}

namespace {
[[maybe_unused]] const bool g_registered = [] {
  QxvRegisterLoadableSystemModule(u"netapi32.dll", reinterpret_cast<const void*>(&Netbios));
  return true;
}();
}  // namespace
