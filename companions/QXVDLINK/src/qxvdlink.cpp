// The stand-in device-link library: every entry point answers from the description of the
// device at the address given to the configuration check and the access (devices/<address>.ini,
// read through the reader QXVLIBWB shares) and appends one line per call to
// devices/<address>.log. Passwords are compared, never logged.
#include "qxvdlink.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "authrecords.h"
#include "devicedescription.h"
#include "sheetdata.h"

using qxvlibwb::DeviceDescription;
using qxvlibwb::ToNumber;

// C linkage keeps the names unmangled, so callers can bind them by name, and default visibility
// keeps them exported when the library is built with hidden symbols.
#define VXLK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One row of a description section, split into its fields. Trailing fields may be left out, so
// fields are read through Field unless the index is already checked.
typedef std::vector<std::string> Row;

// What the library remembers of an open handle between calls. The description itself is not kept:
// each call opens it again by address.
struct Access {
  std::string address;
  // Set or cleared by the outcome of each login, cleared by the logout and read by MayQuery.
  bool loggedIn = false;
  std::string detail;  // the detail text of the handle's last failure
};

// Guards g_access, g_next and g_detail. The exported functions that use them take it, and the
// helpers expect it to be held. It is not recursive, so a helper must not lock it and no locking
// entry point may call another.
std::mutex g_mutex;
// A map keeps its elements in place when others are added or erased, so the pointer Open returns
// holds until that handle itself is erased.
std::map<VxlkHandle, Access> g_access;
// Starts at 1 because 0 is what VXLKAccessInit returns on failure.
VxlkHandle g_next = 1;
std::string g_detail;  // the detail of a failure before a handle exists

// A field past the end of the row reads as empty text, which lets the Fill functions accept short
// rows.
std::string Field(const Row& r, size_t i) { return i < r.size() ? r[i] : std::string(); }

// Clears the whole field, then copies at most size - 1 bytes, so the text is zero-terminated and
// no stale bytes remain. With a 32-byte field, 31 bytes fit whole and a 40-byte text is cut to 31.
// The size must be at least 1.
void CopyText(char* to, size_t size, const std::string& text) {
  std::memset(to, 0, size);
  std::memcpy(to, text.data(), text.size() < size ? text.size() : size - 1);
}

// A result the description forces on a call ([Results]), else `result`.
int Forced(const DeviceDescription& d, const char* call, int result) { return d.Number("Results", call, result); }

// The detail text a forced result 4 comes with ([Details]).
std::string ForcedDetail(const DeviceDescription& d, const char* call) { return d.Text("Details", call, "DeviceError"); }

// Opens the description of a handle's device and logs the call; null when the handle is unknown.
Access* Open(VxlkHandle h, const char* line, DeviceDescription* d) {
  auto it = g_access.find(h);
  // A description that cannot be opened gives null as well, and in both cases nothing is logged.
  if (it == g_access.end() || !d->Open(it->second.address.c_str())) return nullptr;
  // The line is written before the caller checks its other arguments, so calls that are then
  // refused still appear in the log.
  d->Log(line);
  return &it->second;
}

// Returns 4, which tells the caller that a text is waiting for VXLKGetErrorDetail. The text stays
// on the handle until a later failure replaces it, as success does not clear it.
int Fail(Access* a, const std::string& detail) {
  a->detail = detail;
  return VXLK_DETAIL;
}

// Finishes a call: a forced result replaces `result`; a 4 keeps or takes its detail text.
int Finish(Access* a, const DeviceDescription& d, const char* call, int result) {
  int forced = Forced(d, call, result);
  // A call that failed with 4 by itself and is also forced to 4 keeps its own text, such as
  // AuthIllegalPassword. A call that succeeded and is forced to 4 takes the text from [Details].
  if (forced != result && forced == VXLK_DETAIL) a->detail = ForcedDetail(d, call);
  return forced;
}

