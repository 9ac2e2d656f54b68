// Access tokens, token information and per-thread impersonation.
#include "qxvidentity.h"
#include "sidutil.h"
#include "winbase.h"
#include "winsync.h"
#include "winsecurity.h"
#include "wstr.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Keeps a table of live access tokens and lets a thread take on the identity stored in one.
// Opening, logging on or duplicating copies an identity into a new Token whose address serves as
// the handle; queries and impersonation look that handle up and work on a copy. Impersonation
// stores the identity in a thread-local and switches the thread's file identity, while the
// effective uid and gid stay those of the process. Those effective ids are therefore what
// privilege checks test and what a revert or a scope object returns to.
constexpr uint32_t kTokenMagic = 0x4E4B4F54;  // "TOKN"

struct Token {
  uint32_t magic = kTokenMagic;
  ACCESS_MASK access = 0;
  QxvIdentity identity;
};

// Guards g_tokens and the tokens in it. The set owns them: NewToken adds, and QxvCloseToken is the
// one place that deletes.
std::mutex g_tokensLock;
std::set<Token*> g_tokens;

HANDLE NewToken(const QxvIdentity& id, ACCESS_MASK access) {
  Token* t = new Token;
  t->identity = id;
  t->access = access;
  std::lock_guard<std::mutex> lock(g_tokensLock);
  g_tokens.insert(t);
  return t;
}

// Looks a handle up; copies the token out so that a concurrent close cannot pull it away.
bool FindToken(HANDLE h, Token* copy) {
  std::lock_guard<std::mutex> lock(g_tokensLock);
  // The handle is only compared as an address here, so a stale or foreign value is rejected
  // without being dereferenced.
  auto it = g_tokens.find((Token*)h);
  if (it == g_tokens.end() || (*it)->magic != kTokenMagic) return false;
  *copy = **it;
  return true;
}

// Turns generic rights into token rights, then masks off the generic bits. GENERIC_READ becomes
// 0x00020008 (READ_CONTROL and TOKEN_QUERY); GENERIC_EXECUTE alone becomes 0x00020000, which is
// not enough for GetTokenInformation.
ACCESS_MASK MapTokenAccess(ACCESS_MASK access) {
  if (access & MAXIMUM_ALLOWED) access |= TOKEN_ALL_ACCESS;
  if (access & GENERIC_READ) access |= TOKEN_READ;
  if (access & GENERIC_WRITE) access |= TOKEN_WRITE;
  if (access & GENERIC_EXECUTE) access |= TOKEN_EXECUTE;
  if (access & GENERIC_ALL) access |= TOKEN_ALL_ACCESS;
  return access & (TOKEN_ALL_ACCESS);
}

// The calling thread's impersonated identity, when it has one.
thread_local std::optional<QxvIdentity> t_impersonated;
// True while a QxvProcessFileIdentityScope has put the process's file identity back.
thread_local int t_scopeDepth = 0;

// Sets the calling thread's file identity. The supplementary groups go through the raw system
// call: the C library's setgroups changes every thread of the process.
bool ApplyFileIdentity(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
  bool root = geteuid() == 0;
  if (root) {
    // Regain the process's file identity first so that the group changes are permitted.
    setfsuid(geteuid());
    // Returns before the caller's target ids are set; ImpersonateLoggedOnUser then undoes what was
    // begun.
    if (syscall(SYS_setgroups, groups.size(), groups.data()) != 0) return false;
  }
  setfsgid(gid);
  setfsuid(uid);
  // setfsuid and setfsgid report no error, they return the previous id. Passing -1 changes
  // nothing, so these calls read back the current ids to prove the switch took effect.
  return (uid_t)setfsuid((uid_t)-1) == uid && (gid_t)setfsgid((gid_t)-1) == gid;
}

void RestoreProcessFileIdentity() {
  std::vector<gid_t> groups;
  int n = getgroups(0, nullptr);
  if (n > 0) {
    groups.resize(n);
    n = getgroups(n, groups.data());
    groups.resize(n > 0 ? n : 0);
  }
  setfsuid(geteuid());
  setfsgid(getegid());
  if (geteuid() == 0) syscall(SYS_setgroups, groups.size(), groups.data());
}

