/*
 * Offers the Windows Sockets calls on top of the host layer. A socket handle is the host
 * descriptor's number in a wider type; Descriptor checks it and the startup count before the host
 * is called. Arguments are checked next, the host function runs, and a failure puts its code in
 * the thread's last error and returns SOCKET_ERROR, INVALID_SOCKET or null. WSAStartup must
 * succeed before sockets or name lookup are used, whereas address parsing and byte-order calls
 * work without it. The startup count is shared by all threads.
 */
#include "winsock.h"

#include <atomic>
#include <cstring>

#include "hostsock.h"
#include "winbase.h"
#include "winmodule.h"

using namespace qxvnet;

namespace {

constexpr WORD kHighestVersion = 0x0202;
// Successful startups not yet matched by a cleanup; the family is usable while this is above zero.
std::atomic<int> g_startups{0};

int FailWith(int error) {
  SetLastError(static_cast<DWORD>(error));
  return SOCKET_ERROR;
}

bool Started() { return g_startups.load() > 0; }

// The host descriptor of a socket handle, or -1 (last error set) when it cannot be one.
int Descriptor(SOCKET s) {
  if (!Started()) {
    SetLastError(WSANOTINITIALISED);
    return -1;
  }
  // A host descriptor is a non-negative int, so a larger handle would change value in the cast.
  // Passing this test does not mean the socket is open; the host call finds that out.
  if (s == INVALID_SOCKET || s > 0x7FFFFFFF) {
    SetLastError(WSAENOTSOCK);
    return -1;
  }
  return static_cast<int>(s);
}

bool ReadAddress(const struct sockaddr* name, int length, uint32_t* address, uint16_t* port) {
  // The length is checked before the family is read, so a short structure is never read past its
  // end. Address and port stay in network order, as the host layer expects.
  if (!name || length < static_cast<int>(sizeof(SOCKADDR_IN))) return false;
  const SOCKADDR_IN* in = reinterpret_cast<const SOCKADDR_IN*>(name);
  if (in->sin_family != AF_INET) return false;
  *address = in->sin_addr.s_addr;
  *port = in->sin_port;
  return true;
}

}  // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  if (!data) return WSAEFAULT;
  // The major version is the low byte: 0x0101 means 1.1 and 0x0302 means 2.3, which is above 2.2
  // and is answered with 0x0202.
  BYTE major = LOBYTE(versionRequested), minor = HIBYTE(versionRequested);
  std::memset(data, 0, sizeof *data);
  data->wHighVersion = kHighestVersion;
  if (major == 0) return WSAVERNOTSUPPORTED;
  data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? kHighestVersion : versionRequested;
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  data->iMaxSockets = 0;
  data->iMaxUdpDg = 0;
  // Counted only on success, so a refused startup needs no cleanup.
  g_startups.fetch_add(1);
  return 0;
}