// Either user authentication or account tracking is enough, and an entry that is left out counts
// as "None".
bool Authenticates(const DeviceDescription& d) {
  return d.Text("Vexlink", "AuthType", "None") != "None" || d.Text("Vexlink", "AccountTrack", "None") != "None";
}

// A query that is not a driver form needs a login on a device that authenticates.
bool MayQuery(Access* a, const DeviceDescription& d) { return a->loggedIn || !Authenticates(d); }

// A driver form's password must equal the device's driver user password.
bool DriverPasswordMatches(const DeviceDescription& d, const char* password) {
  // The null test comes first because comparing a std::string with a null pointer is undefined.
  return password && d.Text("Vexlink", "DriverUserPassword") == password;
}

// Name and password must match in the same row, and when a name is listed twice either of its
// passwords passes. A null name or password matches nothing.
bool PairMatches(const DeviceDescription& d, const char* section, const char* name, const char* password) {
  for (const Row& r : d.Rows(section))
    if (name && password && Field(r, 0) == name && Field(r, 1) == password) return true;
  return false;
}

void FillHeaderFooter(const DeviceDescription& d, void* out) {
  auto* record = static_cast<DeviceHeaderFooterRecord*>(out);
  // The buffer arrives as an untyped pointer, so the caller must provide room for the whole
  // record, all of which is written here.
  std::memset(record, 0, sizeof *record);
  std::vector<Row> rows = d.Rows("HeaderFooter");
  int n = 0;
  for (const Row& r : rows) {
    // Rows beyond the record's capacity are dropped.
    if (n == kDeviceHeaderFooterEntries) break;
    BYTE* e = record->entries[n++];
    CopyText(reinterpret_cast<char*>(e), 34, "On");
    CopyText(reinterpret_cast<char*>(e + kDeviceHeaderFooterNameOffset), kDeviceHeaderFooterNameBytes, Field(r, 0));
  }
  // Set even when the description has no rows, so an empty list shows as loaded with a count of 0.
  record->nLoaded = 1;
  record->nCount = static_cast<int16_t>(n);
}

// Overlay rows: number|name|size|direction|colour|pages|resolution.
void FillOverlays(const DeviceDescription& d, const VxlkRangeRequest* range, void* out) {
  auto* list = static_cast<DeviceOverlayListRecord*>(out);
  std::memset(list, 0, sizeof *list);
  // The requested count can only lower the limit: a null range, or a count that is zero, negative
  // or not below the capacity, gives the full capacity.
  int room = range && range->count > 0 && range->count < kDeviceOverlayEntries ? range->count : kDeviceOverlayEntries;
  int n = 0;
  for (const Row& r : d.Rows("Overlays")) {
    if (n == room) break;
    BYTE* e = list->entries[n++];
    int32_t number = ToNumber(Field(r, 0));
    // The entry is a plain byte array, so numbers are copied with memcpy, which needs no
    // alignment.
    std::memcpy(e, &number, 4);
    e[4] = 1;
    std::string name = Field(r, 1);
    // The name takes bytes 5 to 36 and has no terminator when it is 32 bytes or longer, so a
    // reader must stop at 32. The text fields that follow at 37, 69 and 101 do keep their
    // terminator.
    std::memcpy(e + 5, name.data(), name.size() < 32 ? name.size() : 32);
    CopyText(reinterpret_cast<char*>(e + 37), 32, Field(r, 2));
    CopyText(reinterpret_cast<char*>(e + 69), 32, Field(r, 3));
    CopyText(reinterpret_cast<char*>(e + 101), 32, Field(r, 4));
    int16_t pages = static_cast<int16_t>(ToNumber(Field(r, 5)));
    // The page count takes bytes 134 and 135. The bytes skipped before it and up to 152 stay zero
    // from the memset.
    std::memcpy(e + 134, &pages, 2);
    CopyText(reinterpret_cast<char*>(e + 152), 32, Field(r, 6));
  }
  list->nCount = n;
}

