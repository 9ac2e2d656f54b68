/*
 * Exercises the sockets family against the real host: version negotiation, address parsing,
 * loopback datagrams, error codes, name lookup and the library names. Tests that use sockets hold
 * a Started object for their whole body, which pairs one startup with one cleanup. That balance
 * matters because the startup count is shared by the process, and one test needs it to be zero.
 */
#include "winsock.h"

#include <gtest/gtest.h>

#include <cstring>

#include "winbase.h"
#include "winmodule.h"

namespace {

// Declared first in a test, it is destroyed last, so cleanup also happens when an ASSERT leaves
// the test early.
struct Started {
  WSADATA data{};
  Started() { EXPECT_EQ(WSAStartup(WINSOCK_VERSION_1_1, &data), 0); }
  ~Started() { WSACleanup(); }
};

// Takes the port in host order and swaps it here; inet_addr already answers in network order.
SOCKADDR_IN Loopback(u_short port) {
  SOCKADDR_IN a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  a.sin_port = htons(port);
  return a;
}

// A UDP socket bound to a free loopback port; its port number.
SOCKET BoundUdp(u_short* port) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  // Tries the 100 ports from 40321 to 40420 on the same socket, moving on when a bind fails. The
  // loop is skipped if the socket could not be created.
  for (u_short p = 40321; s != INVALID_SOCKET && p < 40421; ++p) {
    SOCKADDR_IN a = Loopback(p);
    if (bind(s, reinterpret_cast<SOCKADDR*>(&a), sizeof a) == 0) {
      *port = p;
      return s;
    }
  }
  return INVALID_SOCKET;
}

}  // namespace

// The low byte is the major version, so 0x0002 is 2.0, 0x0303 is cut to 2.2 and 0x0100 has major 0
// and is refused. Only the accepted cases are cleaned up, as a refused one adds nothing to the
// count.
TEST(Winsock, StartupAnswersTheAskedVersionUpToTwoTwo) {
  struct Case {
    WORD asked, given;
    int result;
  } cases[] = {{0x0101, 0x0101, 0}, {0x0002, 0x0002, 0}, {0x0202, 0x0202, 0}, {0x0303, 0x0202, 0}, {0x0100, 0, WSAVERNOTSUPPORTED}};
  for (const Case& c : cases) {
    WSADATA d{};
    EXPECT_EQ(WSAStartup(c.asked, &d), c.result) << c.asked;
    if (c.result == 0) {
      EXPECT_EQ(d.wVersion, c.given);
      EXPECT_EQ(d.wHighVersion, 0x0202);
      WSACleanup();
    }
  }
  EXPECT_EQ(WSAStartup(0x0101, nullptr), WSAEFAULT);
}

// No Started object here: the test relies on earlier tests having returned the count to zero.
TEST(Winsock, CallsBeforeStartupAnswerNotInitialised) {
  EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(gethostbyname("localhost"), nullptr);
}

