// Printers: open, add, delete, information levels, per-user and global default DEVMODEs.
#include "spoolimpl.h"

#include "qxvsql.h"
#include "winbase.h"
#include "winreg.h"
#include "wstr.h"

#include <random>

namespace qxvspl {
namespace {

// A printer as held in memory. LoadPrinter and SavePrinter move it between the store and the calls
// here, which change it or pack it into a PRINTER_INFO structure. The server field is neither
// loaded nor saved; ShowAsConnection fills it in.
struct PrinterRec {
  std::u16string name, share, port, driver, comment, location, processor, datatype, parameters, sepFile;
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL, priority = DEF_PRIORITY, defaultPriority = 0, startTime = 0,
        untilTime = 0, status = 0;
  std::vector<BYTE> devmode;
  std::u16string objectGuid;  // set while published
  std::u16string server;      // \\host of a printer seen through a connection, else ""
};

// The server's record of a printer as its connection shows it to the client: named
// \\host\printer on the server \\host, a network printer, not a local one.
void ShowAsConnection(PrinterRec* r, const ConnectionName& c) {
  r->name = c.Text();
  r->server = c.Server();
  // Only these two bits change: a shared local printer, 0x48, is shown as 0x18.
  r->attributes = (r->attributes & ~PRINTER_ATTRIBUTE_LOCAL) | PRINTER_ATTRIBUTE_NETWORK;
}

// Reads the key's values in one go and picks them out by name. Numbers that are not stored take
// the defaults given here, the same ones a fresh PrinterRec has.
PrinterRec LoadPrinter(sqlite3* db, int64_t key) {
  qxvreg::KeyValues v;
  v.Load(db, key);  // a key that cannot be read gives the record of one without values
  PrinterRec r;
  r.name = v.GetString(u"Name");
  r.share = v.GetString(u"Share Name");
  r.port = v.GetString(u"Port");
  r.driver = v.GetString(u"Printer Driver");
  r.comment = v.GetString(u"Description");
  r.location = v.GetString(u"Location");
  r.processor = v.GetString(u"Print Processor");
  r.datatype = v.GetString(u"Datatype");
  r.parameters = v.GetString(u"Parameters");
  r.sepFile = v.GetString(u"Separator File");
  r.attributes = v.GetDword(u"Attributes", PRINTER_ATTRIBUTE_LOCAL);
  r.priority = v.GetDword(u"Priority", DEF_PRIORITY);
  r.defaultPriority = v.GetDword(u"Default Priority", 0);
  r.startTime = v.GetDword(u"StartTime", 0);
  r.untilTime = v.GetDword(u"UntilTime", 0);
  r.status = v.GetDword(u"Status", 0);
  r.objectGuid = v.GetString(u"ObjectGUID");
  DWORD type;
  // The buffer may already be filled when the type turns out to be wrong, so it is cleared in that
  // case too. An empty devmode means the printer has no default of its own.
  if (v.Get(u"Default DevMode", &type, &r.devmode) || type != REG_BINARY) r.devmode.clear();
  return r;
}

// Writes the whole record, not just what changed, so callers load the record, alter it and save it
// under the same key. It stops at the first failure and returns that error to the write callback
// it runs in.
DWORD SavePrinter(sqlite3* db, int64_t key, const PrinterRec& r) {
  using namespace qxvreg;
  const std::pair<const char16_t*, const std::u16string*> texts[] = {
      {u"Name", &r.name},           {u"Share Name", &r.share},         {u"Port", &r.port},
      {u"Printer Driver", &r.driver}, {u"Description", &r.comment},    {u"Location", &r.location},
      {u"Print Processor", &r.processor}, {u"Datatype", &r.datatype},  {u"Parameters", &r.parameters},
      {u"Separator File", &r.sepFile}};
  for (const auto& t : texts) {
    if (DWORD e = SetString(db, key, t.first, *t.second)) return e;
  }
  const std::pair<const char16_t*, DWORD> numbers[] = {
      {u"Attributes", r.attributes}, {u"Priority", r.priority}, {u"Default Priority", r.defaultPriority},
      {u"StartTime", r.startTime},   {u"UntilTime", r.untilTime}, {u"Status", r.status}};
  for (const auto& n : numbers) {
    if (DWORD e = SetDword(db, key, n.first, n.second)) return e;
  }
  // "No default" is stored as a missing value and not as an empty one. Deleting what was not there
  // is therefore no error.
  if (r.devmode.empty()) {
    DWORD e = DeleteValue(db, key, u"Default DevMode");
    if (e && e != ERROR_FILE_NOT_FOUND) return e;
  } else if (DWORD e = SetValue(db, key, u"Default DevMode", REG_BINARY, r.devmode.data(), r.devmode.size())) {
    return e;
  }
  // The presence of this value marks the printer as published, so unpublishing has to remove it.
  if (r.objectGuid.empty()) {
    DWORD e = DeleteValue(db, key, u"ObjectGUID");
    if (e && e != ERROR_FILE_NOT_FOUND) return e;
  } else if (DWORD e = SetString(db, key, u"ObjectGUID", r.objectGuid)) {
    return e;
  }
  // The directory-service view of the printer that the spooler keeps beside it.
  int64_t ds;
  // Rewritten on each save, so this view follows changes of name, share, port, driver and the two
  // descriptive texts without further calls.
  if (DWORD e = EnsureKey(db, key, u"DsSpooler", &ds)) return e;
  std::u16string host = Utf8ToUtf16(HostName());
  // The path prefers the share name: on host "srv", printer "Laser" shared as "L1" gives \\srv\L1,
  // and without a share \\srv\Laser.
  const std::pair<const char16_t*, std::u16string> ds_texts[] = {
      {u"printerName", r.name},
      {u"serverName", host},
      {u"shortServerName", host},
      {u"uNCName", u"\\\\" + host + u"\\" + (r.share.empty() ? r.name : r.share)},
      {u"driverName", r.driver},
      {u"description", r.comment},
      {u"location", r.location},
      {u"printShareName", r.share}};
  for (const auto& t : ds_texts) {
    if (DWORD e = SetString(db, ds, t.first, t.second)) return e;
  }
  return SetMultiString(db, ds, u"portName", {r.port});
}

// The per-user default DEVMODE of the calling identity, kept in that user's hive.
const char16_t kPerUserDevModes[] = u"Printers\\DevModePerUser";

// The status of the hive read is dropped on purpose of the result: a missing key, a missing value
// or one of another type all give an empty vector, which callers take as "no setting of the user's
// own".
std::vector<BYTE> UserDevMode(const std::u16string& printer) {
  std::vector<BYTE> dm;
  QxvHiveRead(QxvUserSidText(QxvThreadUid()), [&](sqlite3* db) -> DWORD {
    int64_t key;
    DWORD type;
    if (qxvreg::FindKey(db, qxvreg::kHiveRoot, kPerUserDevModes, &key) ||
        qxvreg::GetValue(db, key, printer, &type, &dm) || type != REG_BINARY)
      dm.clear();
    return ERROR_SUCCESS;
  });
  return dm;
}

// Sets (or, with an empty one, removes) the calling identity's default DEVMODE of a printer.
DWORD SetUserDevMode(const std::u16string& printer, const std::vector<BYTE>& dm) {
  // Taken once, so that the look before a removal and the write after it concern the same user's
  // hive.
  const std::string sid = QxvUserSidText(QxvThreadUid());
  if (dm.empty()) {
    // A removal first looks whether there is anything to remove, which spares opening the hive for
    // writing when there is not. The null buffer asks about the value without fetching its data.
    DWORD e = QxvHiveRead(sid, [&](sqlite3* db) -> DWORD {
      int64_t key;
      DWORD type;
      if (qxvreg::FindKey(db, qxvreg::kHiveRoot, kPerUserDevModes, &key)) return ERROR_FILE_NOT_FOUND;
      return qxvreg::GetValue(db, key, printer, &type, nullptr);
    });
    if (e == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;  // nothing to remove
    if (e) return e;
  }
  return QxvHiveWrite(sid, [&](sqlite3* db) -> DWORD {
    int64_t key;
    if (dm.empty()) {
      // The key and value are looked up again because the read above has ended. If they have gone
      // in the meantime, the wanted state is already reached and the call succeeds.
      if (qxvreg::FindKey(db, qxvreg::kHiveRoot, kPerUserDevModes, &key)) return ERROR_SUCCESS;
      DWORD f = qxvreg::DeleteValue(db, key, printer);
      return f == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : f;
    }
    if (DWORD f = qxvreg::EnsureKey(db, qxvreg::kHiveRoot, kPerUserDevModes, &key)) return f;
    return qxvreg::SetValue(db, key, printer, REG_BINARY, dm.data(), dm.size());
  });
}

// Accepts names of 1 to 220 characters. A backslash would be mistaken for part of a
// \\server\printer name, and a leading comma selects the port form in OpenPrinterW; the comma also
// separates the parts of the level 1 description.
bool ValidPrinterName(LPCWSTR name) {
  if (!name || !*name || wcslen(name) > 220) return false;
  for (const WCHAR* p = name; *p; p++) {
    if (*p < 0x20 || *p == u',' || *p == u'\\' || *p == u'!') return false;
  }
  return true;
}

// Lets optional strings of the caller's structures be assigned without a null check; null becomes
// the empty string.
std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Strips a "\\server\" prefix that names this machine.
std::u16string LocalName(const std::u16string& name) {
  // On machine "srv", "\\srv\Laser" becomes "Laser" and "\\srv\" becomes the empty name, which
  // OpenPrinterW takes as the server itself. "\\srv" has no second separator and comes back
  // unchanged, as do names of other hosts.
  if (name.size() < 3 || name[0] != u'\\' || name[1] != u'\\') return name;
  size_t slash = name.find(u'\\', 2);
  if (slash == std::u16string::npos) return name;
  if (IsThisMachine(name.substr(2, slash - 2))) return name.substr(slash + 1);
  return name;
}

// Turns generic rights into the printer's specific ones and then masks the generic bits away,
// since later calls test the handle's access for specific rights such as
// PRINTER_ACCESS_ADMINISTER. MAXIMUM_ALLOWED depends on the caller, but explicit requests are not
// cut down here: the caller of this function has to refuse those that need an administrator.
ACCESS_MASK MapPrinterAccess(ACCESS_MASK a, bool admin) {
  if (a & GENERIC_READ) a |= PRINTER_READ;
  if (a & GENERIC_WRITE) a |= PRINTER_WRITE;
  if (a & GENERIC_EXECUTE) a |= PRINTER_EXECUTE;
  if (a & GENERIC_ALL) a |= PRINTER_ALL_ACCESS;
  if (a & MAXIMUM_ALLOWED) a |= admin ? PRINTER_ALL_ACCESS : (PRINTER_READ);
  return a & (PRINTER_ALL_ACCESS | WRITE_DAC | WRITE_OWNER | PRINTER_ACCESS_MANAGE_LIMITED);
}

// Works like MapPrinterAccess, with the server's set of rights. It serves both the server handle
// and the XcvPort handle, and here too the check against the administrator flag is left to
// OpenPrinterW.
ACCESS_MASK MapServerAccess(ACCESS_MASK a, bool admin) {
  if (a & GENERIC_READ) a |= SERVER_READ;
  if (a & GENERIC_WRITE) a |= SERVER_WRITE;
  if (a & GENERIC_EXECUTE) a |= SERVER_EXECUTE;
  if (a & GENERIC_ALL) a |= SERVER_ALL_ACCESS;
  if (a & MAXIMUM_ALLOWED) a |= admin ? SERVER_ALL_ACCESS : SERVER_READ;
  return a & (SERVER_ALL_ACCESS | WRITE_DAC | WRITE_OWNER);
}

// One of these bits in the mapped mask is enough for OpenPrinterW to refuse a caller who is not an
// administrator; the open fails as a whole and is not granted with fewer rights.
constexpr ACCESS_MASK kAdminRights = PRINTER_ACCESS_ADMINISTER | DELETE | WRITE_DAC | WRITE_OWNER;

void FillInfo1(Packer& p, PRINTER_INFO_1W* o, const PrinterRec& r) {
  o->Flags = PRINTER_ENUM_ICON8;
  // The three parts keep their places even when one is empty: "Laser" with driver "Generic" and no
  // location gives "Laser,Generic,".
  o->pDescription = p.Str(r.name + u"," + r.driver + u"," + r.location);
  o->pName = p.Str(r.name);
  o->pComment = p.Str(r.comment);
}

// The DEVMODE and the job count are passed separately from the record: GetPrinterW puts the user's
// own default in place of the printer's, and the count comes from the job queue.
void FillInfo2(Packer& p, PRINTER_INFO_2W* o, const PrinterRec& r, const std::vector<BYTE>& dm, DWORD jobs) {
  o->pServerName = p.StrOrNull(r.server);
  o->pPrinterName = p.Str(r.name);
  o->pShareName = p.Str(r.share);
  o->pPortName = p.Str(r.port);
  o->pDriverName = p.Str(r.driver);
  o->pComment = p.Str(r.comment);
  o->pLocation = p.Str(r.location);
  o->pDevMode = (LPDEVMODEW)p.Blob(dm);
  o->pSepFile = p.Str(r.sepFile);
  o->pPrintProcessor = p.Str(r.processor);
  o->pDatatype = p.Str(r.datatype);
  o->pParameters = p.Str(r.parameters);
  o->pSecurityDescriptor = nullptr;
  o->Attributes = r.attributes;
  o->Priority = r.priority;
  o->DefaultPriority = r.defaultPriority;
  o->StartTime = r.startTime;
  o->UntilTime = r.untilTime;
  o->Status = r.status;
  o->cJobs = jobs;
  o->AveragePPM = 0;
}

void FillInfo4(Packer& p, PRINTER_INFO_4W* o, const PrinterRec& r) {
  o->pPrinterName = p.Str(r.name);
  o->pServerName = p.StrOrNull(r.server);
  o->Attributes = r.attributes;
}

void FillInfo5(Packer& p, PRINTER_INFO_5W* o, const PrinterRec& r) {
  o->pPrinterName = p.Str(r.name);
  o->pPortName = p.Str(r.port);
  o->Attributes = r.attributes;
  // Fixed figures in milliseconds, 15 and 45 seconds, that are not stored with the printer.
  o->DeviceNotSelectedTimeout = 15000;
  o->TransmissionRetryTimeout = 45000;
}

// Builds a random GUID in braces. The masks set the version digit to 4 and the variant bits to
// binary 10: a draw of 0x7abc becomes 0x4abc in the third group, and 0xffff becomes 0xbfff in the
// fourth. The text is 38 characters long, which fits the buffer.
std::u16string NewGuidText() {
  std::random_device rd;
  char buf[64];
  snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%04X%08X}", rd(), rd() & 0xffff, (rd() & 0x0fff) | 0x4000,
           (rd() & 0x3fff) | 0x8000, rd() & 0xffff, rd());
  return Utf8ToUtf16(buf);
}

// Checks the references of a printer record: its port, driver and print processor must exist.
DWORD CheckReferences(sqlite3* db, const PrinterRec& r) {
  // The first missing reference decides the error, so a record with both a bad port and a bad
  // driver reports the port. Callers run this in the same write callback that saves the record.
  if (!PortExists(db, r.port)) return ERROR_UNKNOWN_PORT;
  if (!DriverExists(db, r.driver)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  if (!ProcessorExists(db, r.processor)) return ERROR_UNKNOWN_PRINTPROCESSOR;
  return ERROR_SUCCESS;
}

}  // namespace

// Goes through the stored printers and compares their ports without regard to case. Without a
// printers key there are no printers, so no port is in use.
bool PortInUse(sqlite3* db, const std::u16string& port) {
  int64_t printers;
  std::vector<qxvreg::SubKey> keys;
  if (qxvreg::FindKey(db, qxvreg::kMachineRoot, kPrintersKey, &printers) || qxvreg::ListSubKeys(db, printers, &keys))
    return false;
  for (const auto& k : keys) {
    if (_wcsicmp(qxvreg::GetString(db, k.id, u"Port").c_str(), port.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace qxvspl

using namespace qxvspl;

// The name selects what is opened: an empty one the server, ",XcvPort name" a port, anything else
// a printer. A connection name is first replaced by the name of the printer it leads to. The
// handle is created after the checks of its branch have passed, and *phPrinter stays null on
// failure.
BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  bool admin = QxvThreadIdentity().administrator;
  // Zero, whether from a null pDefault or from the caller, means the least useful right:
  // SERVER_ACCESS_ENUMERATE for a server or port, PRINTER_ACCESS_USE for a printer.
  ACCESS_MASK asked = pDefault ? pDefault->DesiredAccess : 0;
  std::u16string name = LocalName(Text(pPrinterName));
  // "\\host\printer" of one of the user's connections reaches the server's printer; the same
  // name without a connection is an ordinary open of this machine's printer.
  ConnectionName connection;
  if (SplitConnectionName(Text(pPrinterName), &connection) && IsThisMachine(connection.host)) {
    std::u16string target;
    ConnectionName stored;
    // Both steps must succeed: the name has to resolve to a printer in the store, and the user
    // must have a connection to that printer.
    if (QxvStoreRead([&](sqlite3* db) { return ResolveConnection(db, connection, &target); }) == ERROR_SUCCESS &&
        FindUserConnection(connection.host, target, &stored)) {
      name = target;
      // The stored form of the connection is kept, not the spelling the caller used, since
      // ShowAsConnection later builds the printer's name from it.
      connection = stored;
    } else {
      // Has to be emptied: a connection left in the handle would make GetPrinterW show this
      // machine's printer as a network one.
      connection = ConnectionName();
    }
  }
  // Reached with a null or empty name, and also with "\\host\" when host is this machine.
  if (name.empty()) {
    ACCESS_MASK a = MapServerAccess(asked ? asked : SERVER_ACCESS_ENUMERATE, admin);
    if ((a & (SERVER_ACCESS_ADMINISTER | WRITE_DAC | WRITE_OWNER)) && !admin) return Fail(ERROR_ACCESS_DENIED);
    Handle* h = NewHandle(HandleKind::Server);
    h->access = a;
    *phPrinter = h;
    return TRUE;
  }
  // Cannot hide a printer added through AddPrinterW, because ValidPrinterName refuses commas.
  if (name[0] == u',') {
    const std::u16string xcvPort = u",XcvPort ";
    // The size test also refuses the bare prefix with no port after it. The prefix has 9
    // characters, so ",XcvPort LPT1:" leaves "LPT1:".
    if (name.size() <= xcvPort.size() || _wcsnicmp(name.c_str(), xcvPort.c_str(), xcvPort.size()) != 0)
      return Fail(ERROR_INVALID_PRINTER_NAME);
    std::u16string port = name.substr(xcvPort.size());
    bool found = false;
    // The answer travels in found and not in the status, so that a store failure keeps its own
    // error while an unknown port becomes ERROR_INVALID_PRINTER_NAME.
    DWORD e = QxvStoreRead([&](sqlite3* db) {
      found = PortExists(db, port);
      return ERROR_SUCCESS;
    });
    if (e) return Fail(e);
    if (!found) return Fail(ERROR_INVALID_PRINTER_NAME);
    ACCESS_MASK a = MapServerAccess(asked ? asked : SERVER_ACCESS_ENUMERATE, admin);
    if ((a & SERVER_ACCESS_ADMINISTER) && !admin) return Fail(ERROR_ACCESS_DENIED);
    Handle* h = NewHandle(HandleKind::XcvPort);
    h->printer = port;
    h->access = a;
    *phPrinter = h;
    return TRUE;
  }
  ACCESS_MASK a = MapPrinterAccess(asked ? asked : PRINTER_ACCESS_USE, admin);
  if ((a & kAdminRights) && !admin) return Fail(ERROR_ACCESS_DENIED);
  PrinterRec rec;
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    int64_t key;
    if (DWORD f = PrinterKey(db, name, &key)) return f;
    // The record is loaded for its stored name, which the handle keeps in place of the caller's
    // spelling.
    rec = LoadPrinter(db, key);
    return ERROR_SUCCESS;
  });
  if (e) return Fail(e);
  std::vector<BYTE> dm;
  // Copied before the handle is created, so a bad DEVMODE leaves no handle behind to be freed.
  if (pDefault && !CopyDevMode(pDefault->pDevMode, &dm)) return Fail(ERROR_INVALID_PARAMETER);
  Handle* h = NewHandle(HandleKind::Printer);
  h->printer = rec.name;
  h->connection = connection;
  h->access = a;
  h->datatype = pDefault && pDefault->pDatatype ? pDefault->pDatatype : u"";
  h->devmode = dm;
  *phPrinter = h;
  return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  // FindHandle looks for one kind at a time, so the three kinds are tried in turn.
  for (HandleKind k : {HandleKind::Printer, HandleKind::Server, HandleKind::XcvPort}) {
    Handle* h = FindHandle(hPrinter, k);
    if (!h) continue;
    // A non-zero job id means a document is still open on the handle. It is ended first because
    // EndDocPrinter needs the handle that FreeHandle is about to release.
    if (h->doc.jobId) EndDocPrinter(hPrinter);
    FreeHandle(h);
    return TRUE;
  }
  return Fail(ERROR_INVALID_HANDLE);
}

HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  // The level says which structure pPrinter points to, so it is checked before the pointer is read
  // as a PRINTER_INFO_2W.
  if (Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  const PRINTER_INFO_2W* in = (const PRINTER_INFO_2W*)pPrinter;
  if (!in) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!QxvThreadIdentity().administrator) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!ValidPrinterName(in->pPrinterName)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  PrinterRec r;
  r.name = in->pPrinterName;
  r.share = Text(in->pShareName);
  r.port = Text(in->pPortName);
  r.driver = Text(in->pDriverName);
  r.comment = Text(in->pComment);
  r.location = Text(in->pLocation);
  r.sepFile = Text(in->pSepFile);
  // Null and empty both select the default processor, and likewise "RAW" as the datatype below.
  // The port and driver have no such default and must exist, or CheckReferences refuses the
  // printer.
  r.processor = in->pPrintProcessor && *in->pPrintProcessor ? in->pPrintProcessor : kDefaultProcessor;
  r.datatype = in->pDatatype && *in->pDatatype ? in->pDatatype : u"RAW";
  r.parameters = Text(in->pParameters);
  r.attributes = in->Attributes | PRINTER_ATTRIBUTE_LOCAL;
  // A priority of 0 stands for "not given" and becomes DEF_PRIORITY.
  r.priority = in->Priority ? in->Priority : DEF_PRIORITY;
  r.defaultPriority = in->DefaultPriority;
  r.startTime = in->StartTime;
  r.untilTime = in->UntilTime;
  if (!CopyDevMode(in->pDevMode, &r.devmode)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    int64_t printers, key;
    if (DWORD f = CheckReferences(db, r)) return f;
    // A lookup that succeeds means the name is taken. It runs in the same write callback that
    // creates the key, next to the check of the references.
    if (PrinterKey(db, r.name, &key) == ERROR_SUCCESS) return ERROR_PRINTER_ALREADY_EXISTS;
    if (DWORD f = qxvreg::EnsureKey(db, qxvreg::kMachineRoot, kPrintersKey, &printers)) return f;
    bool created = false;
    // The key name is handed over as a ready list of one part, so it is used as a single key and
    // not split like a path.
    if (DWORD f = qxvreg::EnsureKey(db, printers, std::vector<std::u16string>{PrinterKeyName(r.name)}, &key, &created))
      return f;
    if (DWORD f = SavePrinter(db, key, r)) return f;
    int64_t data;
    // The key of the plain printer data is created with the printer, so it is there before the
    // driver's event is raised.
    return qxvreg::EnsureKey(db, key, kPrinterDataKey, &data);
  });
  if (e) {
    SetLastError(e);
    return nullptr;
  }
  // The driver sets the new printer up (its printer data, print processor) before the caller
  // gets the handle.
  RaisePrinterEvent(r.name, PRINTER_EVENT_INITIALIZE, 0);
  Handle* h = NewHandle(HandleKind::Printer);
  h->printer = r.name;
  // Full access needs no further check, as the caller was found to be an administrator above.
  h->access = PRINTER_ALL_ACCESS;
  return h;
}