// Rows "number|name|valid" (valid 1 when left out). A name is copied up to the field's 43
// bytes, without a terminator when it fills them; [Vexlink] FileCount= writes another count
// than the rows given, as a device may report one.
void FillFiles(const DeviceDescription& d, const VxlkRangeRequest* range, void* out) {
  auto* list = static_cast<VxlkFileInfoList*>(out);
  std::memset(list, 0, sizeof *list);
  // The same limit as for overlays, here with eight places: a count of 3 gives at most 3 entries,
  // while 0 or 20 gives up to 8.
  int room = range && range->count > 0 && range->count < kVxlkFileEntries ? range->count : kVxlkFileEntries;
  int n = 0;
  for (const Row& r : d.Rows("Files")) {
    if (n == room) break;
    VxlkFileInfoEntry& e = list->entries[n++];
    e.number = static_cast<int32_t>(ToNumber(Field(r, 0)));
    const std::string valid = Field(r, 2);
    // The condition covers both tests before the choice is made: an empty field or "2" gives 1,
    // and "0" gives 0.
    e.valid = valid.empty() || ToNumber(valid) != 0 ? 1 : 0;
    const std::string name = Field(r, 1);
    std::memcpy(e.name, name.data(), name.size() < kVxlkFileNameBytes ? name.size() : kVxlkFileNameBytes);
  }
  const std::string count = d.Text("Vexlink", "FileCount");
  // With three rows and FileCount=12 the record says 12 while entries[3] onwards stay zero, so a
  // reader has to limit the count to the eight entries itself.
  list->count = static_cast<int16_t>(count.empty() ? n : ToNumber(count));
}

// Middle-server field rows: id|kind|label|input mode|values by kind (1: text, then the entry
// style (1 plain when not given, 2 password), the character rule and the minimum length; 5, 9,
// 10: text; 2: value, minimum, maximum, then the entry style (1 when not given); 3: value,
// first, second; 4: date layout; 6 and 7: value, then the list's items).
void FillMiddleServer(const DeviceDescription& d, const char* language, void* out) {
  auto* record = static_cast<MsSettingRecord*>(out);
  // Also sets each choice list's count to 0, which the loop for kinds 6 and 7 relies on.
  std::memset(record, 0, sizeof *record);
  CopyText(record->header, sizeof record->header, d.Text("Device", "Name"));
  int n = 0;
  for (const Row& r : d.Rows("MiddleServerFields")) {
    // Rows past the record's field slots are dropped.
    if (n == kMsSettingFieldSlots) break;
    MsFieldDefinition& f = record->fields[n++];
    CopyText(f.id, sizeof f.id, Field(r, 0));
    f.kind = static_cast<BYTE>(ToNumber(Field(r, 1)));
    CopyText(f.label, sizeof f.label, Field(r, 2));
    f.inputMode = static_cast<BYTE>(ToNumber(Field(r, 3)));
    f.displayMode = 1;
    // The kind decides which member receives the remaining fields. A kind without a case keeps its
    // id, label and input mode and still counts as a field.
    switch (f.kind) {
      case 1:
        CopyText(f.k1.text, sizeof f.k1.text, Field(r, 4));
        // An empty or missing style becomes 1, while the rule and minimum length after it have no
        // such default.
        f.k1.style = static_cast<BYTE>(Field(r, 5).empty() ? 1 : ToNumber(Field(r, 5)));
        f.k1.rule = static_cast<BYTE>(ToNumber(Field(r, 6)));
        f.k1.minLength = static_cast<BYTE>(ToNumber(Field(r, 7)));
        break;
      case 2:
        f.k2.value = ToNumber(Field(r, 4));
        f.k2.minimum = ToNumber(Field(r, 5));
        f.k2.maximum = ToNumber(Field(r, 6));
        f.k2.style = static_cast<BYTE>(Field(r, 7).empty() ? 1 : ToNumber(Field(r, 7)));
        break;
      case 3:
        f.k3.value = static_cast<BYTE>(ToNumber(Field(r, 4)));
        CopyText(f.k3.first, sizeof f.k3.first, Field(r, 5));
        CopyText(f.k3.second, sizeof f.k3.second, Field(r, 6));
        break;
      case 4: f.k4.layout = static_cast<BYTE>(ToNumber(Field(r, 4))); break;
      case 5: CopyText(f.k5.text, sizeof f.k5.text, Field(r, 4)); break;
      case 6:
      case 7: {
        // Both kinds share the list type and the row layout, but only kind 6 stores field 4 as its
        // value.
        MsChoiceList& list = f.kind == 6 ? f.k6.list : f.k7.list;
        if (f.kind == 6) CopyText(f.k6.value, sizeof f.k6.value, Field(r, 4));
        // Items start at field 5. A row id|6|label|1|A|A|B gives the value A and the items A and B
        // with a count of 2. Items beyond kMsChoiceMax are dropped.
        for (size_t i = 5; i < r.size() && list.count < kMsChoiceMax; ++i) {
          // Each item has a single text in the row, which serves as both its value and its display
          // text.
          CopyText(list.items[list.count].value, sizeof list.items[0].value, r[i]);
          CopyText(list.items[list.count].display, sizeof list.items[0].display, r[i]);
          ++list.count;
        }
        break;
      }
      case 9: CopyText(f.k9.text, sizeof f.k9.text, Field(r, 4)); break;
      case 10: CopyText(f.k10.text, sizeof f.k10.text, Field(r, 4)); break;
      default: break;
    }
  }
  record->count = static_cast<int16_t>(n);
  // The language code is appended after a space, which lets a caller see in the record which
  // language it asked for. A null code adds only the space.
  CopyText(record->trailer, sizeof record->trailer, d.Text("MiddleServer", "Trailer") + " " + (language ? language : ""));
}

}  // namespace

