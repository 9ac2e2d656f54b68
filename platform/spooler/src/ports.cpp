// Ports: configuration, enumeration, the monitors' transceiver answers and sending a job's
// bytes to a port (a file, or a raw TCP connection).
#include "spoolimpl.h"

#include "qxvroot.h"
#include "winbase.h"
#include "winreg.h"
#include "wstr.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qxvspl;

namespace {

// Keeps printer ports as registry keys grouped under their monitor, and carries spooled bytes from
// an open descriptor to where a port leads. FindPort turns a port name into its monitor and key,
// and adding, deleting, querying and sending all rely on it. SendToPort reads the port's settings
// in a store read and starts the slow work only after that has ended. Local ports then go through
// SendToFile, which caller-named output files share, and TCP ports through ConnectWithTimeout and
// SendToSocket.
struct MonitorType {
  const char16_t* name;
  DWORD portType;
};
// The order matters: FindPort searches the monitors in it and stops at the first match, and
// EnumPortsW lists ports in it.
const MonitorType kMonitors[] = {
    {QXV_MONITOR_TCPIP, PORT_TYPE_WRITE | PORT_TYPE_READ | PORT_TYPE_NET_ATTACHED},
    {QXV_MONITOR_LOCAL, PORT_TYPE_WRITE},
};

// What each monitor's transceiver answers: the data name and the port value holding the answer.
struct XcvResponder {
  const char16_t* monitor;
  const char16_t* dataName;
  const char16_t* portValue;
};
// The local monitor has no entry, so XcvDataW answers ERROR_NOT_SUPPORTED for its ports.
const XcvResponder kResponders[] = {
    {QXV_MONITOR_TCPIP, u"IPAddress", u"IPAddress"},
    {QXV_MONITOR_TCPIP, u"DeviceID", u"DeviceID"},
};

struct Port {
  std::u16string name, monitor;
  int64_t key = 0;
};

std::u16string PortsPath(const char16_t* monitor) {
  return std::u16string(kMonitorsKey) + u"\\" + monitor + u"\\Ports";
}

// The name must be a single path part. One with a separator would otherwise reach a key deeper
// down that is not a port.
bool FindPort(sqlite3* db, const std::u16string& name, Port* port) {
  std::vector<std::u16string> part;
  if (name.empty() || qxvreg::SplitPath(name, &part) || part.size() != 1) return false;
  for (const auto& m : kMonitors) {
    int64_t ports, key;
    if (qxvreg::FindKey(db, qxvreg::kMachineRoot, PortsPath(m.name), &ports) == ERROR_SUCCESS &&
        qxvreg::FindKey(db, ports, part, &key) == ERROR_SUCCESS) {
      // Takes the name as the store holds it, which QxvDeletePortW then uses to ask whether the
      // port is in use.
      qxvreg::KeyInfo(db, key, &port->name, nullptr);
      port->monitor = m.name;
      port->key = key;
      return true;
    }
  }
  return false;
}

std::vector<Port> AllPorts(sqlite3* db) {
  std::vector<Port> out;
  for (const auto& m : kMonitors) {
    int64_t ports;
    std::vector<qxvreg::SubKey> keys;
    // A monitor whose Ports key is missing or cannot be listed is passed over, so the other
    // monitor's ports still appear.
    if (qxvreg::FindKey(db, qxvreg::kMachineRoot, PortsPath(m.name), &ports) || qxvreg::ListSubKeys(db, ports, &keys))
      continue;
    for (const auto& k : keys) out.push_back({k.name, m.name, k.id});
  }
  return out;
}

DWORD PortType(const std::u16string& monitor) {
  for (const auto& m : kMonitors) {
    if (monitor == m.name) return m.portType;
  }
  return 0;
}

// "host", "host:port", "[v6]:port" or a bare IPv6 address; false when the port number is bad.
bool ParseTcpAddress(const std::u16string& text, std::u16string* host, DWORD* port) {
  *port = 9100;
  std::u16string t = text;
  std::u16string portText;
  if (!t.empty() && t[0] == u'[') {
    // "[fe80::1]:9101" gives the host fe80::1 and the port text 9101. After the bracket only a
    // colon or the end of the text may follow.
    size_t close = t.find(u']');
    if (close == std::u16string::npos) return false;
    *host = t.substr(1, close - 1);
    if (close + 1 < t.size()) {
      if (t[close + 1] != u':') return false;
      portText = t.substr(close + 2);
    }
  } else {
    size_t colon = t.find(u':');
    // Only a single colon separates a port. "printer:9101" is split there, while "fe80::1" has
    // several colons and is taken whole as the host.
    if (colon != std::u16string::npos && t.find(u':', colon + 1) == std::u16string::npos) {
      *host = t.substr(0, colon);
      portText = t.substr(colon + 1);
    } else {
      *host = t;
    }
  }
  if (host->empty()) return false;
  // Refuses spaces, control characters and slashes, so a path or a URL is not taken for a host
  // name.
  for (WCHAR c : *host) {
    if (c <= 0x20 || c == u'/' || c == u'\\') return false;
  }
  // "host" keeps the default of 9100, but "host:" ends in a colon without digits and is refused.
  if (!portText.empty() || (t.size() && t.back() == u':')) {
    // At most five digits keep v at 99999 or below, so it cannot overflow before the range check.
    if (portText.empty() || portText.size() > 5) return false;
    DWORD v = 0;
    for (WCHAR c : portText) {
      if (c < u'0' || c > u'9') return false;
      v = v * 10 + (c - u'0');
    }
    if (v == 0 || v > 65535) return false;
    *port = v;
  }
  return true;
}

DWORD ErrnoToWin32(int e) {
  switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENOSPC:
      return ERROR_DISK_FULL;
    default:
      return ERROR_WRITE_FAULT;
  }
}