int WSACleanup(void) {
  int n = g_startups.load();
  // A failed exchange reloads n, so the loop tries again with the current count and stops at zero.
  // Two threads cleaning up at once therefore cannot take the count below zero.
  while (n > 0 && !g_startups.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0 ? 0 : FailWith(WSANOTINITIALISED);
}

// Socket errors share the one last-error value with the rest of the system calls, so read it
// before another call changes it.
int WSAGetLastError(void) { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

SOCKET socket(int af, int type, int protocol) {
  if (!Started()) {
    SetLastError(WSANOTINITIALISED);
    return INVALID_SOCKET;
  }
  if (af != AF_INET) {
    SetLastError(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  int error = 0;
  int fd = HostSocket(type, protocol, &error);
  if (fd < 0) {
    SetLastError(static_cast<DWORD>(error));
    return INVALID_SOCKET;
  }
  return static_cast<SOCKET>(fd);
}

int closesocket(SOCKET s) {
  int fd = Descriptor(s), error = 0;
  if (fd < 0) return SOCKET_ERROR;
  return HostClose(fd, &error) < 0 ? FailWith(error) : 0;
}

int bind(SOCKET s, const struct sockaddr* name, int length) {
  int fd = Descriptor(s), error = 0;
  if (fd < 0) return SOCKET_ERROR;
  uint32_t address;
  uint16_t port;
  if (!ReadAddress(name, length, &address, &port)) return FailWith(WSAEFAULT);
  return HostBind(fd, address, port, &error) < 0 ? FailWith(error) : 0;
}

int connect(SOCKET s, const struct sockaddr* name, int length) {
  int fd = Descriptor(s), error = 0;
  if (fd < 0) return SOCKET_ERROR;
  uint32_t address;
  uint16_t port;
  if (!ReadAddress(name, length, &address, &port)) return FailWith(WSAEFAULT);
  return HostConnect(fd, address, port, &error) < 0 ? FailWith(error) : 0;
}

int send(SOCKET s, const char* buffer, int length, int flags) {
  int fd = Descriptor(s), error = 0;
  if (fd < 0) return SOCKET_ERROR;
  if (length < 0 || (!buffer && length)) return FailWith(WSAEFAULT);
  int n = HostSend(fd, buffer, length, &error);
  return n < 0 ? FailWith(error) : n;
}

int recv(SOCKET s, char* buffer, int length, int flags) {
  int fd = Descriptor(s), error = 0;
  if (fd < 0) return SOCKET_ERROR;
  if (length < 0 || (!buffer && length)) return FailWith(WSAEFAULT);
  int n = HostReceive(fd, buffer, length, &error);
  return n < 0 ? FailWith(error) : n;
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const struct sockaddr* to, int toLength) {
  int fd = Descriptor(s), error = 0;
  if (fd < 0) return SOCKET_ERROR;
  if (length < 0 || (!buffer && length)) return FailWith(WSAEFAULT);
  // With no destination the data goes to the connected peer, through the same path as send.
  if (!to) return send(s, buffer, length, flags);
  uint32_t address;
  uint16_t port;
  if (!ReadAddress(to, toLength, &address, &port)) return FailWith(WSAEFAULT);
  int n = HostSendTo(fd, buffer, length, address, port, &error);
  return n < 0 ? FailWith(error) : n;
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, struct sockaddr* from, int* fromLength) {
  int fd = Descriptor(s), error = 0;
  if (fd < 0) return SOCKET_ERROR;
  if (length < 0 || (!buffer && length)) return FailWith(WSAEFAULT);
  // Checked before receiving, because a datagram taken from the queue would be lost if its sender
  // could not be stored.
  if (from && (!fromLength || *fromLength < static_cast<int>(sizeof(SOCKADDR_IN)))) return FailWith(WSAEFAULT);
  uint32_t address = 0;
  uint16_t port = 0;
  int n = HostReceiveFrom(fd, buffer, length, &address, &port, &error);
  if (n < 0) return FailWith(error);
  if (from) {
    SOCKADDR_IN* in = reinterpret_cast<SOCKADDR_IN*>(from);
    std::memset(in, 0, sizeof *in);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = address;
    in->sin_port = port;
    *fromLength = sizeof(SOCKADDR_IN);
  }
  return n;
}

int ioctlsocket(SOCKET s, long command, ULONG* argument) {
  int fd = Descriptor(s), error = 0;
  if (fd < 0) return SOCKET_ERROR;
  if (!argument) return FailWith(WSAEFAULT);
  if (static_cast<u_int>(command) == FIONREAD) {
    int n = HostBytesWaiting(fd, &error);
    if (n < 0) return FailWith(error);
    *argument = static_cast<ULONG>(n);
    return 0;
  }
  // Any non-zero argument turns non-blocking mode on; zero turns it off.
  if (static_cast<u_int>(command) == FIONBIO) return HostSetNonBlocking(fd, *argument != 0, &error) < 0 ? FailWith(error) : 0;
  return FailWith(WSAEINVAL);
}

int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const struct timeval* timeout) {
  if (!Started()) return FailWith(WSANOTINITIALISED);
  // One slot for each handle of three full sets. The fd_count test in add keeps the writes within
  // it.
  WaitItem items[3 * FD_SETSIZE];
  int count = 0;
  auto add = [&](fd_set* set, int kind) -> bool {
    if (!set) return true;
    if (set->fd_count > FD_SETSIZE) return false;
    for (u_int i = 0; i < set->fd_count; ++i) {
      SOCKET s = set->fd_array[i];
      if (s == INVALID_SOCKET || s > 0x7FFFFFFF) return false;
      WaitItem& w = items[count++];
      // A socket in two sets gets two items, one per kind, and can count twice in the result.
      w = WaitItem{static_cast<int>(s), kind == 0, kind == 1, kind == 2, false, false, false};
    }
    return true;
  };
  if (!add(readfds, 0) || !add(writefds, 1) || !add(exceptfds, 2)) return FailWith(WSAENOTSOCK);
  if (count == 0) return FailWith(WSAEINVAL);  // Windows refuses a wait on no socket
  if (timeout && (timeout->tv_sec < 0 || timeout->tv_usec < 0)) return FailWith(WSAEINVAL);
  // Microseconds are rounded up, so a short wait does not turn into none: 1 becomes 1 ms and 20000
  // becomes 20 ms. A zero time polls once, and a null timeout waits without end.
  int64_t ms = timeout ? static_cast<int64_t>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000 : -1;
  int error = 0;
  int ready = HostWait(items, count, ms, &error);
  // On failure the sets are left as the caller filled them.
  if (ready < 0) return FailWith(error);
  // Runs through the items in the order add filled them, so the keep calls must follow the same
  // order: read, write, except.
  int at = 0;
  auto keep = [&](fd_set* set, int kind) {
    if (!set) return;
    u_int kept = 0, n = set->fd_count;
    for (u_int i = 0; i < n; ++i, ++at) {
      const WaitItem& w = items[at];
      bool r = kind == 0 ? w.readyRead : kind == 1 ? w.readyWrite : w.readyExcept;
      // Ready handles are moved to the front in place. kept never passes i, so no handle is
      // overwritten before it is read.
      if (r) set->fd_array[kept++] = set->fd_array[i];
    }
    set->fd_count = kept;
  };
  keep(readfds, 0);
  keep(writefds, 1);
  keep(exceptfds, 2);
  return ready;
}

int __WSAFDIsSet(SOCKET s, fd_set* set) {
  if (!set) return 0;
  // The second bound stops the scan at the array's end even if fd_count is larger.
  for (u_int i = 0; i < set->fd_count && i < FD_SETSIZE; ++i) {
    if (set->fd_array[i] == s) return 1;
  }
  return 0;
}

ULONG inet_addr(const char* text) {
  if (!text) return INADDR_NONE;
  ULONG parts[4] = {};
  int count = 0;
  const char* p = text;
  while (*p == ' ') ++p;
  for (;;) {
    // Each part must start with a digit, which refuses "", "1..2" and "1.2.3.". The count test
    // refuses a fifth part before it could be written past the array.
    if (*p < '0' || *p > '9' || count == 4) return INADDR_NONE;
    uint64_t v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<uint64_t>(*p++ - '0');
      // Tested after each digit, so v stays far below the 64-bit limit.
      if (++digits > 10 || v > 0xFFFFFFFFu) return INADDR_NONE;
    }
    parts[count++] = static_cast<ULONG>(v);
    if (*p == '.') {
      ++p;
      continue;
    }
    break;
  }
  while (*p == ' ') ++p;
  if (*p) return INADDR_NONE;
  // a, a.b, a.b.c and a.b.c.d, the last part filling the remaining bytes.
  ULONG host;
  // For 10.1.2 the parts 10, 1 and 2 give 0x0A010002, and 10.1 gives 0x0A000001. A single part is
  // the whole address: 16909060 is 0x01020304.
  switch (count) {
    case 1: host = parts[0]; break;
    case 2:
      if (parts[0] > 255 || parts[1] > 0xFFFFFF) return INADDR_NONE;
      host = parts[0] << 24 | parts[1];
      break;
    case 3:
      if (parts[0] > 255 || parts[1] > 255 || parts[2] > 0xFFFF) return INADDR_NONE;
      host = parts[0] << 24 | parts[1] << 16 | parts[2];
      break;
    default:
      for (int i = 0; i < 4; ++i) {
        if (parts[i] > 255) return INADDR_NONE;
      }
      host = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
  }
  return htonl(host);
}

struct hostent* gethostbyname(const char* name) {
  if (!Started()) {
    SetLastError(WSANOTINITIALISED);
    return nullptr;
  }
  if (!name) {
    SetLastError(WSAEFAULT);
    return nullptr;
  }
  constexpr int kMaxAddresses = 16;
  // The result belongs to the calling thread and is overwritten by its next lookup. Callers must
  // not free it and should copy what they want to keep.
  thread_local struct {
    HOSTENT entry;
    char name[256];
    char* aliases[1];
    uint32_t addresses[kMaxAddresses];
    char* list[kMaxAddresses + 1];
  } result;
  int error = 0;
  int n = HostLookup(name, result.addresses, kMaxAddresses, result.name, sizeof result.name, &error);
  if (n < 0) {
    SetLastError(static_cast<DWORD>(error));
    return nullptr;
  }
  // The list points at the address array in the same structure, four bytes per entry in network
  // order, and ends with a null that needs the extra slot.
  for (int i = 0; i < n; ++i) result.list[i] = reinterpret_cast<char*>(&result.addresses[i]);
  result.list[n] = nullptr;
  result.aliases[0] = nullptr;
  result.entry.h_name = result.name;
  result.entry.h_aliases = result.aliases;
  result.entry.h_addrtype = AF_INET;
  result.entry.h_length = 4;
  result.entry.h_addr_list = result.list;
  return &result.entry;
}

// 0x1234 becomes 0x3412; the cast drops the high bits left by the shift in int. Swapping twice
// restores the value, so ntohs can reuse it.
u_short htons(u_short v) { return static_cast<u_short>((v >> 8) | (v << 8)); }
u_short ntohs(u_short v) { return htons(v); }
// Swaps unconditionally, which is network order on a little-endian host: 0x7F000001 becomes
// 0x0100007F.
ULONG htonl(ULONG v) { return __builtin_bswap32(v); }
ULONG ntohl(ULONG v) { return htonl(v); }

namespace {
// The family answers for both names of the system's sockets library.
[[maybe_unused]] const bool g_registered = [] {
  // Runs during static initialization, so both names are registered without any call from the
  // program.
  for (const WCHAR* n : {u"ws2_32.dll", u"wsock32.dll"})
    QxvRegisterSystemModule(n, reinterpret_cast<const void*>(&WSAGetLastError));
  return true;
}();
}  // namespace