// Needs no handle, so a forced detail goes to g_detail, where VXLKGetErrorDetail finds it when
// given a handle that is not open, such as 0.
VXLK_EXPORT int VXLKConfigurationCheck(double version, double base, const char* address, VxlkConfiguration* out) {
  std::lock_guard<std::mutex> hold(g_mutex);
  DeviceDescription d;
  // A null record or an unknown device gives the failure without text, and neither is logged.
  if (!out || !d.Open(address)) return VXLK_FAILED;
  char line[96];
  // snprintf cuts the line at the buffer's end, so very large version numbers cannot overflow it.
  std::snprintf(line, sizeof line, "VXLKConfigurationCheck %.1f %.1f", version, base);
  d.Log(line);
  std::memset(out, 0, sizeof *out);
  out->port = static_cast<uint16_t>(d.Number("Vexlink", "Port", VXLK_DEFAULT_PORT));
  out->connectionFlag = static_cast<uint8_t>(d.Number("Vexlink", "ConnectionFlag", 0));
  out->refused = static_cast<uint8_t>(d.Number("Vexlink", "Refused", 0));
  out->driverPasswordInterface = static_cast<uint32_t>(d.Number("Vexlink", "DriverPassword", 0));
  // The record is already filled at this point, so the caller receives the device's values even
  // when the result is forced to a failure.
  int result = Forced(d, "VXLKConfigurationCheck", VXLK_OK);
  if (result == VXLK_DETAIL) g_detail = ForcedDetail(d, "VXLKConfigurationCheck");
  return result;
}

// There is nothing to prepare, so it takes no lock and writes no log line, but the name must stay
// exported for callers that bind it.
VXLK_EXPORT void VXLKAccessWarmUp() {}

// Opens a handle for the device and returns 0 on failure. The port and the flag are only logged,
// not compared with what the configuration check gave out.
VXLK_EXPORT VxlkHandle VXLKAccessInit(double version, int32_t, int32_t, const char* address, uint16_t port,
                                      uint8_t connectionFlag) {
  std::lock_guard<std::mutex> hold(g_mutex);
  DeviceDescription d;
  if (!d.Open(address)) {
    g_detail = "DeviceNotFound";
    return 0;
  }
  char line[96];
  std::snprintf(line, sizeof line, "VXLKAccessInit %.1f port %u flag %u", version, port, connectionFlag);
  d.Log(line);
  // The return value is a handle and has no room for a result code, so any forced value other than
  // 0 becomes handle 0 with its text in g_detail.
  if (Forced(d, "VXLKAccessInit", VXLK_OK) != VXLK_OK) {
    g_detail = ForcedDetail(d, "VXLKAccessInit");
    return 0;
  }
  VxlkHandle h = g_next++;
  // Indexing creates the entry, which starts logged out and without a detail text.
  g_access[h].address = address;
  return h;
}

