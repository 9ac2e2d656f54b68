// The host's sockets behind the Windows-shaped family, with plain types only, so that neither
// side sees the other's declarations. Every call answers -1 on failure with a Windows Sockets
// error code in *error.
#pragma once

#include <cstdint>

namespace qxvnet {

int HostSocket(int windowsType, int protocol, int* error);
int HostClose(int fd, int* error);
// IPv4 address and port in network order.
int HostConnect(int fd, uint32_t address, uint16_t port, int* error);
int HostBind(int fd, uint32_t address, uint16_t port, int* error);
int HostSend(int fd, const void* data, int length, int* error);
int HostReceive(int fd, void* data, int length, int* error);
int HostSendTo(int fd, const void* data, int length, uint32_t address, uint16_t port, int* error);
int HostReceiveFrom(int fd, void* data, int length, uint32_t* address, uint16_t* port, int* error);
// The bytes of the next datagram (UDP) or the bytes buffered (TCP).
int HostBytesWaiting(int fd, int* error);
int HostSetNonBlocking(int fd, bool on, int* error);
// Waits up to `timeoutMs` (negative: without end) for the sockets; ready[i] says which are.
struct WaitItem {
  int fd;
  bool read, write, except;
  bool readyRead, readyWrite, readyExcept;
};
int HostWait(WaitItem* items, int count, int64_t timeoutMs, int* error);
// The IPv4 addresses of a host name (network order), at most `capacity`; the canonical name.
int HostLookup(const char* name, uint32_t* addresses, int capacity, char* canonical, int canonicalSize, int* error);

}  // namespace qxvnet