TEST(Winsock, DottedAddressesAsTheSystemReadsThem) {
  struct Case {
    const char* text;
    ULONG host;  // host order; INADDR_NONE for refused texts
  } cases[] = {{"127.0.0.1", 0x7F000001u}, {"192.0.2.7", 0xC0000207u}, {"10.1", 0x0A000001u},
               {"10.1.2", 0x0A010002u},    {"16909060", 0x01020304u},  {"1.2.3.256", INADDR_NONE},
               {"1.2.3.4.5", INADDR_NONE}, {"printer", INADDR_NONE},   {"", INADDR_NONE},
               {"1..2", INADDR_NONE},      {"1.2.3.", INADDR_NONE}};
  for (const Case& c : cases) {
    ULONG v = inet_addr(c.text);
    EXPECT_EQ(v == INADDR_NONE ? v : ntohl(v), c.host) << c.text;
  }
  EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

TEST(Winsock, ConnectedDatagramsBytesWaitingAndTimedSelect) {
  Started on;
  u_short port = 0;
  SOCKET server = BoundUdp(&port);
  ASSERT_NE(server, INVALID_SOCKET);
  SOCKET client = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_NE(client, INVALID_SOCKET);
  SOCKADDR_IN to = Loopback(port);
  // Connecting a datagram socket only fixes its peer, which lets the client use send and recv
  // without an address.
  ASSERT_EQ(connect(client, reinterpret_cast<SOCKADDR*>(&to), sizeof to), 0);

  // Starts at 99 so that a zero proves the call wrote the value.
  ULONG waiting = 99;
  ASSERT_EQ(ioctlsocket(client, FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 0u);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(client, &set);
  // 20000 microseconds, a 20 ms wait that is expected to run out and leave the set empty.
  TIMEVAL t{0, 20000};
  EXPECT_EQ(select(0, &set, nullptr, nullptr, &t), 0);
  EXPECT_EQ(set.fd_count, 0u);

  EXPECT_EQ(send(client, "hello", 5, 0), 5);
  char buffer[16] = {};
  SOCKADDR_IN from{};
  int fromLength = sizeof from;
  ASSERT_EQ(recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<SOCKADDR*>(&from), &fromLength), 5);
  EXPECT_STREQ(buffer, "hello");
  // The client never bound a port itself, so the server answers to the sender address it just
  // received.
  EXPECT_EQ(sendto(server, "answer!", 7, 0, reinterpret_cast<SOCKADDR*>(&from), fromLength), 7);

  // The select that timed out emptied the set, so the client must be added again.
  FD_ZERO(&set);
  FD_SET(client, &set);
  TIMEVAL wait{2, 0};
  ASSERT_EQ(select(0, &set, nullptr, nullptr, &wait), 1);
  EXPECT_TRUE(FD_ISSET(client, &set));
  ASSERT_EQ(ioctlsocket(client, FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 7u);
  char small[4];
  // A datagram longer than the buffer gives its first bytes and the rest is lost.
  EXPECT_EQ(recv(client, small, sizeof small, 0), 4);
  EXPECT_EQ(std::memcmp(small, "answ", 4), 0);
  EXPECT_EQ(closesocket(client), 0);
  EXPECT_EQ(closesocket(server), 0);
}

TEST(Winsock, ErrorsAreWindowsSocketsCodes) {
  Started on;
  EXPECT_EQ(socket(AF_INET, 7, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAESOCKTNOSUPPORT);
  // An invalid handle is refused before any host call, hence the not-a-socket code.
  EXPECT_EQ(send(INVALID_SOCKET, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  SOCKET tcp = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(tcp, INVALID_SOCKET);
  SOCKADDR_IN nobody = Loopback(1);  // nothing listens on port 1
  EXPECT_EQ(connect(tcp, reinterpret_cast<SOCKADDR*>(&nobody), sizeof nobody), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  closesocket(tcp);
  ULONG n;
  // 0x1234 is no known command, so the call fails whatever the state of the closed handle.
  EXPECT_EQ(ioctlsocket(tcp, 0x1234, &n), SOCKET_ERROR);
  EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
  // A range, because the code depends on how the host's resolver fails: a missing name and an
  // unreachable server differ.
  EXPECT_GE(WSAGetLastError(), WSAHOST_NOT_FOUND);
  EXPECT_LE(WSAGetLastError(), WSANO_DATA);
}

TEST(Winsock, NameLookupGivesIpv4Addresses) {
  Started on;
  HOSTENT* h = gethostbyname("localhost");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_addrtype, AF_INET);
  EXPECT_EQ(h->h_length, 4);
  ASSERT_NE(h->h_addr_list[0], nullptr);
  IN_ADDR a;
  std::memcpy(&a, h->h_addr_list[0], 4);
  // s_b1 is the first byte in memory, the leading part of the address in network order; any
  // 127.x.x.x passes.
  EXPECT_EQ(a.S_un.S_un_b.s_b1, 127);
}

// Covers upper case and a name without its extension as well as both library names, and needs no
// startup.
TEST(Winsock, TheFamilyAnswersForBothSystemLibraryNames) {
  for (const WCHAR* n : {u"WS2_32.DLL", u"WSOCK32.DLL", u"ws2_32"}) {
    HMODULE m = LoadLibraryW(n);
    EXPECT_NE(m, nullptr);
    if (m) FreeLibrary(m);
  }
}