VXLK_EXPORT void VXLKAccessEnd(VxlkHandle h) {
  std::lock_guard<std::mutex> hold(g_mutex);
  DeviceDescription d;
  // The call is logged through the entry before the entry is erased. An unknown handle changes
  // nothing.
  if (Open(h, "VXLKAccessEnd", &d)) g_access.erase(h);
}

// The returned text belongs to the library and must not be freed. It is valid until the next
// failure replaces it or the handle is ended, so a caller that needs it longer copies it.
VXLK_EXPORT const char* VXLKGetErrorDetail(VxlkHandle h) {
  std::lock_guard<std::mutex> hold(g_mutex);
  auto it = g_access.find(h);
  // An unknown handle, including the 0 of a failed VXLKAccessInit, gets the text of the last
  // failure that had no handle.
  return it == g_access.end() ? g_detail.c_str() : it->second.detail.c_str();
}

// The authentication servers the device names: a 16-bit count at +48 of the capability and
// entries of 36 bytes from +50 (16-bit number, the name in UTF-8, zero-terminated), in the room
// the authentication-type text leaves (20 entries). "ServerCount" reports another count.
static void FillAuthServers(const DeviceDescription& d, VxlkAuthCapability* out) {
  constexpr size_t kCountAt = 48, kEntriesAt = 50, kEntryBytes = 36;
  // The track type begins at 770, so (770 - 50) / 36 = 20 entries fit, and the last one ends
  // exactly where that field starts. A larger entry or start offset lowers the room by itself.
  constexpr int kRoom = static_cast<int>((offsetof(VxlkAuthCapability, accountTrackType) - kEntriesAt) / kEntryBytes);
  BYTE* bytes = reinterpret_cast<BYTE*>(out);
  int n = 0;
  for (const Row& r : d.Rows("VexlinkServers")) {
    if (n == kRoom) break;
    // Entry 0 starts at byte 50, entry 1 at 86 and entry 19 at 734.
    BYTE* e = bytes + kEntriesAt + static_cast<size_t>(n++) * kEntryBytes;
    const uint16_t number = static_cast<uint16_t>(ToNumber(Field(r, 0)));
    std::memcpy(e, &number, sizeof number);
    // The two bytes of the number leave 34 for the name, so at most 33 bytes of it are kept before
    // the terminator.
    CopyText(reinterpret_cast<char*>(e + 2), kEntryBytes - 2, Field(r, 1));
  }
  const uint16_t count = static_cast<uint16_t>(d.Number("Vexlink", "ServerCount", n));
  std::memcpy(bytes + kCountAt, &count, sizeof count);
}

VXLK_EXPORT int VXLKGetAuthCapability(VxlkHandle h, VxlkAuthCapability* out) {
  std::lock_guard<std::mutex> hold(g_mutex);
  DeviceDescription d;
  Access* a = Open(h, "VXLKGetAuthCapability", &d);
  if (!a || !out) return VXLK_FAILED;
  std::memset(out, 0, sizeof *out);
  CopyText(out->authType, sizeof out->authType, d.Text("Vexlink", "AuthType", "None"));
  CopyText(out->accountTrackType, sizeof out->accountTrackType, d.Text("Vexlink", "AccountTrack", "None"));
  out->loginWithoutCredentials = static_cast<uint8_t>(d.Number("Vexlink", "LoginWithoutCredentials", 0));
  out->middleServerRevision = static_cast<uint32_t>(d.Number("Vexlink", "Revision", 1));
  // Must follow the copy of authType, which clears all 754 bytes of that field and would wipe the
  // server list stored inside it. The type text has to end before byte 48 of the record;
  // "MiddleServer" ends at 28.
  FillAuthServers(d, out);
  return Finish(a, d, "VXLKGetAuthCapability", VXLK_OK);
}