// An unset, non-numeric, zero or negative setting gives 10 seconds. The limit applies to each
// address tried and to each blocked send, not to the whole job.
int TimeoutMs() {
  const char* e = getenv("QXV_PORT_TIMEOUT_MS");
  int v = e ? atoi(e) : 0;
  return v > 0 ? v : 10000;
}

// Copies the rest of `in` into `out` and closes `out`; a failed close is a failed write.
DWORD CopyToFile(int in, int out) {
  char buf[65536];
  ssize_t n;
  DWORD result = ERROR_SUCCESS;
  while ((n = read(in, buf, sizeof buf)) > 0) {
    // write may take only part of the block, so the rest is offered again from done.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        result = ErrnoToWin32(errno);
        break;
      }
      done += w;
    }
    if (result) break;
  }
  // After a failed write n is still positive, so this replaces the result only when the read
  // itself failed.
  if (n < 0) result = ERROR_READ_FAULT;
  if (close(out) != 0 && !result) result = ErrnoToWin32(errno);
  return result;
}

// Writes the job into a file beside the port's file and renames it over the port's file once
// every byte is there, so a job that fails half-way leaves the port's file as it was. A port
// that is not a plain file (a device, a pipe) is written directly.
DWORD SendToFile(const std::string& path, int in) {
  struct stat st;
  // A path that does not exist yet is not caught here and takes the rename route below.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    int out = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    return out < 0 ? ErrnoToWin32(errno) : CopyToFile(in, out);
  }
  size_t slash = path.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  // The partial file sits in the same directory because rename cannot cross file systems. For
  // /out/a.prn and process 4321 it is /out/.a.prn.part-4321.
  std::string partial = path.substr(0, base) + "." + path.substr(base) + ".part-" + std::to_string(getpid());
  // Clears what an earlier process with the same id may have left; O_EXCL below would fail on it.
  unlink(partial.c_str());
  int out = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) return ErrnoToWin32(errno);
  DWORD result = CopyToFile(in, out);
  if (!result && rename(partial.c_str(), path.c_str()) != 0) result = ErrnoToWin32(errno);
  if (result) unlink(partial.c_str());
  return result;
}

// Returns a connected, blocking socket, or -1 with *err set. Addresses are tried in the resolver's
// order until one connects. *err also holds a value on success, so callers must go by the
// descriptor.
int ConnectWithTimeout(const std::string& host, DWORD port, DWORD* err) {
  addrinfo hints{}, *res = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res) {
    *err = ERROR_BAD_NETPATH;
    return -1;
  }
  int fd = -1;
  *err = ERROR_NOT_READY;
  for (addrinfo* a = res; a; a = a->ai_next) {
    // Non-blocking, so that connect returns at once and the wait can be limited by poll.
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int soerr = 0;
      socklen_t len = sizeof soerr;
      // A failed connect also makes the socket writable, so SO_ERROR has to confirm that the
      // connection stands.
      if (poll(&p, 1, TimeoutMs()) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len) == 0 && soerr == 0)
        rc = 0;
    }
    if (rc == 0) {
      // Back to blocking mode for the sending loop, where SO_SNDTIMEO now limits each wait.
      int flags = fcntl(fd, F_GETFL);
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      // Splits milliseconds into seconds and microseconds: 2500 becomes 2 and 500000.
      timeval tv{TimeoutMs() / 1000, (TimeoutMs() % 1000) * 1000};
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      break;
    }
    close(fd);
    fd = -1;
  }
  freeaddrinfo(res);
  return fd;
}