void AppendSid(std::vector<std::vector<BYTE>>* sids, std::vector<DWORD>* attrs, std::vector<BYTE> sid, DWORD attr) {
  sids->push_back(std::move(sid));
  attrs->push_back(attr);
}

// Builds TOKEN_USER or TOKEN_GROUPS into a byte block whose pointers point into the caller's buffer.
std::vector<BYTE> BuildInformation(const QxvIdentity& id, TOKEN_INFORMATION_CLASS cls, BYTE* base, bool* ok) {
  *ok = true;
  // The SIDs are collected first because the header size, and so the offset of the first SID,
  // depends on how many there are.
  std::vector<std::vector<BYTE>> sids;
  std::vector<DWORD> attrs;
  std::vector<BYTE> userSid;
  qxvsec::SidFromText(QxvUserSidText(id.uid), &userSid);
  size_t header = 0;
  if (cls == TokenUser) {
    AppendSid(&sids, &attrs, userSid, 0);
    header = sizeof(TOKEN_USER);
  } else if (cls == TokenGroups) {
    const DWORD kOn = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
    AppendSid(&sids, &attrs, qxvsec::SidFromParts(1, {SECURITY_WORLD_RID}), kOn);
    std::vector<gid_t> groups = id.groups;
    // The primary group may be missing from the supplementary list; it is put in front only then,
    // so it is not listed twice.
    if (std::find(groups.begin(), groups.end(), id.gid) == groups.end()) groups.insert(groups.begin(), id.gid);
    for (gid_t g : groups) AppendSid(&sids, &attrs, qxvsec::SidFromParts(22, {2, (DWORD)g}), kOn);
    if (id.administrator)
      AppendSid(&sids, &attrs, qxvsec::SidFromParts(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}),
                kOn | SE_GROUP_OWNER);
    AppendSid(&sids, &attrs, qxvsec::SidFromParts(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}), kOn);
    AppendSid(&sids, &attrs,
              qxvsec::SidFromParts(5, {id.network ? (DWORD)SECURITY_NETWORK_RID : (DWORD)SECURITY_INTERACTIVE_RID}), kOn);
    AppendSid(&sids, &attrs, qxvsec::SidFromParts(5, {SECURITY_AUTHENTICATED_USER_RID}), kOn);
    // TOKEN_GROUPS already contains one entry, so the size counts from the offset of Groups. With
    // 64-bit pointers, an ordinary user with one group has five entries: 8 + 5 * 16 = 88 bytes,
    // then 68 bytes of SIDs, 156 in all.
    header = offsetof(TOKEN_GROUPS, Groups) + sids.size() * sizeof(SID_AND_ATTRIBUTES);
  } else {
    *ok = false;
    return {};
  }
  size_t total = header;
  for (auto& s : sids) total += s.size();
  std::vector<BYTE> block(total);
  SID_AND_ATTRIBUTES* entries;
  if (cls == TokenUser) {
    entries = &((TOKEN_USER*)block.data())->User;
  } else {
    TOKEN_GROUPS* g = (TOKEN_GROUPS*)block.data();
    g->GroupCount = (DWORD)sids.size();
    entries = g->Groups;
  }
  size_t at = header;
  for (size_t i = 0; i < sids.size(); i++) {
    memcpy(block.data() + at, sids[i].data(), sids[i].size());
    // Points into the caller's buffer, not into block, so the block is meaningful only once copied
    // to exactly base.
    entries[i].Sid = base + at;
    entries[i].Attributes = attrs[i];
    at += sids[i].size();
  }
  return block;
}

}  // namespace

QxvIdentity QxvThreadIdentity() {
  if (t_impersonated) return *t_impersonated;
  return QxvProcessIdentity();
}

// Avoids the group and administrator lookups that QxvThreadIdentity makes for a thread without a
// token.
uid_t QxvThreadUid() { return t_impersonated ? t_impersonated->uid : geteuid(); }

QxvProcessFileIdentityScope::QxvProcessFileIdentityScope() {
  // Only the outermost scope switches. With two nested scopes the depth goes 0, 1, 2 and back, and
  // the identity is reapplied when the outer one brings it to 0. Without impersonation nothing is
  // counted.
  if (t_impersonated && t_scopeDepth++ == 0) {
    RestoreProcessFileIdentity();
    switched_ = true;
  }
}