// Takes three forms: a login record, a list of middle-server answers, or neither for a login
// without credentials. The outcome sets the handle's login state, which the queries without a
// driver password depend on.
VXLK_EXPORT int VXLKLogin(VxlkHandle h, const VxlkLoginRecord* login, const char* answerHeader,
                          const VxlkAnswerList* answers) {
  std::lock_guard<std::mutex> hold(g_mutex);
  DeviceDescription d;
  std::string line = "VXLKLogin";
  if (login) {
    // A record of kind 0 for user1 without an account on server 1 logs "VXLKLogin kind 0 user
    // user1 account - server 1". A null and an empty name both appear as "-".
    line += " kind " + std::to_string(login->kind);
    line += std::string(" user ") + (login->userName && *login->userName ? login->userName : "-");
    line += std::string(" account ") + (login->accountName && *login->accountName ? login->accountName : "-");
    line += " server " + std::to_string(login->serverNumber);
  } else if (answers) {
    line += std::string(" answers ") + std::to_string(answers->count) + " header " + (answerHeader ? answerHeader : "-");
    // The count comes from the caller, so the loop also stops at the array's ten entries. Only the
    // field id and whether a value was given are logged, not the value.
    for (int i = 0; i < answers->count && i < kVxlkAnswerEntries; ++i) {
      const VxlkAnswerEntry& e = answers->entries[i];
      line += std::string(" ") + (e.fieldId ? e.fieldId : "?") + (e.valueCount ? "=1" : "=0");
    }
  } else {
    line += " without credentials";
  }
  // Open writes the line, so it has to be complete by now. The credentials are judged afterwards,
  // which puts refused logins in the log as well.
  Access* a = Open(h, line.c_str(), &d);
  if (!a) return VXLK_FAILED;
  const std::string auth = d.Text("Vexlink", "AuthType", "None");
  const std::string track = d.Text("Vexlink", "AccountTrack", "None");
  int result = VXLK_OK;
  if (!login && !answers) {
    if (!d.Number("Vexlink", "LoginWithoutCredentials", 0)) result = Fail(a, "AuthIllegalPassword");
  } else if (answers) {
    // Answers are accepted only by a middle-server device and only when there is at least one.
    // Their contents are not compared with the description.
    if (auth != "MiddleServer" || answers->count <= 0) result = Fail(a, "AuthIllegalPassword");
  } else {
    bool named = login->kind == VXLK_LOGIN_NAMED_USER;
    // The tests run in order and the first that applies refuses. The user comes first: a named
    // user must be in VexlinkUsers, and any other kind needs PublicUser. Then a given account must
    // match VexlinkDepartments. An empty account is refused only where tracking is the sole check:
    // with AuthType None and AccountTrack Password it fails, but with AuthType Device and a
    // matching user it passes.
    if ((auth == "Device" || auth == "Server") && named &&
        !PairMatches(d, "VexlinkUsers", login->userName, login->userPassword))
      result = Fail(a, "AuthIllegalPassword");
    else if ((auth == "Device" || auth == "Server") && !named && !d.Number("Vexlink", "PublicUser", 0))
      result = Fail(a, "AuthIllegalPassword");
    else if (track != "None" && login->accountName && *login->accountName &&
             !PairMatches(d, "VexlinkDepartments", login->accountName, login->accountPassword))
      result = Fail(a, "AuthIllegalPassword");
    else if (track != "None" && (!login->accountName || !*login->accountName) && auth == "None")
      result = Fail(a, "AuthIllegalPassword");
  }
  result = Finish(a, d, "VXLKLogin", result);
  // Taken after Finish, so a forced result also decides the state: a forced 0 logs the handle in,
  // and a forced failure leaves it logged out. A failed login also ends an earlier successful one
  // on the same handle.
  a->loggedIn = result == VXLK_OK;
  return result;
}