DWORD SendToSocket(const std::string& host, DWORD port, int in) {
  DWORD err;
  int fd = ConnectWithTimeout(host, port, &err);
  if (fd < 0) return err;
  char buf[65536];
  ssize_t n;
  DWORD result = ERROR_SUCCESS;
  while (!result && (n = read(in, buf, sizeof buf)) > 0) {
    for (ssize_t done = 0; done < n;) {
      // Without MSG_NOSIGNAL, a device that closes the connection early would raise SIGPIPE, which
      // by default ends the process. A send that times out comes back as an error here as well.
      ssize_t w = send(fd, buf + done, n - done, MSG_NOSIGNAL);
      if (w < 0) {
        if (errno == EINTR) continue;
        result = ERROR_NET_WRITE_FAULT;
        break;
      }
      done += w;
    }
  }
  if (!result && n < 0) result = ERROR_READ_FAULT;
  // Closes only the sending side, which tells the device that the job is complete while its
  // answers can still be read.
  shutdown(fd, SHUT_WR);
  // Let the device close its side first, reading what it answers, so that nothing sent is cut off.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    // Waits in steps of 200 ms so that the two-second limit is checked regularly, even when the
    // device stays silent.
    if (poll(&p, 1, 200) <= 0) continue;
    // 0 means the device has closed its side and a negative value is an error; either ends the
    // wait. The data read is dropped and does not change the result.
    if (recv(fd, buf, sizeof buf, 0) <= 0) break;
  }
  close(fd);
  return result;
}

}  // namespace

namespace qxvspl {

bool PortExists(sqlite3* db, const std::u16string& name) {
  Port p;
  return FindPort(db, name, &p);
}

// Sends the bytes of an open spool file to a port.
DWORD SendToPort(const std::u16string& portName, int spoolFd) {
  Port port;
  std::u16string path, host;
  DWORD number = 0;
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    if (!FindPort(db, portName, &port)) return ERROR_UNKNOWN_PORT;
    if (port.monitor == QXV_MONITOR_LOCAL) {
      path = qxvreg::GetString(db, port.key, u"Path");
    } else {
      host = qxvreg::GetString(db, port.key, u"HostName");
      number = qxvreg::GetDword(db, port.key, u"PortNumber", 9100);
    }
    return ERROR_SUCCESS;
  });
  if (e) return e;
  if (port.monitor == QXV_MONITOR_LOCAL) {
    // A port's file is written under the spooler's identity, unlike an output file named by the
    // caller.
    QxvProcessFileIdentityScope asSpooler;
    return SendToFile(QxvHostPath(path.c_str()), spoolFd);
  }
  return SendToSocket(Utf16ToUtf8(host), number, spoolFd);
}

// Sends to a file the caller named (DOC_INFO_1W pOutputFile), with the caller's own rights.
DWORD SendToOutputFile(const std::u16string& file, int spoolFd) { return SendToFile(QxvHostPath(file.c_str()), spoolFd); }

}  // namespace qxvspl

BOOL QxvAddPortW(LPCWSTR pPortName, LPCWSTR pMonitorName, LPCWSTR pAddress, LPCWSTR pDeviceId) {
  if (!pPortName || !*pPortName || !pMonitorName || !pAddress || !*pAddress) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<std::u16string> part;
  // A port name becomes one key name, so it may not contain a path separator; a comma is refused
  // as well.
  if (qxvreg::SplitPath(pPortName, &part) || part.size() != 1 || wcschr(pPortName, u',')) return Fail(ERROR_INVALID_NAME);
  const MonitorType* monitor = nullptr;
  for (const auto& m : kMonitors) {
    if (_wcsicmp(m.name, pMonitorName) == 0) monitor = &m;
  }
  if (!monitor) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string host;
  DWORD number = 0;
  // Only a TCP address is parsed. For the local monitor the address is a path and is stored as
  // given.
  if (monitor->name == std::u16string(QXV_MONITOR_TCPIP) && !ParseTcpAddress(pAddress, &host, &number))
    return Fail(ERROR_INVALID_PARAMETER);
  if (!QxvThreadIdentity().administrator) return Fail(ERROR_ACCESS_DENIED);
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    // Looks under both monitors, so a name is unique across them. Otherwise FindPort would find
    // only the first of two ports with one name.
    if (PortExists(db, pPortName)) return ERROR_ALREADY_EXISTS;
    int64_t ports, key;
    if (DWORD f = qxvreg::EnsureKey(db, qxvreg::kMachineRoot, PortsPath(monitor->name), &ports)) return f;
    if (DWORD f = qxvreg::EnsureKey(db, ports, part, &key)) return f;
    if (monitor->name == std::u16string(QXV_MONITOR_LOCAL)) return qxvreg::SetString(db, key, u"Path", pAddress);
    if (DWORD f = qxvreg::SetString(db, key, u"HostName", host)) return f;
    // Holds the host text as entered, which may be a name: nothing is resolved here. XcvDataW
    // returns this value for IPAddress.
    if (DWORD f = qxvreg::SetString(db, key, u"IPAddress", host)) return f;
    if (DWORD f = qxvreg::SetDword(db, key, u"PortNumber", number)) return f;
    // Without a device id no value is stored, and XcvDataW answers ERROR_FILE_NOT_FOUND for
    // DeviceID.
    if (pDeviceId && *pDeviceId) {
      if (DWORD f = qxvreg::SetString(db, key, u"DeviceID", pDeviceId)) return f;
    }
    return qxvreg::SetDword(db, key, u"Protocol", 1);  // raw
  });
  return e ? Fail(e) : TRUE;
}