BOOL DeletePrinter(HANDLE hPrinter) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return FALSE;
  // Either right is enough: DELETE alone or PRINTER_ACCESS_ADMINISTER alone.
  if (!(h->access & DELETE) && !(h->access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
  // The driver cleans up while the printer and its data still exist.
  RaisePrinterEvent(h->printer, PRINTER_EVENT_DELETE, 0);
  // The jobs go by printer name, before the printer's key is removed.
  RemovePrinterJobs(h->printer);
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    int64_t key;
    if (DWORD f = PrinterKey(db, h->printer, &key)) return f;
    // Removes the printer's settings together with the keys below, such as its printer data. The
    // handle itself stays valid until ClosePrinter; GetPrinterW on it then answers
    // ERROR_PRINTER_DELETED unless a printer of that name has been added again.
    return qxvreg::DeleteTree(db, key);
  });
  return e ? Fail(e) : TRUE;
}

// Gathers the record, job count and user's DEVMODE first and packs them afterwards, outside the
// store. An unknown level is refused in the switch, after the printer has been found.
BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return FALSE;
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  PrinterRec r;
  std::vector<BYTE> userDm;
  DWORD jobs = 0;
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    int64_t key;
    if (PrinterKey(db, h->printer, &key)) return ERROR_PRINTER_DELETED;
    r = LoadPrinter(db, key);
    if (Level == 2) jobs = JobCount(db, r.name);  // only level 2 reports the queue
    return ERROR_SUCCESS;
  });
  if (e) return Fail(e);
  // Read from the user's hive under the stored printer name, so it has to come before
  // ShowAsConnection replaces that name.
  if (Level == 2 || Level == 9) userDm = UserDevMode(r.name);
  // Comes last because it turns "Laser" into "\\host\Laser", a name under which neither the job
  // queue nor the user's setting was looked up.
  if (!h->connection.empty()) ShowAsConnection(&r, h->connection);
  switch (Level) {
    case 1:
      return PackRecords<PRINTER_INFO_1W>(1, pPrinter, cbBuf, pcbNeeded,
                                          [&](Packer& p, PRINTER_INFO_1W* o, size_t) { FillInfo1(p, o, r); });
    case 2:
      return PackRecords<PRINTER_INFO_2W>(1, pPrinter, cbBuf, pcbNeeded, [&](Packer& p, PRINTER_INFO_2W* o, size_t) {
        // The user's own default wins over the printer's; the printer's is used when the user has
        // none.
        FillInfo2(p, o, r, userDm.empty() ? r.devmode : userDm, jobs);
      });
    case 4:
      return PackRecords<PRINTER_INFO_4W>(1, pPrinter, cbBuf, pcbNeeded,
                                          [&](Packer& p, PRINTER_INFO_4W* o, size_t) { FillInfo4(p, o, r); });
    case 5:
      return PackRecords<PRINTER_INFO_5W>(1, pPrinter, cbBuf, pcbNeeded,
                                          [&](Packer& p, PRINTER_INFO_5W* o, size_t) { FillInfo5(p, o, r); });
    case 7:
      return PackRecords<PRINTER_INFO_7W>(1, pPrinter, cbBuf, pcbNeeded, [&](Packer& p, PRINTER_INFO_7W* o, size_t) {
        o->pszObjectGUID = p.StrOrNull(r.objectGuid);
        // Derived from the GUID alone: a printer with one is published, a printer without is not.
        o->dwAction = r.objectGuid.empty() ? DSPRINT_UNPUBLISH : DSPRINT_PUBLISH;
      });
    case 8:
    case 9:
      return PackRecords<PRINTER_INFO_8W>(1, pPrinter, cbBuf, pcbNeeded, [&](Packer& p, PRINTER_INFO_8W* o, size_t) {
        // Levels 8 and 9 share the layout of a single DEVMODE pointer. Level 9 gives the user's
        // setting without falling back to the printer's, so a caller can tell that there is none.
        o->pDevMode = (LPDEVMODEW)p.Blob(Level == 8 ? r.devmode : userDm);
      });
    default:
      return Fail(ERROR_INVALID_LEVEL);
  }
}

BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return FALSE;
  if (Command != 0) return Fail(ERROR_INVALID_PARAMETER);
  if (Level != 2 && Level != 7 && Level != 8 && Level != 9) return Fail(ERROR_INVALID_LEVEL);
  if (!pPrinter) return Fail(ERROR_INVALID_PARAMETER);
  // Level 9 changes the calling user's own setting, so it needs no right to administer the
  // printer.
  if (Level != 9 && !(h->access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
  std::vector<BYTE> dm;
  const PRINTER_INFO_2W* in2 = (const PRINTER_INFO_2W*)pPrinter;
  if (Level == 8 || Level == 9) {
    // The DEVMODE is copied and checked before the store is opened, so a bad one fails without any
    // change. Level 9 may be read through the level 8 structure, as both hold one DEVMODE pointer.
    if (!CopyDevMode(((const PRINTER_INFO_8W*)pPrinter)->pDevMode, &dm)) return Fail(ERROR_INVALID_PARAMETER);
  } else if (Level == 2) {
    if (!CopyDevMode(in2->pDevMode, &dm)) return Fail(ERROR_INVALID_PARAMETER);
    // Renaming is not offered; a connection's record names the printer as the client sees it.
    if (in2->pPrinterName && *in2->pPrinterName && _wcsicmp(in2->pPrinterName, h->printer.c_str()) != 0 &&
        (h->connection.empty() || _wcsicmp(in2->pPrinterName, h->connection.Text().c_str()) != 0))
      return Fail(ERROR_INVALID_PRINTER_NAME);
  }
  std::u16string name;
  // One callback serves both ways of opening the store: levels 2, 7 and 8 run it in a write and
  // end in SavePrinter, while level 9 runs it in a read and must leave before that.
  auto change = [&](sqlite3* db) -> DWORD {
    int64_t key;
    if (PrinterKey(db, h->printer, &key)) return ERROR_PRINTER_DELETED;
    PrinterRec r = LoadPrinter(db, key);
    // Passed out for level 9: the user's setting is filed under the stored name, the one
    // GetPrinterW looks it up by.
    name = r.name;
    switch (Level) {
      case 2:
        // Fields differ in what a missing value does. Null clears the share, comment, location,
        // separator file and parameters. A null port or driver, a null or empty processor or
        // datatype, and a priority of 0 keep what is stored.
        r.share = Text(in2->pShareName);
        if (in2->pPortName) r.port = in2->pPortName;
        if (in2->pDriverName) r.driver = in2->pDriverName;
        r.comment = Text(in2->pComment);
        r.location = Text(in2->pLocation);
        r.sepFile = Text(in2->pSepFile);
        if (in2->pPrintProcessor && *in2->pPrintProcessor) r.processor = in2->pPrintProcessor;
        if (in2->pDatatype && *in2->pDatatype) r.datatype = in2->pDatatype;
        r.parameters = Text(in2->pParameters);
        // The network mark is how a connection shows the printer, not the server's own attribute.
        r.attributes = (in2->Attributes & ~(h->connection.empty() ? 0 : PRINTER_ATTRIBUTE_NETWORK)) |
                       PRINTER_ATTRIBUTE_LOCAL;
        if (in2->Priority) r.priority = in2->Priority;
        r.defaultPriority = in2->DefaultPriority;
        r.startTime = in2->StartTime;
        r.untilTime = in2->UntilTime;
        // An empty DEVMODE keeps the present default here; level 8 is the way to remove it.
        if (!dm.empty()) r.devmode = dm;
        // Checks the merged record, so kept references are tested along with new ones. Returning
        // here leaves the stored printer as it was.
        if (DWORD f = CheckReferences(db, r)) return f;
        break;
      case 7: {
        DWORD action = ((const PRINTER_INFO_7W*)pPrinter)->dwAction;
        // Publishing twice keeps the first GUID, whereas DSPRINT_REPUBLISH draws a new one each
        // time.
        if (action == DSPRINT_PUBLISH) {
          if (r.objectGuid.empty()) r.objectGuid = NewGuidText();
        } else if (action == DSPRINT_REPUBLISH) {
          r.objectGuid = NewGuidText();
        } else if (action == DSPRINT_UNPUBLISH) {
          r.objectGuid.clear();
        } else if (action != DSPRINT_UPDATE) {
          // Leaves before SavePrinter, so an unknown action changes nothing.
          return ERROR_INVALID_PARAMETER;
        }
        // DSPRINT_UPDATE refreshes the published record from the printer, which SavePrinter does.
        if (r.objectGuid.empty()) r.attributes &= ~PRINTER_ATTRIBUTE_PUBLISHED;
        else r.attributes |= PRINTER_ATTRIBUTE_PUBLISHED;
        break;
      }
      case 8:
        // An empty DEVMODE is taken over as well, and SavePrinter then deletes the stored default.
        r.devmode = dm;
        break;
      case 9:
        return ERROR_SUCCESS;  // the user's own setting, written to his hive below
    }
    return SavePrinter(db, key, r);
  };
  // The per-user setting lives in the user's hive: the printer is looked up in the machine store,
  // which the user may only read.
  DWORD e = Level == 9 ? QxvStoreRead(change) : QxvStoreWrite(change);
  // Done after the lookup has succeeded, so no setting is written for a printer that is gone. An
  // empty DEVMODE removes the user's setting.
  if (!e && Level == 9) e = SetUserDevMode(name, dm);
  return e ? Fail(e) : TRUE;
}

// Collects records and job counts in two lists that share their indexes, local printers first and
// connections after them, and then packs the lot at the wanted level. With both kinds of flags a
// printer can appear twice, as "Laser" and as "\\host\Laser".
BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  // Refused before the store is read; the switch at the end relies on this and has no default
  // case.
  if (Level != 1 && Level != 2 && Level != 4 && Level != 5) return Fail(ERROR_INVALID_LEVEL);
  std::vector<PrinterRec> recs;
  std::vector<DWORD> jobs;
  // PRINTER_ENUM_NAME counts as local when the name is missing or is this machine's. LocalName
  // expects a printer after the server, so "\x" is appended for the test: "\\srv" becomes
  // "\\srv\x", which is cut to "x" if srv is this machine.
  bool local = (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_DEFAULT)) ||
               ((Flags & PRINTER_ENUM_NAME) && (!Name || !*Name || LocalName(Name + std::u16string(u"\\x")) == u"x"));
  if (local) {
    DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
      int64_t printers;
      // A missing printers key is an empty list, not an error.
      if (qxvreg::FindKey(db, qxvreg::kMachineRoot, kPrintersKey, &printers)) return ERROR_SUCCESS;
      std::vector<qxvreg::SubKey> keys;
      if (DWORD f = qxvreg::ListSubKeys(db, printers, &keys)) return f;
      for (const auto& k : keys) {
        recs.push_back(LoadPrinter(db, k.id));
        // Added together with the record, since level 2 reads jobs[i] beside recs[i].
        jobs.push_back(JobCount(db, recs.back().name));
      }
      return ERROR_SUCCESS;
    });
    if (e) return Fail(e);
  }
  if (Flags & PRINTER_ENUM_CONNECTIONS) {
    std::vector<ConnectionName> connections;
    if (DWORD e = UserConnections(&connections)) return Fail(e);
    for (const auto& c : connections) {
      PrinterRec r;
      DWORD count = 0;
      DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
        std::u16string target;
        int64_t key;
        // Both failures are folded into this one code, which tells the code below to list the
        // connection without its printer; other errors of the store end the whole call.
        if (ResolveConnection(db, c, &target) || PrinterKey(db, target, &key)) return ERROR_INVALID_PRINTER_NAME;
        r = LoadPrinter(db, key);
        count = JobCount(db, r.name);
        return ERROR_SUCCESS;
      });
      // A connection whose server printer is gone is still the user's: listed, its server unknown.
      if (e == ERROR_INVALID_PRINTER_NAME) {
        // The entry starts from the defaults and gets its name, server and network attribute from
        // the connection below. Its job count is still 0.
        r = PrinterRec();
        r.status = PRINTER_STATUS_SERVER_UNKNOWN;
      } else if (e) {
        return Fail(e);
      }
      // Applied after the jobs were counted, as the count goes by the printer's name on the
      // server.
      ShowAsConnection(&r, c);
      recs.push_back(r);
      jobs.push_back(count);
    }
  }
  BOOL ok = FALSE;
  switch (Level) {
    case 1:
      ok = PackRecords<PRINTER_INFO_1W>(recs.size(), pPrinterEnum, cbBuf, pcbNeeded,
                                        [&](Packer& p, PRINTER_INFO_1W* o, size_t i) { FillInfo1(p, o, recs[i]); });
      break;
    case 2:
      ok = PackRecords<PRINTER_INFO_2W>(recs.size(), pPrinterEnum, cbBuf, pcbNeeded,
                                        [&](Packer& p, PRINTER_INFO_2W* o, size_t i) {
                                          // Passes the printer's own default DEVMODE; the user's
                                          // setting is not consulted here, unlike in GetPrinterW
                                          // at level 2.
                                          FillInfo2(p, o, recs[i], recs[i].devmode, jobs[i]);
                                        });
      break;
    case 4:
      ok = PackRecords<PRINTER_INFO_4W>(recs.size(), pPrinterEnum, cbBuf, pcbNeeded,
                                        [&](Packer& p, PRINTER_INFO_4W* o, size_t i) { FillInfo4(p, o, recs[i]); });
      break;
    case 5:
      ok = PackRecords<PRINTER_INFO_5W>(recs.size(), pPrinterEnum, cbBuf, pcbNeeded,
                                        [&](Packer& p, PRINTER_INFO_5W* o, size_t i) { FillInfo5(p, o, recs[i]); });
      break;
  }
  // On failure, for instance with too small a buffer, the count stays at the 0 set at the top.
  if (ok) *pcReturned = (DWORD)recs.size();
  return ok;
}