VXLK_EXPORT void VXLKLogout(VxlkHandle h) {
  std::lock_guard<std::mutex> hold(g_mutex);
  DeviceDescription d;
  // The handle stays open and can log in again. An unknown handle is ignored.
  if (Access* a = Open(h, "VXLKLogout", &d)) a->loggedIn = false;
}

namespace {

// Shared body of both encryption queries, called with g_mutex held. A separate flag selects the
// driver form, so a null password there is refused as a mismatch instead of falling back to the
// login check.
int Encryption(VxlkHandle h, const char* call, const char* driverPassword, bool driverForm, VxlkEncryptionSetting* out) {
  DeviceDescription d;
  Access* a = Open(h, call, &d);
  if (!a || !out) return VXLK_FAILED;
  // The driver form looks only at the password and ignores the login state, while the other form
  // looks only at the login state. A refusal returns before the record is touched.
  if (driverForm ? !DriverPasswordMatches(d, driverPassword) : !MayQuery(a, d))
    return Finish(a, d, call, Fail(a, driverForm ? "GeneralPasswordMismatch" : "AuthRequired"));
  std::memset(out, 0, sizeof *out);
  CopyText(out->type, sizeof out->type, d.Text("Vexlink", "EncryptionType", "FactoryDefault"));
  std::string phrase = d.Text("Vexlink", "Passphrase");
  // The passphrase may fill all 32 bytes without a terminator and a longer one is cut there, so a
  // reader must stop at 32. A shorter one is followed by zeros from the memset.
  std::memcpy(out->passphrase, phrase.data(), phrase.size() < sizeof out->passphrase ? phrase.size() : sizeof out->passphrase);
  return Finish(a, d, call, VXLK_OK);
}

int Permanent(VxlkHandle h, const char* call, const char* driverPassword, bool driverForm, int32_t selector, void* out) {
  DeviceDescription d;
  std::string line = std::string(call) + " " + std::to_string(selector);
  Access* a = Open(h, line.c_str(), &d);
  // An unknown handle gives 1. On a known handle, a null buffer or any selector but 5 gives 4 with
  // IllegalSelector. This return does not pass through Finish, so [Results] cannot replace it.
  if (!a || !out || selector != VXLK_SELECT_HEADER_FOOTER) return a ? Fail(a, "IllegalSelector") : VXLK_FAILED;
  if (driverForm ? !DriverPasswordMatches(d, driverPassword) : !MayQuery(a, d))
    return Finish(a, d, call, Fail(a, driverForm ? "GeneralPasswordMismatch" : "AuthRequired"));
  FillHeaderFooter(d, out);
  return Finish(a, d, call, VXLK_OK);
}

int FileInfo(VxlkHandle h, const char* call, const char* driverPassword, bool driverForm, int32_t selector,
             const VxlkRangeRequest* range, void* out) {
  DeviceDescription d;
  std::string line = std::string(call) + " " + std::to_string(selector);
  // The range may be null, in which case the log line ends with the selector and the list is
  // limited only by its capacity.
  if (range) line += " from " + std::to_string(range->first) + " count " + std::to_string(range->count);
  Access* a = Open(h, line.c_str(), &d);
  if (!a || !out) return VXLK_FAILED;
  // Checked before anything is written, because the selector decides which record the untyped
  // buffer is taken for.
  if (selector != VXLK_SELECT_FILES && selector != VXLK_SELECT_OVERLAYS) return Fail(a, "IllegalSelector");
  if (driverForm ? !DriverPasswordMatches(d, driverPassword) : !MayQuery(a, d))
    return Finish(a, d, call, Fail(a, driverForm ? "GeneralPasswordMismatch" : "AuthRequired"));
  // The caller's buffer must fit the selector: 388 bytes for the file list, or a whole
  // DeviceOverlayListRecord for the overlays.
  if (selector == VXLK_SELECT_FILES)
    FillFiles(d, range, out);
  else
    FillOverlays(d, range, out);
  return Finish(a, d, call, VXLK_OK);
}

}  // namespace