BOOL QxvDeletePortW(LPCWSTR pPortName) {
  if (!pPortName) return Fail(ERROR_INVALID_PARAMETER);
  if (!QxvThreadIdentity().administrator) return Fail(ERROR_ACCESS_DENIED);
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    Port port;
    if (!FindPort(db, pPortName, &port)) return ERROR_UNKNOWN_PORT;
    // Checked in the same store write as the deletion, and with the stored name rather than the
    // caller's spelling.
    if (PortInUse(db, port.name)) return ERROR_BUSY;
    return qxvreg::DeleteTree(db, port.key);
  });
  return e ? Fail(e) : TRUE;
}

BOOL EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  std::vector<Port> ports;
  DWORD e = QxvStoreRead([&](sqlite3* db) {
    ports = AllPorts(db);
    return ERROR_SUCCESS;
  });
  if (e) return Fail(e);
  BOOL ok;
  if (Level == 1) {
    ok = PackRecords<PORT_INFO_1W>(ports.size(), pPort, cbBuf, pcbNeeded,
                                   [&](Packer& p, PORT_INFO_1W* o, size_t i) { o->pName = p.Str(ports[i].name); });
  } else {
    ok = PackRecords<PORT_INFO_2W>(ports.size(), pPort, cbBuf, pcbNeeded, [&](Packer& p, PORT_INFO_2W* o, size_t i) {
      o->pPortName = p.Str(ports[i].name);
      o->pMonitorName = p.Str(ports[i].monitor);
      o->pDescription = p.Str(ports[i].monitor);
      o->fPortType = PortType(ports[i].monitor);
      o->Reserved = 0;
    });
  }
  // The count stays 0 when packing fails, for instance because the buffer is too small.
  if (ok) *pcReturned = (DWORD)ports.size();
  return ok;
}

// There are two results: FALSE means the call itself was wrong, while TRUE means the question was
// handled and *pdwStatus tells how it went. Callers must look at both.
BOOL XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
              DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus) {
  Handle* h = FindHandle(hXcv, HandleKind::XcvPort);
  if (!h) return FALSE;
  if (!pszDataName || !pcbOutputNeeded || !pdwStatus) return Fail(ERROR_INVALID_PARAMETER);
  *pcbOutputNeeded = 0;
  std::u16string answer;
  DWORD status = QxvStoreRead([&](sqlite3* db) -> DWORD {
    Port port;
    // For this kind of handle the printer field holds the port's name.
    if (!FindPort(db, h->printer, &port)) return ERROR_UNKNOWN_PORT;
    for (const auto& r : kResponders) {
      if (port.monitor != r.monitor || _wcsicmp(r.dataName, pszDataName) != 0) continue;
      answer = qxvreg::GetString(db, port.key, r.portValue);
      return answer.empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
    }
    return ERROR_NOT_SUPPORTED;
  });
  if (status == ERROR_SUCCESS) {
    DWORD need = (DWORD)((answer.size() + 1) * sizeof(WCHAR));
    *pcbOutputNeeded = need;
    if (!pOutputData || cbOutputData < need) status = ERROR_INSUFFICIENT_BUFFER;
    else memcpy(pOutputData, answer.c_str(), need);
  }
  *pdwStatus = status;
  return TRUE;
}

namespace {
// The family answers for the system library's name, for callers that bind its functions by name.
[[maybe_unused]] const bool g_registered = [] {
  QxvRegisterSystemModule(u"winspool.drv", reinterpret_cast<const void*>(&XcvDataW));
  return true;
}();
}  // namespace
