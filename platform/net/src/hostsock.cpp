/*
 * Carries out IPv4 socket operations through the host's POSIX calls and reports failures as
 * Windows Sockets numbers. A caller passes a plain descriptor; the operation makes its system
 * call, and a failure leaves through Fail, which stores the code and hands back -1. Socket errors
 * are read from errno and translated by WsaCode, while name lookup maps the resolver's own
 * results. No state is kept here between calls: what lasts, such as the non-blocking flag, lives
 * in the host's descriptor.
 */
#include "hostsock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace qxvnet {
namespace {

// The Windows Sockets code of a host error number.
int WsaCode(int e) {
  // An errno with no case of its own becomes 10022, the invalid-argument code, so the caller still
  // gets a Windows number. EAGAIN also covers EWOULDBLOCK, which has the same value on Linux.
  switch (e) {
    case EINTR: return 10004;
    case EBADF: return 10038;  // not a socket
    case EACCES: case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: case EALREADY: return 10036;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: case EPIPE: return 10057;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    default: return 10022;
  }
}

// The fixed -1 lets a caller store the code and return in one expression. A null error pointer
// simply drops the code.
int Fail(int* error, int code) {
  if (error) *error = code;
  return -1;
}

// No byte swap happens here, so both values must already be in network order. The braces zero the
// padding bytes.
sockaddr_in Address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = port;
  return a;
}

}  // namespace

int HostSocket(int windowsType, int protocol, int* error) {
  // Only types 1 (stream) and 2 (datagram) are accepted; type 7, for example, gives -1 here and
  // 10044 to the caller without a host call.
  int type = windowsType == 1 ? SOCK_STREAM : windowsType == 2 ? SOCK_DGRAM : -1;
  if (type < 0) return Fail(error, 10044);
  // Close-on-exec is set at creation, so no program started by another thread can inherit the
  // descriptor in between.
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
  return fd < 0 ? Fail(error, WsaCode(errno)) : fd;
}

int HostClose(int fd, int* error) { return ::close(fd) == 0 ? 0 : Fail(error, WsaCode(errno)); }

int HostConnect(int fd, uint32_t address, uint16_t port, int* error) {
  sockaddr_in a = Address(address, port);
  for (;;) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return 0;
    if (errno != EINTR) return Fail(error, WsaCode(errno));
  }
}

int HostBind(int fd, uint32_t address, uint16_t port, int* error) {
  sockaddr_in a = Address(address, port);
  return ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : Fail(error, WsaCode(errno));
}

int HostSend(int fd, const void* data, int length, int* error) {
  for (;;) {
    // Without MSG_NOSIGNAL, writing to a stream whose peer has closed would raise SIGPIPE, which
    // ends the process by default. A stream may take fewer bytes than asked, and that count is
    // returned.
    ssize_t n = ::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    // On a connected datagram socket a refusal belongs to an earlier datagram, so it is reported
    // as a reset (10054) and not as a refused connect (10061).
    if (errno != EINTR) return Fail(error, errno == ECONNREFUSED ? 10054 : WsaCode(errno));
  }
}

int HostReceive(int fd, void* data, int length, int* error) {
  for (;;) {
    ssize_t n = ::recv(fd, data, static_cast<size_t>(length), 0);
    if (n >= 0) return static_cast<int>(n);
    // A datagram peer that is not there (port unreachable) reads as a reset, as on Windows.
    if (errno != EINTR) return Fail(error, errno == ECONNREFUSED ? 10054 : WsaCode(errno));
  }
}

int HostSendTo(int fd, const void* data, int length, uint32_t address, uint16_t port, int* error) {
  sockaddr_in a = Address(address, port);
  for (;;) {
    ssize_t n = ::sendto(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return Fail(error, WsaCode(errno));
  }
}

int HostReceiveFrom(int fd, void* data, int length, uint32_t* address, uint16_t* port, int* error) {
  // Zeroed first, so a receive for which the host supplies no sender yields address 0 and port 0.
  sockaddr_in a{};
  socklen_t size = sizeof a;
  for (;;) {
    ssize_t n = ::recvfrom(fd, data, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&a), &size);
    if (n >= 0) {
      if (address) *address = a.sin_addr.s_addr;
      if (port) *port = a.sin_port;
      return static_cast<int>(n);
    }
    if (errno != EINTR) return Fail(error, errno == ECONNREFUSED ? 10054 : WsaCode(errno));
  }
}

int HostBytesWaiting(int fd, int* error) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 ? n : Fail(error, WsaCode(errno));
}

int HostSetNonBlocking(int fd, bool on, int* error) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return Fail(error, WsaCode(errno));
  // Only this one bit changes; the other status flags are written back as they were read.
  flags = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  return ::fcntl(fd, F_SETFL, flags) == 0 ? 0 : Fail(error, WsaCode(errno));
}

int HostWait(WaitItem* items, int count, int64_t timeoutMs, int* error) {
  std::vector<pollfd> fds(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    fds[i].fd = items[i].fd;
    fds[i].events = static_cast<short>((items[i].read ? POLLIN : 0) | (items[i].write ? POLLOUT : 0) |
                                       (items[i].except ? POLLPRI : 0));
  }
  // Any negative time becomes poll's endless -1, and a time too long for an int is cut to
  // 0x7FFFFFFF ms, about 24 days.
  int timeout = timeoutMs < 0 ? -1 : timeoutMs > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
  int n;
  do {
    n = ::poll(fds.data(), fds.size(), timeout);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail(error, WsaCode(errno));
  int ready = 0;
  for (int i = 0; i < count; ++i) {
    short r = fds[i].revents;
    // poll reports a closed or invalid descriptor in revents, not through errno, so it has to be
    // looked for here. One such item fails the whole wait.
    if (r & POLLNVAL) return Fail(error, 10038);
    // poll raises hang-up and error unasked. They count as readable so that the caller goes on to
    // receive and learns of the end or the error.
    items[i].readyRead = items[i].read && (r & (POLLIN | POLLHUP | POLLERR));
    items[i].readyWrite = items[i].write && (r & (POLLOUT | POLLERR));
    items[i].readyExcept = items[i].except && (r & POLLPRI);
    ready += items[i].readyRead + items[i].readyWrite + items[i].readyExcept;
  }
  return ready;
}

int HostLookup(const char* name, uint32_t* addresses, int capacity, char* canonical, int canonicalSize, int* error) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  int e = ::getaddrinfo(name, nullptr, &hints, &list);
  if (e != 0) {
    int code = e == EAI_AGAIN ? 11002 : e == EAI_FAIL ? 11003 : e == EAI_NODATA ? 11004 : 11001;
    return Fail(error, code);
  }
  int n = 0;
  if (canonical && canonicalSize > 0) {
    const char* c = list->ai_canonname ? list->ai_canonname : name;
    // strncpy leaves no terminator when the name fills the space, hence the explicit zero in the
    // last byte. The copy must come before the list is freed, as the canonical name belongs to it.
    std::strncpy(canonical, c, static_cast<size_t>(canonicalSize) - 1);
    canonical[canonicalSize - 1] = 0;
  }
  for (addrinfo* a = list; a && n < capacity; a = a->ai_next) {
    if (a->ai_family != AF_INET) continue;
    uint32_t v = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    bool seen = false;
    for (int i = 0; i < n; ++i) seen = seen || addresses[i] == v;
    if (!seen) addresses[n++] = v;
  }
  ::freeaddrinfo(list);
  return n == 0 ? Fail(error, 11004) : n;
}

}  // namespace qxvnet
