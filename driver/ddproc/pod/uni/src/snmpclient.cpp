/*
 * Speaks SNMP over UDP for callers that expect the management API's functions. A session is
 * opened, used for any number of requests and closed; it holds the connected socket, the request
 * number and the receive buffer. A request is encoded by BuildMessage, sent in several tries, and
 * each datagram that comes back goes through ReadAnswer, which either fills the first binding or
 * tells the request loop why not. Values and identifiers handed to the caller lie in blocks from
 * OwnSnmpMemAlloc and are given back through the free functions at the end.
 */
#include "snmpclient.h"

#include <cstring>
#include <vector>

#include "ber.h"
#include "wintime.h"
#include "winmem.h"
#include "winsock.h"

namespace {

constexpr WORD kWinsockVersion = 0x0101;
constexpr u_short kAgentPort = 161;
constexpr size_t kMaxParsedComponents = 128;
// Fifteen digits give at most 999,999,999,999,999, which a 64-bit value holds easily, so
// OwnSnmpStrToOid can add up a component first and test it against 32 bits afterwards.
constexpr size_t kMaxComponentDigits = 15;
constexpr size_t kMaxAnsweredComponents = 32;

// Created by LocalAlloc and released by LocalFree, so no constructor or destructor runs: members
// must stay plain data.
struct OwnSession {
  SOCKET socket;
  SOCKADDR_IN peer;
  LPSTR community;  // the caller's text, which outlives the session
  INT timeout;
  INT retries;
  LONG requestId;
  // Holds one datagram. A longer one makes recv fail, which ends the request with last error
  // 0xFFFFFFFF.
  BYTE buffer[kSnmpReceiveBuffer];
};

INT Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Waits up to `ms` for a datagram; true when the socket has one to read (or an error report,
// which the receive then reads).
bool AnswerWaiting(SOCKET s, DWORD ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // Splits milliseconds into seconds and microseconds: 500 becomes 0 s and 500000 us, 1500 becomes
  // 1 s and 500000 us.
  TIMEVAL wait{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
  // Both a timeout (0) and a failed select (negative) count as no answer, so either one ends the
  // current try.
  return select(0, &set, nullptr, nullptr, &wait) > 0;
}

// Sends the whole message. A datagram peer that is not there makes the system report the port
// unreachable at the next send or receive (a reset): a send that meets such a report of an
// earlier try is made again, and a try whose message still cannot go waits out its time like a
// try that gets no answer.
bool SendMessage(SOCKET s, const std::vector<BYTE>& message) {
  for (int i = 0; i < 2; ++i) {
    int n = send(s, reinterpret_cast<const char*>(message.data()), static_cast<int>(message.size()), 0);
    if (n == static_cast<int>(message.size())) return true;
    if (n != SOCKET_ERROR || WSAGetLastError() != WSAECONNRESET) return false;
  }
  return true;
}

// A null community counts as an empty one. The lengths are compared first, so the bytes are looked
// at only when both texts are equally long.
bool CommunityEquals(const BYTE* content, size_t length, LPCSTR community) {
  size_t n = community ? std::strlen(community) : 0;
  return n == length && std::memcmp(content, community, n) == 0;
}

// Copies content bytes into a new zero-filled block owned by the binding's value.
bool CopyStream(const BYTE* content, size_t length, AsnOctetString* out) {
  // An empty value still gets a block of one byte, so a null pointer here can only mean that the
  // allocation failed.
  BYTE* copy = static_cast<BYTE*>(OwnSnmpMemAlloc(static_cast<UINT>(length ? length : 1)));
  if (!copy) return false;
  if (length) std::memcpy(copy, content, length);
  out->stream = copy;
  out->length = static_cast<UINT>(length);
  // Marks the block as owned by the value; FreeValue releases a stream only when this flag is set.
  out->dynamic = TRUE;
  return true;
}

// Releases what the value owns according to its type, then leaves it as an empty ASN_NULL. With
// the flag and pointer zeroed, a second call on the same value does nothing.
void FreeValue(AsnAny* value) {
  switch (value->asnType) {
    case ASN_OCTETSTRING:
    case ASN_BITS:
    case ASN_SEQUENCE:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
    // A null value can own a block too, because ReadAnswer stores a null answer through
    // CopyStream.
    case ASN_NULL:
      if (value->asnValue.string.dynamic) OwnSnmpMemFree(value->asnValue.string.stream);
      break;
    case ASN_OBJECTIDENTIFIER: OwnSnmpOidFree(&value->asnValue.object); break;
    default: break;
  }
  std::memset(value, 0, sizeof *value);
  value->asnType = ASN_NULL;
}

// What became of one datagram. OtherRequest alone lets OwnSnmpRequest go on waiting; the other
// results end the request, each failure with its own last error.
enum class Parse { Answered, OtherRequest, BadFormat, OtherCommunity, NoMemory };

// Reads one GetResponse datagram into the first binding of the list.
Parse ReadAnswer(const OwnSession* session, const BYTE* data, size_t size, RFC1157VarBindList* bindings,
                 AsnInteger32* errorStatus, AsnInteger32* errorIndex) {
  BYTE tag;
  const BYTE* content;
  size_t length;
  // The message is unwrapped from the outside in, with one reader for each nested level: message,
  // PDU, binding list, first binding. Every Next overwrites tag, content and length, so a level's
  // reader has to be created before the next element is read.
  ber::Reader top(data, size);
  if (!top.Next(&tag, &content, &length) || tag != ASN_SEQUENCE) return Parse::BadFormat;
  ber::Reader message(content, length);
  int32_t number;
  if (!message.Next(&tag, &content, &length) || tag != ASN_INTEGER) return Parse::BadFormat;  // version
  if (!message.Next(&tag, &content, &length) || tag != ASN_OCTETSTRING) return Parse::BadFormat;
  if (!CommunityEquals(content, length, session->community)) return Parse::OtherCommunity;
  if (!message.Next(&tag, &content, &length) || tag != SNMP_PDU_RESPONSE) return Parse::BadFormat;
  ber::Reader pdu(content, length);
  if (!pdu.Next(&tag, &content, &length) || tag != ASN_INTEGER || !ber::DecodeInteger(content, length, &number))
    return Parse::BadFormat;
  // Tested before the status fields are stored, so a late answer to an earlier request leaves the
  // caller's errorStatus and errorIndex alone.
  if (number != session->requestId) return Parse::OtherRequest;
  int32_t status, index;
  if (!pdu.Next(&tag, &content, &length) || tag != ASN_INTEGER || !ber::DecodeInteger(content, length, &status))
    return Parse::BadFormat;
  if (errorStatus) *errorStatus = status;
  if (!pdu.Next(&tag, &content, &length) || tag != ASN_INTEGER || !ber::DecodeInteger(content, length, &index))
    return Parse::BadFormat;
  if (errorIndex) *errorIndex = index;
  if (!pdu.Next(&tag, &content, &length) || tag != ASN_SEQUENCE) return Parse::BadFormat;
  ber::Reader list(content, length);
  if (!list.Next(&tag, &content, &length) || tag != ASN_SEQUENCE) return Parse::BadFormat;
  ber::Reader binding(content, length);
  // The answered name is checked for its type only; the caller's binding keeps the name it was
  // sent with.
  if (!binding.Next(&tag, &content, &length) || tag != ASN_OBJECTIDENTIFIER) return Parse::BadFormat;
  if (!binding.Next(&tag, &content, &length)) return Parse::BadFormat;
  // Without a binding to fill, a well-formed answer still counts as success and its value is not
  // decoded.
  if (!bindings || !bindings->list || bindings->len == 0) return Parse::Answered;

  AsnAny value{};
  value.asnType = tag;
  switch (tag) {
    case ASN_INTEGER:
      if (!ber::DecodeInteger(content, length, &number)) return Parse::BadFormat;
      value.asnValue.number = number;
      break;
    case ASN_COUNTER32:
    case ASN_GAUGE32:
    case ASN_TIMETICKS:
      if (!ber::DecodeUnsigned(content, length, &value.asnValue.unsigned32)) return Parse::BadFormat;
      break;
    case ASN_OCTETSTRING:
    case ASN_NULL:
    case ASN_SEQUENCE:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
      if (!CopyStream(content, length, &value.asnValue.string)) return Parse::NoMemory;
      break;
    case ASN_OBJECTIDENTIFIER: {
      std::vector<UINT> ids;
      if (!ber::DecodeObjectIdentifier(content, length, &ids, kMaxAnsweredComponents)) return Parse::BadFormat;
      UINT* array = static_cast<UINT*>(OwnSnmpMemAlloc(static_cast<UINT>(ids.size() * sizeof(UINT))));
      if (!array) return Parse::NoMemory;
      // The identifiers move from the vector into a block of their own, since the caller releases
      // them with OwnSnmpOidFree.
      std::memcpy(array, ids.data(), ids.size() * sizeof(UINT));
      value.asnValue.object.ids = array;
      value.asnValue.object.idLength = static_cast<UINT>(ids.size());
      break;
    }
    default:
      return Parse::BadFormat;
  }
  // The old value is released only now that the new one is complete; after a decoding or memory
  // failure the binding still holds what it had.
  FreeValue(&bindings->list[0].value);
  bindings->list[0].value = value;
  return Parse::Answered;
}

// Builds the message from the inside out: name and value pairs, their list, the PDU, then the
// outer sequence. It fails only when a binding's name cannot be encoded.
bool BuildMessage(const OwnSession* session, BYTE pduType, const RFC1157VarBindList* bindings, std::vector<BYTE>* out) {
  std::vector<ber::Element> list;
  for (UINT i = 0; bindings && bindings->list && i < bindings->len; ++i) {
    const SnmpVarBind& b = bindings->list[i];
    ber::Element name;
    if (!ber::ObjectIdentifier(b.name.ids, b.name.idLength, &name)) return false;
    std::vector<ber::Element> pair{name};
    if (b.value.asnType == ASN_NULL) pair.push_back(ber::Null());
    list.push_back(ber::Constructed(ASN_SEQUENCE, pair));
  }
  const BYTE* community = reinterpret_cast<const BYTE*>(session->community);
  // After the request number come error status and error index, both 0 in a request; ReadAnswer
  // reads the same three numbers in this order. The leading 0 of the outer sequence stands for
  // SNMP version 1.
  ber::Element pdu = ber::Constructed(
      pduType, {ber::Integer(session->requestId), ber::Integer(0), ber::Integer(0), ber::Constructed(ASN_SEQUENCE, list)});
  *out = ber::Encode(ber::Constructed(
      ASN_SEQUENCE,
      {ber::Integer(0), ber::OctetString(community, community ? std::strlen(session->community) : 0), pdu}));
  return true;
}

}  // namespace

LPSNMP_MGR_SESSION OwnSnmpOpen(LPSTR agent, LPSTR community, INT timeout, INT retries) {
  OwnSession* s = static_cast<OwnSession*>(LocalAlloc(LPTR, sizeof(OwnSession)));
  if (!s) {
    SetLastError(ERROR_INVALID_FUNCTION);  // no memory for the session
    return nullptr;
  }
  // The zero from LPTR is not the invalid socket value, so it is set before any step can fail; the
  // cleanup below relies on it to know whether there is a socket to close.
  s->socket = INVALID_SOCKET;
  WSADATA data{};
  if (int e = WSAStartup(kWinsockVersion, &data)) {
    LocalFree(s);
    SetLastError(static_cast<DWORD>(e));
    return nullptr;
  }
  DWORD error = 0;
  if (data.wVersion != kWinsockVersion) {
    error = ERROR_READ_FAULT;  // not the asked version 1.1
  } else if ((s->socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) == INVALID_SOCKET) {
    error = static_cast<DWORD>(WSAGetLastError());
  } else {
    s->peer.sin_family = AF_INET;
    s->peer.sin_port = htons(kAgentPort);
    // Dotted addresses are converted directly; INADDR_NONE means the text is not one, and it is
    // then looked up as a host name.
    ULONG address = agent ? inet_addr(agent) : INADDR_NONE;
    if (address == INADDR_NONE) {
      HOSTENT* host = agent ? gethostbyname(agent) : nullptr;
      if (!host || !host->h_addr_list || !host->h_addr_list[0]) {
        error = static_cast<DWORD>(WSAGetLastError());
        // The cleanup runs only for a nonzero error, so a failed lookup that left no code behind,
        // as with a null agent, gets one here.
        if (!error) error = WSAHOST_NOT_FOUND;
      } else {
        std::memcpy(&address, host->h_addr_list[0], sizeof address);
      }
    }
    if (!error) {
      s->peer.sin_addr.s_addr = address;
      // Connecting a UDP socket sends nothing. It fixes the peer, so that send and recv need no
      // address, datagrams from elsewhere are dropped, and an unreachable port is reported on this
      // socket.
      if (connect(s->socket, reinterpret_cast<SOCKADDR*>(&s->peer), sizeof s->peer) == SOCKET_ERROR)
        error = static_cast<DWORD>(WSAGetLastError());
    }
  }
  if (error) {
    if (s->socket != INVALID_SOCKET) closesocket(s->socket);
    WSACleanup();
    LocalFree(s);
    // Set last, because the cleanup calls before it may change the thread's last error.
    SetLastError(error);
    return nullptr;
  }
  s->community = community;
  s->timeout = timeout;
  s->retries = retries;
  s->requestId = 256;
  return s;
}

BOOL OwnSnmpClose(LPSNMP_MGR_SESSION session) {
  OwnSession* s = static_cast<OwnSession*>(session);
  if (!s) return TRUE;
  if (s->socket != INVALID_SOCKET) closesocket(s->socket);
  // Balances the WSAStartup of OwnSnmpOpen; each opened session holds one.
  WSACleanup();
  LocalFree(s);
  return TRUE;
}

INT OwnSnmpRequest(LPSNMP_MGR_SESSION session, BYTE pduType, RFC1157VarBindList* bindings, AsnInteger32* errorStatus,
                   AsnInteger32* errorIndex) {
  OwnSession* s = static_cast<OwnSession*>(session);
  if (!s) return Fail(ERROR_INVALID_PARAMETER);
  // Raised once for each request and not for each try, so an answer to any try of this request is
  // accepted. The first request of a session carries 257.
  s->requestId++;
  std::vector<BYTE> message;
  if (!BuildMessage(s, pduType, bindings, &message)) return Fail(ERROR_INVALID_PARAMETER);

  // Every try sends the same message and waits its own time. Within that time an answer to an
  // earlier request (a late one of a slow device) and a port-unreachable report are put aside
  // and the wait goes on; neither ends the try nor starts the next one early.
  int stale = 0;
  // A silent agent costs 5 tries of 500 ms, about 2.5 seconds, before the request fails with
  // kSnmpNoAnswer.
  for (int attempt = 0; attempt < kSnmpTries; ++attempt) {
    if (!SendMessage(s->socket, message)) return Fail(0xFFFFFFFFu);
    ULONGLONG end = GetTickCount64() + kSnmpAnswerWaitMs;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
      // Waits only for the rest of the try: after a stale answer at 200 ms, 300 ms remain. The
      // loop condition keeps end - now above zero, so the unsigned difference cannot wrap.
      if (!AnswerWaiting(s->socket, static_cast<DWORD>(end - now))) break;
      int n = recv(s->socket, reinterpret_cast<char*>(s->buffer), sizeof s->buffer, 0);
      if (n < 0) {
        if (WSAGetLastError() == WSAECONNRESET) continue;  // nothing listens (yet) on the agent's port
        return Fail(0xFFFFFFFFu);
      }
      switch (ReadAnswer(s, s->buffer, static_cast<size_t>(n), bindings, errorStatus, errorIndex)) {
        case Parse::Answered: return 1;
        case Parse::BadFormat: return Fail(ERROR_BAD_FORMAT);
        case Parse::OtherCommunity: return Fail(ERROR_ACCESS_DENIED);
        case Parse::NoMemory: return Fail(ERROR_NOT_ENOUGH_MEMORY);
        case Parse::OtherRequest:
          // The count runs across all tries of the request; the fifth stale answer ends it.
          if (++stale == kSnmpMaxStaleAnswers) return Fail(ERROR_PATH_NOT_FOUND);
          break;
      }
    }
  }
  return Fail(kSnmpNoAnswer);
}

// Each dot or the final zero closes a component: ".1.3.6" gives 1, 3, 6, and "1.3." gives 1, 3, 0
// because the end closes an empty one. The result is written to oid only on success.
BOOL OwnSnmpStrToOid(LPSTR text, AsnObjectIdentifier* oid) {
  if (!text || !oid) return FALSE;
  const char* p = text;
  if (*p == '.') ++p;
  std::vector<UINT> ids;
  uint64_t value = 0;
  size_t digits = 0;
  bool first = true;
  for (;; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      if (++digits > kMaxComponentDigits) return FALSE;
      value = value * 10 + static_cast<uint64_t>(c - '0');
      continue;
    }
    if (c != '.' && c != 0) return FALSE;
    // Only the first component may not be empty; later empty ones count as 0.
    if (first && digits == 0) return FALSE;
    if (value > 0xFFFFFFFFu || ids.size() == kMaxParsedComponents) return FALSE;
    ids.push_back(static_cast<UINT>(value));
    value = 0;
    digits = 0;
    first = false;
    if (c == 0) break;
  }
  // The encoding packs the first two components into one number, 40 times the first plus the
  // second (1.3 becomes 43), hence two are required and their ranges are limited.
  if (ids.size() < 2 || ids[0] >= 3 || ids[1] >= 40) return FALSE;
  UINT* array = static_cast<UINT*>(OwnSnmpMemAlloc(static_cast<UINT>(ids.size() * sizeof(UINT))));
  if (!array) return FALSE;
  std::memcpy(array, ids.data(), ids.size() * sizeof(UINT));
  oid->ids = array;
  oid->idLength = static_cast<UINT>(ids.size());
  return TRUE;
}

LPVOID OwnSnmpMemAlloc(UINT bytes) { return LocalAlloc(LPTR, bytes); }

void OwnSnmpMemFree(LPVOID memory) {
  if (memory) LocalFree(memory);
}

// Frees the identifier's array but not the structure itself, and clears it so that a repeated call
// is harmless.
void OwnSnmpOidFree(AsnObjectIdentifier* oid) {
  if (!oid) return;
  OwnSnmpMemFree(oid->ids);
  oid->ids = nullptr;
  oid->idLength = 0;
}

void OwnSnmpVarBindFree(SnmpVarBind* binding) {
  if (!binding) return;
  OwnSnmpOidFree(&binding->name);
  FreeValue(&binding->value);
}

// The bindings lie inside the array, so their names and values are released before the array is.
// The list structure stays with the caller.
void OwnSnmpVarBindListFree(SnmpVarBindList* list) {
  if (!list) return;
  for (UINT i = 0; list->list && i < list->len; ++i) OwnSnmpVarBindFree(&list->list[i]);
  OwnSnmpMemFree(list->list);
  list->list = nullptr;
  list->len = 0;
}
