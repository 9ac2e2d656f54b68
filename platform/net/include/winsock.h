// Windows Sockets 1.1 as the driver calls it: start-up and clean-up, TCP and UDP sockets,
// connect, send and receive, the bytes waiting (FIONREAD), select, IPv4 name lookup and the
// Windows Sockets error codes. The family answers for the system libraries "WSOCK32.DLL" and
// "WS2_32.DLL", so a library that binds them by name finds it.
//
// The host's C library already declares `fd_set`, `timeval` and `select` in every translation
// unit (through <sys/types.h>), with other layouts. This header takes them in first and then
// gives those three names to the Windows-shaped set, time and wait, so code written against it
// sees the Windows shapes; it never uses the host's. `u_long` is the host's 64-bit type here,
// so the Windows 32-bit values are ULONG.
#pragma once

#include <sys/types.h>

#include "wintypes.h"

typedef UINT_PTR SOCKET;
typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;

#undef FD_SETSIZE
#undef FD_ZERO
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#define fd_set qxv_ws_fd_set
#define timeval qxv_ws_timeval
#define select qxv_ws_select

#define INVALID_SOCKET (~static_cast<SOCKET>(0))
#define SOCKET_ERROR (-1)

#define AF_UNSPEC 0
#define AF_INET 2
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17
#define INADDR_ANY 0x00000000u
#define INADDR_NONE 0xFFFFFFFFu

#define FIONREAD 0x4004667Fu
#define FIONBIO 0x8004667Eu

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

// The Windows Sockets error codes, as the thread's last error gives them.
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

#define FD_SETSIZE 64

#pragma pack(push, 8)
struct in_addr {
  union {
    struct {
      u_char s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    ULONG S_addr;
  } S_un;
};
#define s_addr S_un.S_addr

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  short sin_family;
  u_short sin_port;  // network order
  struct in_addr sin_addr;  // network order
  char sin_zero[8];
};

struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
#define h_addr h_addr_list[0]

struct timeval {
  long tv_sec;
  long tv_usec;
};

struct fd_set {
  u_int fd_count;
  SOCKET fd_array[FD_SETSIZE];
};

typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
} WSADATA, *LPWSADATA;
#pragma pack(pop)
static_assert(sizeof(struct sockaddr_in) == 16);
static_assert(sizeof(struct in_addr) == 4);
typedef struct sockaddr SOCKADDR;
typedef struct sockaddr_in SOCKADDR_IN;
typedef struct in_addr IN_ADDR;
typedef struct hostent HOSTENT;
typedef struct timeval TIMEVAL;

#define FD_ZERO(set) (((fd_set*)(set))->fd_count = 0)
#define FD_SET(fd, set)                                                                     \
  do {                                                                                      \
    if (((fd_set*)(set))->fd_count < FD_SETSIZE)                                            \
      ((fd_set*)(set))->fd_array[((fd_set*)(set))->fd_count++] = (fd);                      \
  } while (0)
#define FD_ISSET(fd, set) __WSAFDIsSet((SOCKET)(fd), (fd_set*)(set))

#define WINSOCK_VERSION_1_1 0x0101

// C++ linkage: the names are the host C library's too, whose symbols must stay its own.

// Versions 1.0 to 2.2 are offered; the answer's wVersion is the lower of the asked and 2.2.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup(void);
int WSAGetLastError(void);
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int bind(SOCKET s, const struct sockaddr* name, int length);
int connect(SOCKET s, const struct sockaddr* name, int length);
int send(SOCKET s, const char* buffer, int length, int flags);
int recv(SOCKET s, char* buffer, int length, int flags);
int sendto(SOCKET s, const char* buffer, int length, int flags, const struct sockaddr* to, int toLength);
int recvfrom(SOCKET s, char* buffer, int length, int flags, struct sockaddr* from, int* fromLength);
int ioctlsocket(SOCKET s, long command, ULONG* argument);
// Waits up to `timeout` (null: without end) for a socket of the sets to be ready; the sets
// keep the ready sockets. `nfds` is ignored, as on Windows.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const struct timeval* timeout);
int __WSAFDIsSet(SOCKET s, fd_set* set);

// A dotted IPv4 text ("a.b.c.d") in network order, or INADDR_NONE.
ULONG inet_addr(const char* text);
// The thread's own result buffer: the IPv4 addresses of a host name, or null (last error set).
struct hostent* gethostbyname(const char* name);

u_short htons(u_short v);
u_short ntohs(u_short v);
ULONG htonl(ULONG v);
ULONG ntohl(ULONG v);
