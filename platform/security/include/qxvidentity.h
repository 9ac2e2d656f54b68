// The identity model behind tokens, for the other families of the layer (registry, spooler):
// who the calling thread is, and whether that identity counts as an administrator.
//
// Administrators are a setting: the file "security.ini" in the system root folder, section
// [Administrators], keys "Users" (comma-separated user names) and "Group" (a Linux group whose
// members are administrators). The file is read only when root owns it and nobody else may
// change it. Without such a file: the user root, the group "lpadmin" and the owner of the
// system root folder. This answers who may ask; what a process can change in the store is what
// the file system lets it write (see qxvstore.h).
#pragma once

#include "winsecurity.h"

#include <string>
#include <sys/types.h>
#include <vector>

struct QxvIdentity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups
  std::string name;           // Linux user name (UTF-8)
  bool administrator = false;
  bool network = false;       // a network logon rather than an interactive one
};

// The identity of the calling thread: the impersonated one, else the process's.
QxvIdentity QxvThreadIdentity();
// The user id of that identity, without gathering the rest of it.
uid_t QxvThreadUid();
// The identity the process runs as.
QxvIdentity QxvProcessIdentity();
// The administrators' group of the setting (by default "lpadmin"); false when it does not exist.
bool QxvAdministratorGroup(gid_t* gid);
// Identity of a Linux user by name; false when there is no such user.
bool QxvIdentityForUser(const std::string& name, bool network, QxvIdentity* out);

// SID text of a Linux user id: "S-1-5-21-<m1>-<m2>-<m3>-<uid>", with the three machine
// sub-authorities taken from /etc/machine-id.
std::string QxvUserSidText(uid_t uid);
// The uid a user SID text names; false when the text is not a user SID of this machine.
bool QxvUidOfSidText(const std::string& sidText, uid_t* uid);

// While an object of this class lives, the calling thread's file identity is the process's own
// (the store and the spool folder are the layer's files, not the impersonated user's).
class QxvProcessFileIdentityScope {
 public:
  QxvProcessFileIdentityScope();
  ~QxvProcessFileIdentityScope();
  QxvProcessFileIdentityScope(const QxvProcessFileIdentityScope&) = delete;
  QxvProcessFileIdentityScope& operator=(const QxvProcessFileIdentityScope&) = delete;

 private:
  bool switched_ = false;
};