VXLK_EXPORT int VXLKGetPrinterEncryptionSetting(VxlkHandle h, VxlkEncryptionSetting* out) {
  std::lock_guard<std::mutex> hold(g_mutex);
  // The name passed here is the log text and also the key looked up in [Results] and [Details], so
  // it must match the spelling in the device descriptions.
  return Encryption(h, "VXLKGetPrinterEncryptionSetting", nullptr, false, out);
}

VXLK_EXPORT int VXLKGetPrinterEncryptionSettingForDriver(VxlkHandle h, const char* driverPassword,
                                                         VxlkEncryptionSetting* out) {
  std::lock_guard<std::mutex> hold(g_mutex);
  return Encryption(h, "VXLKGetPrinterEncryptionSettingForDriver", driverPassword, true, out);
}

VXLK_EXPORT int VXLKGetDevicePermanentSetting(VxlkHandle h, int32_t selector, void* out) {
  std::lock_guard<std::mutex> hold(g_mutex);
  // Without a driver password, a device that authenticates answers only after a successful login
  // on this handle.
  return Permanent(h, "VXLKGetDevicePermanentSetting", nullptr, false, selector, out);
}

VXLK_EXPORT int VXLKGetDevicePermanentSettingForDriver(VxlkHandle h, const char* driverPassword, int32_t selector,
                                                       void* out) {
  std::lock_guard<std::mutex> hold(g_mutex);
  // The driver password takes the place of a login, so this works on a handle that never logged
  // in.
  return Permanent(h, "VXLKGetDevicePermanentSettingForDriver", driverPassword, true, selector, out);
}

VXLK_EXPORT int VXLKGetFileInfo(VxlkHandle h, int32_t selector, const VxlkRangeRequest* range, void* out) {
  std::lock_guard<std::mutex> hold(g_mutex);
  return FileInfo(h, "VXLKGetFileInfo", nullptr, false, selector, range, out);
}

VXLK_EXPORT int VXLKGetFileInfoForDriver(VxlkHandle h, const char* driverPassword, int32_t selector,
                                         const VxlkRangeRequest* range, void* out) {
  std::lock_guard<std::mutex> hold(g_mutex);
  return FileInfo(h, "VXLKGetFileInfoForDriver", driverPassword, true, selector, range, out);
}

// Does not test the login state, so the fields can be fetched before a login with answers is made.
VXLK_EXPORT int VXLKGetMiddleServerSetting(VxlkHandle h, const char* languageCode, void* out) {
  std::lock_guard<std::mutex> hold(g_mutex);
  DeviceDescription d;
  std::string line = std::string("VXLKGetMiddleServerSetting ") + (languageCode ? languageCode : "-");
  Access* a = Open(h, line.c_str(), &d);
  if (!a || !out) return VXLK_FAILED;
  // Other devices are refused with NotSupported before the buffer is written. The refusal passes
  // through Finish, so [Results] can replace it.
  if (d.Text("Vexlink", "AuthType", "None") != "MiddleServer") return Finish(a, d, "VXLKGetMiddleServerSetting", Fail(a, "NotSupported"));
  FillMiddleServer(d, languageCode, out);
  return Finish(a, d, "VXLKGetMiddleServerSetting", VXLK_OK);
}

// Bound for the caller's sake; the driver never calls them.
VXLK_EXPORT int VXLKGetDeviceInfo(VxlkHandle, void*) { return VXLK_FAILED; }
// Like its neighbours it returns the failure without text, and it neither looks at the handle nor
// writes a log line.
VXLK_EXPORT int VXLKGetDeviceInfoDetail(VxlkHandle, void*) { return VXLK_FAILED; }
VXLK_EXPORT int VXLKGetAbbrConfiguration(VxlkHandle, void*) { return VXLK_FAILED; }
VXLK_EXPORT int VXLKGetAbbr(VxlkHandle, void*) { return VXLK_FAILED; }