QxvProcessFileIdentityScope::~QxvProcessFileIdentityScope() {
  // After a RevertToSelf inside the scope there is no identity to reapply, and the depth is
  // already zero.
  if (!t_impersonated) return;
  if (--t_scopeDepth == 0 && switched_) {
    ApplyFileIdentity(t_impersonated->uid, t_impersonated->gid, t_impersonated->groups);
  }
}

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (!TokenHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (ProcessHandle != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *TokenHandle = NewToken(QxvProcessIdentity(), MapTokenAccess(DesiredAccess));
  return TRUE;
}

BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle) {
  if (!TokenHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *TokenHandle = nullptr;
  if (ThreadHandle != GetCurrentThread()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Callers usually take ERROR_NO_TOKEN as the sign to use OpenProcessToken instead.
  if (!t_impersonated) {
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  *TokenHandle = NewToken(*t_impersonated, MapTokenAccess(DesiredAccess));
  return TRUE;
}

// Meant to be called twice: first with a null or short buffer, which fails with
// ERROR_INSUFFICIENT_BUFFER but stores the needed size in *ReturnLength, then with a buffer of
// that size. The block is built anew each time.
BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS cls, LPVOID TokenInformation,
                         DWORD TokenInformationLength, PDWORD ReturnLength) {
  Token t;
  if (!FindToken(TokenHandle, &t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(t.access & TOKEN_QUERY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!ReturnLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool ok;
  std::vector<BYTE> block = BuildInformation(t.identity, cls, (BYTE*)TokenInformation, &ok);
  if (!ok) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *ReturnLength = (DWORD)block.size();
  if (!TokenInformation || TokenInformationLength < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(TokenInformation, block.data(), block.size());
  return TRUE;
}

BOOL ImpersonateLoggedOnUser(HANDLE hToken) {
  Token t;
  if (!FindToken(hToken, &t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const QxvIdentity& id = t.identity;
  bool self = id.uid == geteuid();
  if (!self && geteuid() != 0) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
  }
  // A root process goes through the switch even for its own uid, since the token's groups may
  // differ or another user may still be impersonated. A non-root process can only name itself here
  // and needs no switch.
  if (!self || geteuid() == 0) {
    if (!ApplyFileIdentity(id.uid, id.gid, id.groups)) {
      // The switch may have stopped halfway, so it is undone; a failed call also ends any earlier
      // impersonation.
      RestoreProcessFileIdentity();
      t_impersonated.reset();
      SetLastError(ERROR_PRIVILEGE_NOT_HELD);
      return FALSE;
    }
  }
  // A separate copy, so the token may be closed while the thread goes on impersonating.
  t_impersonated = id;
  t_scopeDepth = 0;
  return TRUE;
}

// Always puts the process's file identity back: a thread created while another impersonated
// starts with that file identity (Linux copies it to new threads) but without the token.
BOOL RevertToSelf() {
  RestoreProcessFileIdentity();
  t_impersonated.reset();
  t_scopeDepth = 0;
  return TRUE;
}

BOOL QxvLogonUserW(LPCWSTR userName, DWORD flags, PHANDLE TokenHandle) {
  if (!userName || !TokenHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  QxvIdentity id;
  if (!QxvIdentityForUser(Utf16ToUtf8(userName), (flags & QXV_LOGON_NETWORK) != 0, &id)) {
    SetLastError(ERROR_NO_SUCH_USER);
    return FALSE;
  }
  // Checked after the lookup because the uid is needed, so an unknown name gives
  // ERROR_NO_SUCH_USER to every caller.
  if (geteuid() != 0 && id.uid != geteuid()) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
  }
  *TokenHandle = NewToken(id, TOKEN_ALL_ACCESS);
  return TRUE;
}

HANDLE QxvDuplicateToken(HANDLE hToken) {
  Token t;
  if (!FindToken(hToken, &t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The copy keeps the original's access rights and has to be closed on its own.
  return NewToken(t.identity, t.access);
}

BOOL QxvCloseToken(HANDLE hToken) {
  // Held until the entry is erased, so FindToken in another thread sees either a whole token or
  // none.
  std::lock_guard<std::mutex> lock(g_tokensLock);
  auto it = g_tokens.find((Token*)hToken);
  if (it == g_tokens.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  (*it)->magic = 0;
  delete *it;
  g_tokens.erase(it);
  return TRUE;
}
