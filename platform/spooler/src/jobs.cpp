// Jobs and raw output: a document is spooled to a file, then sent to the printer's port.
#include "spoolimpl.h"

#include "qxvsql.h"
#include "winbase.h"
#include "wstr.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

using namespace qxvspl;
using qxvsql::Stmt;

namespace {

// Carries a print job from the opening of a document to the sending of its bytes, with a row in
// the jobs table and a spool file for the data. StartDocPrinterW makes both, WritePrinter fills
// the file, and EndDocPrinter marks the row spooled and hands its id to SendJob, which removes the
// job or keeps it as printed. The open document lives in the handle's doc record; processes signal
// each other through the row's status bits. Sending and file removal happen outside the store
// callbacks that decide on them, because RemoveJob and SendJob open store writes of their own.
struct JobRow {
  DWORD id = 0;
  // printer keeps the readable spelling, not the folded key that queries match on. output is the
  // file the caller named, empty when the job goes to the printer's port.
  std::u16string printer, user, sid, machine, document, datatype, output, spool;
  DWORD status = 0, priority = DEF_PRIORITY, pages = 0, pagesPrinted = 0;
  // size counts the bytes spooled so far. bytesPrinted stays 0 until SendJob keeps a printed job
  // and copies size into it.
  uint64_t size = 0, bytesPrinted = 0;
  int64_t submittedMs = 0;
  // Set by EndDocPrinter once the whole file is flushed; SendJob refuses a job without it.
  bool spoolDone = false;
  std::vector<BYTE> devmode;
  std::u16string statusText;  // set through SetJobW; empty when nobody set one
};

// Data types passed to the port as they are; the FF forms add a form feed at the end.
struct Datatype {
  const char16_t* name;
  // IfMissing adds the feed when the document is empty or its last byte is not 0x0C.
  enum { None, Always, IfMissing } formFeed;
};
const Datatype kDatatypes[] = {
    {u"RAW", Datatype::None},
    {u"RAW [FF appended]", Datatype::Always},
    {u"RAW [FF auto]", Datatype::IfMissing},
    {u"XPS_PASS", Datatype::None},
};

// Matching ignores case, so "raw" finds the RAW entry. Null means the type is not accepted. The
// pointer leads into the static table, so callers may keep it.
const Datatype* FindDatatype(const std::u16string& name) {
  for (const auto& d : kDatatypes) {
    if (_wcsicmp(d.name, name.c_str()) == 0) return &d;
  }
  return nullptr;
}

// Wall clock time in UTC milliseconds since 1970, because the value is stored as the submission
// time and read back by other processes.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// ReadRow picks the columns by position, 0 to 17, so this order and its indexes must change
// together. The trailing space lets callers append a WHERE clause directly.
const char* kJobColumns =
    "SELECT id, printer_name, user, sid, machine, document, datatype, output, status, priority, pages, "
    "pages_printed, size, bytes_printed, submitted, spool, spool_done, devmode FROM jobs ";

// The statement must already stand on a row. statusText stays empty here, as it comes from another
// table; LoadJob and PrinterJobs add it afterwards.
JobRow ReadRow(Stmt& s) {
  JobRow r;
  r.id = (DWORD)s.ColInt(0);
  r.printer = s.ColText(1);
  r.user = s.ColText(2);
  r.sid = s.ColText(3);
  r.machine = s.ColText(4);
  r.document = s.ColText(5);
  r.datatype = s.ColText(6);
  r.output = s.ColText(7);
  r.status = (DWORD)s.ColInt(8);
  r.priority = (DWORD)s.ColInt(9);
  r.pages = (DWORD)s.ColInt(10);
  r.pagesPrinted = (DWORD)s.ColInt(11);
  r.size = (uint64_t)s.ColInt(12);
  r.bytesPrinted = (uint64_t)s.ColInt(13);
  r.submittedMs = s.ColInt(14);
  r.spool = s.ColText(15);
  r.spoolDone = s.ColInt(16) != 0;
  r.devmode = s.ColBlob(17);
  return r;
}

// A job's status text lives in a table of its own, made by the first SetJobW that sets one, so
// that a store made before status texts existed keeps working as it is: without the table every
// job reads as having no text.
const char* kMakeStatusTexts = "CREATE TABLE IF NOT EXISTS job_texts(id INTEGER PRIMARY KEY, text TEXT NOT NULL)";

// Anything but a row gives an empty text, which covers both a job without one and a store where
// the table was never made.
std::u16string StatusTextOf(sqlite3* db, DWORD id) {
  Stmt s(db, "SELECT text FROM job_texts WHERE id = ?");
  s.Int(1, id);
  return s.Step() == SQLITE_ROW ? s.ColText(0) : std::u16string();
}

// An id without a row gives ERROR_INVALID_PARAMETER; other failures are translated store errors.
// *row is written only on success, so RemoveJob can go on with its empty defaults when the job is
// already gone.
DWORD LoadJob(sqlite3* db, DWORD id, JobRow* row) {
  static const std::string kById = std::string(kJobColumns) + "WHERE id = ?";
  Stmt s(db, kById);
  s.Int(1, id);
  int r = s.Step();
  if (r == SQLITE_DONE) return ERROR_INVALID_PARAMETER;
  if (r != SQLITE_ROW) return QxvStoreError(r);
  *row = ReadRow(s);
  row->statusText = StatusTextOf(db, id);
  return ERROR_SUCCESS;
}

// A job of the handle's printer.
DWORD LoadPrinterJob(sqlite3* db, const Handle* h, DWORD id, JobRow* row) {
  if (DWORD e = LoadJob(db, id, row)) return e;
  // A job on another printer gets the same error as an id that does not exist, although *row is
  // already filled by then. Both names are folded because the row's printer_name keeps its
  // original spelling.
  return qxvreg::Fold(row->printer) == qxvreg::Fold(h->printer) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// The order by id is the queue order. EnumJobsW numbers jobs from it and GetJobW counts the ids up
// to the job's own, so both report the same position only while this order stays.
std::vector<JobRow> PrinterJobs(sqlite3* db, const std::u16string& printer) {
  std::vector<JobRow> jobs;
  static const std::string kByPrinter = std::string(kJobColumns) + "WHERE printer = ? ORDER BY id";
  Stmt s(db, kByPrinter);
  // The printer column holds the folded name that StartDocPrinterW wrote, so the argument must be
  // folded the same way to match.
  s.Text(1, qxvreg::Fold(printer));
  while (s.Step() == SQLITE_ROW) jobs.push_back(ReadRow(s));
  for (JobRow& j : jobs) j.statusText = StatusTextOf(db, j.id);
  return jobs;
}

// Runs a statement for its effect. One step is enough, and a returned row counts as success just
// as completion does.
DWORD Exec(Stmt& s) {
  int r = s.Step();
  return (r == SQLITE_DONE || r == SQLITE_ROW) ? ERROR_SUCCESS : QxvStoreError(r);
}

// An empty text removes the job's own status text.
DWORD SetStatusText(sqlite3* db, DWORD id, const std::u16string& text) {
  if (text.empty()) {
    Stmt s(db, "DELETE FROM job_texts WHERE id = ?");
    s.Int(1, id);
    int r = s.Step();
    // No table: no job has a text to remove.
    return r == SQLITE_DONE || r == SQLITE_ROW || r == SQLITE_ERROR ? ERROR_SUCCESS : QxvStoreError(r);
  }
  // The table is made only when there is a text to store, within the caller's write. IF NOT EXISTS
  // makes later calls do nothing.
  Stmt make(db, kMakeStatusTexts);
  if (DWORD e = Exec(make)) return e;
  // id is the primary key, so a second text for a job replaces the first instead of adding a row.
  Stmt s(db, "INSERT OR REPLACE INTO job_texts(id, text) VALUES(?, ?)");
  s.Int(1, id).Text(2, Utf16ToUtf8(text));
  return Exec(s);
}

// Replaces the whole status word. Callers must work the new value out from a row loaded in the
// same store write, or they would wipe bits another process has just set, such as
// JOB_STATUS_DELETING.
DWORD SetStatus(sqlite3* db, DWORD id, DWORD status) {
  Stmt s(db, "UPDATE jobs SET status = ? WHERE id = ?");
  s.Int(1, status).Int(2, id);
  return Exec(s);
}

// Stores totals rather than increments, so an update that is skipped or fails is made good by the
// next one. The status is left alone, and a row deleted meanwhile simply matches nothing.
DWORD UpdateProgress(DWORD id, uint64_t bytes, DWORD pages) {
  return QxvStoreWrite([&](sqlite3* db) {
    Stmt s(db, "UPDATE jobs SET size = ?, pages = ? WHERE id = ?");
    s.Int(1, (int64_t)bytes).Int(2, pages).Int(3, id);
    return Exec(s);
  });
}

// Splits UTC milliseconds into calendar fields. For example, 1500 gives 1 January 1970, 00:00:01,
// with 500 in wMilliseconds.
SYSTEMTIME ToSystemTime(int64_t ms) {
  time_t t = (time_t)(ms / 1000);
  tm u{};
  gmtime_r(&t, &u);
  SYSTEMTIME st{};
  // tm counts years from 1900 and months from 0, while SYSTEMTIME wants the full year and months
  // from 1. Both count weekdays from Sunday as 0, so that field needs no shift.
  st.wYear = (WORD)(u.tm_year + 1900);
  st.wMonth = (WORD)(u.tm_mon + 1);
  st.wDayOfWeek = (WORD)u.tm_wday;
  st.wDay = (WORD)u.tm_mday;
  st.wHour = (WORD)u.tm_hour;
  st.wMinute = (WORD)u.tm_min;
  st.wSecond = (WORD)u.tm_sec;
  st.wMilliseconds = (WORD)(ms % 1000);
  return st;
}

// Printer settings copied out of the store, so that a job can be sent or described after the store
// access has ended.
struct PrinterFacts {
  std::u16string datatype, processor, driver, port;
  DWORD attributes = 0, startTime = 0, untilTime = 0;
  std::vector<BYTE> devmode;
};

DWORD LoadFacts(sqlite3* db, const std::u16string& printer, PrinterFacts* f) {
  int64_t key;
  // Any failure to find the printer's key is reported as a deleted printer.
  if (PrinterKey(db, printer, &key)) return ERROR_PRINTER_DELETED;
  using namespace qxvreg;
  f->datatype = GetString(db, key, u"Datatype");
  f->processor = GetString(db, key, u"Print Processor");
  f->driver = GetString(db, key, u"Printer Driver");
  f->port = GetString(db, key, u"Port");
  f->attributes = GetDword(db, key, u"Attributes", 0);
  f->startTime = GetDword(db, key, u"StartTime", 0);
  f->untilTime = GetDword(db, key, u"UntilTime", 0);
  DWORD type;
  // A default devmode that cannot be read is not an error; the blob is left empty and the rest of
  // the settings still count.
  if (GetValue(db, key, u"Default DevMode", &type, &f->devmode)) f->devmode.clear();
  return ERROR_SUCCESS;
}

// Strings go through the packer instead of pointing into the JobRow, whose memory ends with the
// calling function while the caller keeps the record. position counts from 1.
void FillJob1(Packer& p, JOB_INFO_1W* o, const JobRow& j, DWORD position) {
  o->JobId = j.id;
  o->pPrinterName = p.Str(j.printer);
  o->pMachineName = p.Str(j.machine);
  o->pUserName = p.Str(j.user);
  o->pDocument = p.Str(j.document);
  o->pDatatype = p.Str(j.datatype);
  o->pStatus = p.StrOrNull(j.statusText);
  o->Status = j.status;
  o->Priority = j.priority;
  o->Position = position;
  o->TotalPages = j.pages;
  o->PagesPrinted = j.pagesPrinted;
  o->Submitted = ToSystemTime(j.submittedMs);
}

// Mixes two sources: the devmode is the one stored with the job when it was started, while
// processor, driver and the start and until times are the printer's settings at the moment of the
// call.
void FillJob2(Packer& p, JOB_INFO_2W* o, const JobRow& j, DWORD position, const PrinterFacts& f) {
  o->JobId = j.id;
  o->pPrinterName = p.Str(j.printer);
  o->pMachineName = p.Str(j.machine);
  o->pUserName = p.Str(j.user);
  o->pDocument = p.Str(j.document);
  o->pNotifyName = p.Str(j.user);
  o->pDatatype = p.Str(j.datatype);
  o->pPrintProcessor = p.Str(f.processor);
  o->pParameters = p.Str(u"");
  o->pDriverName = p.Str(f.driver);
  o->pDevMode = (LPDEVMODEW)p.Blob(j.devmode);
  o->pStatus = p.StrOrNull(j.statusText);
  o->pSecurityDescriptor = nullptr;
  o->Status = j.status;
  o->Priority = j.priority;
  o->Position = position;
  o->StartTime = f.startTime;
  o->UntilTime = f.untilTime;
  o->TotalPages = j.pages;
  // The field has 32 bits, so larger jobs are capped. A 5 GiB job reports 0xFFFFFFFF, where a
  // plain cast would wrap it to 1 GiB.
  o->Size = (DWORD)(j.size > 0xFFFFFFFFull ? 0xFFFFFFFFull : j.size);
  o->Submitted = ToSystemTime(j.submittedMs);
  o->Time = 0;
  o->PagesPrinted = j.pagesPrinted;
}

// An administrator may control any job; other users only those whose stored SID equals that of the
// calling thread's identity. The user name plays no part.
bool MayControl(const JobRow& j) {
  QxvIdentity who = QxvThreadIdentity();
  return who.administrator || _wcsicmp(j.sid.c_str(), Utf8ToUtf16(QxvUserSidText(who.uid)).c_str()) == 0;
}

// Closing the descriptor also gives up the lock that HoldSpoolFile took. The reset clears jobId,
// which the document functions read as "a document is open", so callers must copy what they still
// need first.
void EndDocState(Handle* h) {
  if (h->doc.fd >= 0) close(h->doc.fd);
  h->doc = SpoolDoc{};
}

// The process that writes a job's spool file, or sends it to the port, holds an exclusive lock
// on the file for as long as it does. The lock goes with the process: a job marked as spooling
// or printing whose file nobody holds lost its process (killed, crashed) and will never end.
void HoldSpoolFile(int fd) {
  // LOCK_NB keeps this from waiting when another descriptor has the lock. A descriptor of -1 from
  // a failed open is skipped.
  if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
}

// True when some process holds the job's spool file; false when nobody does or the file is
// gone. A file this process may not open counts as held: nothing is decided about it.
bool SpoolFileHeld(const std::u16string& spool) {
  // StartDocPrinterW creates spool files under this identity with mode 0600, so they have to be
  // opened under it too.
  QxvProcessFileIdentityScope asSpooler;
  // O_NOFOLLOW refuses a symbolic link in the last path part, and O_NONBLOCK keeps the open from
  // waiting if the path names a pipe.
  int fd = open(Utf16ToUtf8(spool).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno != ENOENT;
  // The test takes the lock itself: success means nobody had it, and the close gives it back. A
  // flock belongs to the open file, not the process, so a job this same process is writing through
  // another descriptor is also seen as held.
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

// Jobs whose process died while spooling or printing them are marked failed (or removed, when
// their deletion was asked for and their process would have removed them), once per process,
// the first time the process works with jobs.
void EndOrphanedJobs() {
  static std::once_flag once;
  // Threads that arrive during the first run wait for it to finish. Nothing called in here may
  // reach EndOrphanedJobs again, because entering the same flag twice on one thread would
  // deadlock.
  std::call_once(once, [] {
    struct Candidate {
      DWORD id, status;
      bool spoolDone;
    };
    std::vector<Candidate> orphans;
    QxvStoreRead([&](sqlite3* db) -> DWORD {
      // spool_done = 0 finds jobs still being written, and the status test finds jobs being sent.
      // Queued, paused and kept printed jobs need no live process and are left out.
      Stmt s(db, "SELECT id, status, spool_done, spool FROM jobs WHERE spool_done = 0 OR (status & ?) != 0");
      s.Int(1, JOB_STATUS_PRINTING);
      while (s.Step() == SQLITE_ROW) {
        Candidate c{(DWORD)s.ColInt(0), (DWORD)s.ColInt(1), s.ColInt(2) != 0};
        if (!SpoolFileHeld(s.ColText(3))) orphans.push_back(c);
      }
      return ERROR_SUCCESS;
    });
    if (orphans.empty()) return;
    // Removals are collected and carried out after the write has ended, because RemoveJob starts a
    // store write of its own.
    std::vector<DWORD> remove;
    QxvStoreWrite([&](sqlite3* db) -> DWORD {
      for (const Candidate& c : orphans) {
        JobRow now;
        // Only a job still as it was seen: one that moved on meanwhile has a live process.
        if (LoadJob(db, c.id, &now) || now.status != c.status || now.spoolDone != c.spoolDone) continue;
        if (now.status & JOB_STATUS_DELETING) {
          remove.push_back(c.id);
          continue;
        }
        // Other bits, such as PAUSED, stay. spool_done is not touched, so a half-written job
        // remains 0 there and neither a resume nor a restart can send it.
        if (DWORD e = SetStatus(db, c.id, (now.status & ~(JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING)) | JOB_STATUS_ERROR)) return e;
      }
      return ERROR_SUCCESS;
    });
    for (DWORD id : remove) RemoveJob(id);
  });
}

}  // namespace

namespace qxvspl {

// Counts the printer's rows whatever their status, so printed jobs kept in the queue are included.
// A query that fails gives 0.
DWORD JobCount(sqlite3* db, const std::u16string& printer) {
  Stmt s(db, "SELECT count(*) FROM jobs WHERE printer = ?");
  s.Text(1, qxvreg::Fold(printer));
  return s.Step() == SQLITE_ROW ? (DWORD)s.ColInt(0) : 0;
}

// The row is the only record of the file's path, so the path is read before the row is deleted and
// the file is unlinked after. An id that is already gone leaves the path empty and the deletes
// match nothing, so a second call does no harm.
void RemoveJob(DWORD jobId) {
  std::u16string spool;
  QxvStoreWrite([&](sqlite3* db) -> DWORD {
    JobRow row;
    if (LoadJob(db, jobId, &row) == ERROR_SUCCESS) spool = row.spool;
    if (!row.statusText.empty())
      if (DWORD e = SetStatusText(db, jobId, u"")) return e;
    Stmt s(db, "DELETE FROM jobs WHERE id = ?");
    s.Int(1, jobId);
    return Exec(s);
  });
  if (!spool.empty()) {
    QxvProcessFileIdentityScope asSpooler;
    // A process that still has the file open keeps its data until it closes the descriptor; only
    // the name goes away here.
    unlink(Utf16ToUtf8(spool).c_str());
  }
}

// Works from a list read beforehand and removes each job in a store write of its own. A job added
// after the list was read is not touched.
void RemovePrinterJobs(const std::u16string& printer) {
  std::vector<JobRow> jobs;
  QxvStoreRead([&](sqlite3* db) {
    jobs = PrinterJobs(db, printer);
    return ERROR_SUCCESS;
  });
  for (const auto& j : jobs) RemoveJob(j.id);
}

// Works in three steps: a store write claims the job, the bytes are sent with no store access
// held, and a second write records the outcome. The result is why the claim was refused, or else
// how the transfer ended.
DWORD SendJob(DWORD jobId) {
  // Claim the job: only one process sends it.
  JobRow job;
  PrinterFacts facts;
  int fd = -1;
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    if (DWORD f = LoadJob(db, jobId, &job)) return f;
    // The PRINTING bit is the claim. Of two processes that try, the later one finds it set and
    // gets ERROR_INVALID_PRINTER_STATE. Paused, deleted and half-written jobs are turned away here
    // too.
    if (!job.spoolDone || (job.status & (JOB_STATUS_PRINTING | JOB_STATUS_PAUSED | JOB_STATUS_DELETING)))
      return ERROR_INVALID_PRINTER_STATE;
    if (DWORD f = LoadFacts(db, job.printer, &facts)) return f;
    // Clearing ERROR and RESTART lets a failed job start afresh. A status of ERROR and RESTART
    // together becomes PRINTING alone.
    if (DWORD f = SetStatus(db, jobId, (job.status & ~(JOB_STATUS_ERROR | JOB_STATUS_RESTART)) | JOB_STATUS_PRINTING)) return f;
    // The file is held before the claim is seen.
    if (fd < 0) {
      QxvProcessFileIdentityScope asSpooler;
      // A file that cannot be opened does not undo the claim: fd stays -1, the step below yields
      // ERROR_SPOOL_FILE_NOT_FOUND, and the job ends up marked with an error.
      fd = open(Utf16ToUtf8(job.spool).c_str(), O_RDONLY | O_CLOEXEC);
      HoldSpoolFile(fd);
    }
    return ERROR_SUCCESS;
  });
  if (e) {
    if (fd >= 0) close(fd);
    return e;
  }
  // Other processes can pause, cancel or delete the job during the transfer, which is why the row
  // is loaded again afterwards instead of reusing the status in job.
  DWORD sent = fd < 0 ? ERROR_SPOOL_FILE_NOT_FOUND
                      : (job.output.empty() ? SendToPort(facts.port, fd) : SendToOutputFile(job.output, fd));
  if (fd >= 0) close(fd);
  bool remove = false;
  QxvStoreWrite([&](sqlite3* db) -> DWORD {
    JobRow now;
    if (LoadJob(db, jobId, &now)) return ERROR_SUCCESS;  // deleted meanwhile
    // SetJobW only marks a job that is being sent, so removing it falls to this process. The mark
    // is tested before the result, so the job goes away even when the send failed.
    if (now.status & JOB_STATUS_DELETING) {
      remove = true;
      return ERROR_SUCCESS;
    }
    if (sent != ERROR_SUCCESS)
      return SetStatus(db, jobId, (now.status & ~JOB_STATUS_PRINTING) | JOB_STATUS_ERROR);
    // Uses the attributes read at the claim; a change made during the transfer does not affect
    // this job.
    if (!(facts.attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS)) {
      remove = true;
      return ERROR_SUCCESS;
    }
    // The printed counts are copied from the row's own totals. JOB_STATUS_PRINTED then keeps a
    // later resume from sending the job again.
    Stmt s(db, "UPDATE jobs SET status = ?, bytes_printed = size, pages_printed = pages WHERE id = ?");
    s.Int(1, (now.status & ~JOB_STATUS_PRINTING) | JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE).Int(2, jobId);
    return Exec(s);
  });
  if (remove) RemoveJob(jobId);
  return sent;
}

}  // namespace qxvspl

DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  EndOrphanedJobs();
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return 0;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  const DOC_INFO_1W* doc = (const DOC_INFO_1W*)pDocInfo;
  if (!doc) return Fail(ERROR_INVALID_PARAMETER);
  if (!(h->access & PRINTER_ACCESS_USE)) return Fail(ERROR_ACCESS_DENIED);
  // One document at a time per handle; it must be ended or aborted before another can start.
  if (h->doc.jobId) return Fail(ERROR_INVALID_PRINTER_STATE);
  QxvIdentity who = QxvThreadIdentity();
  DWORD jobId = 0;
  std::u16string datatype;
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    PrinterFacts f;
    if (DWORD g = LoadFacts(db, h->printer, &f)) return g;
    // The first non-empty data type wins: the caller's, then the handle's, then the printer's,
    // then RAW. The winner is checked below whatever its source, so an unknown printer default
    // also fails the call.
    datatype = doc->pDatatype && *doc->pDatatype ? std::u16string(doc->pDatatype)
               : !h->datatype.empty()           ? h->datatype
               : !f.datatype.empty()            ? f.datatype
                                                : u"RAW";
    const Datatype* dt = FindDatatype(datatype);
    if (!dt) return ERROR_INVALID_DATATYPE;
    // Only the first three characters are compared, so all three RAW forms pass on a raw-only
    // printer and XPS_PASS is refused.
    if ((f.attributes & PRINTER_ATTRIBUTE_RAW_ONLY) && _wcsnicmp(dt->name, u"RAW", 3) != 0) return ERROR_INVALID_DATATYPE;
    // Takes the table's spelling, so "raw [ff AUTO]" is stored as "RAW [FF auto]".
    datatype = dt->name;
    const std::vector<BYTE>& dm = h->devmode.empty() ? f.devmode : h->devmode;
    // The row goes in with an empty spool path because the file is named after the row's id, which
    // exists only after the insert.
    Stmt s(db,
           "INSERT INTO jobs(printer, printer_name, user, sid, machine, document, datatype, output, status, priority,"
           " pages, pages_printed, size, bytes_printed, submitted, spool, spool_done, devmode)"
           " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, ?, '', 0, ?)");
    s.Text(1, qxvreg::Fold(h->printer)).Text(2, Utf16ToUtf8(h->printer)).Text(3, who.name);
    s.Text(4, QxvUserSidText(who.uid)).Text(5, "\\\\" + HostName());
    s.Text(6, Utf16ToUtf8(doc->pDocName ? doc->pDocName : u"")).Text(7, Utf16ToUtf8(datatype));
    s.Text(8, Utf16ToUtf8(doc->pOutputFile ? doc->pOutputFile : u"")).Int(9, JOB_STATUS_SPOOLING);
    s.Int(10, DEF_PRIORITY).Int(11, NowMs()).Blob(12, dm.data(), dm.size());
    if (DWORD g = Exec(s)) return g;
    jobId = (DWORD)sqlite3_last_insert_rowid(db);
    char name[32];
    // Five digits are a minimum: job 42 becomes /00042.SPL and job 123456 becomes /123456.SPL.
    snprintf(name, sizeof name, "/%05u.SPL", jobId);
    std::string spool = SpoolFolder() + name;
    Stmt u(db, "UPDATE jobs SET spool = ? WHERE id = ?");
    u.Text(1, spool).Int(2, jobId);
    if (DWORD g = Exec(u)) return g;
    QxvProcessFileIdentityScope asSpooler;
    // O_TRUNC empties a file left under the same name, so old data cannot end up in front of the
    // new document.
    h->doc.fd = open(spool.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Held before the job is seen by anyone else (the row is committed after this).
    HoldSpoolFile(h->doc.fd);
    return h->doc.fd < 0 ? ERROR_NO_SPOOL_SPACE : ERROR_SUCCESS;
  });
  if (e) {
    EndDocState(h);
    return Fail(e);
  }
  // EndDocPrinter looks up the form feed rule from this. It also stays on the handle, so the next
  // document started without a data type gets the same one.
  h->datatype = datatype;
  // Set only after the store write has succeeded, so the other document functions refuse the
  // handle until the start is complete.
  h->doc.jobId = jobId;
  h->doc.lastUpdateMs = NowMs();
  return jobId;
}

// Only raises a flag; the page is counted when it ends. Calling this twice without an
// EndPagePrinter between still makes one page.
BOOL StartPagePrinter(HANDLE hPrinter) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return FALSE;
  if (!h->doc.jobId) return Fail(ERROR_SPL_NO_STARTDOC);
  h->doc.pageOpen = true;
  return TRUE;
}

BOOL EndPagePrinter(HANDLE hPrinter) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return FALSE;
  if (!h->doc.jobId || !h->doc.pageOpen) return Fail(ERROR_SPL_NO_STARTDOC);
  h->doc.pageOpen = false;
  // Counted on the handle before the store is updated, so a failed update does not lose the page:
  // the next one carries the total.
  h->doc.pages++;
  DWORD e = UpdateProgress(h->doc.jobId, h->doc.bytes, h->doc.pages);
  return e ? Fail(e) : TRUE;
}

// No page needs to be open, only a document. Each call reads the job's row before any data is
// written, so a cancellation made in another process stops the next call.
BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return FALSE;
  // A null buffer is allowed when the length is 0.
  if (!pcWritten || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
  *pcWritten = 0;
  if (!h->doc.jobId) return Fail(ERROR_SPL_NO_STARTDOC);
  // A job cancelled or deleted elsewhere takes no more data.
  DWORD status = 0;
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    JobRow row;
    if (LoadJob(db, h->doc.jobId, &row)) return ERROR_PRINT_CANCELLED;
    status = row.status;
    return ERROR_SUCCESS;
  });
  if (e) return Fail(e);
  if (status & JOB_STATUS_DELETING) return Fail(ERROR_PRINT_CANCELLED);
  const BYTE* p = (const BYTE*)pBuf;
  // write may take less than it was given, so the loop goes on from done. *pcWritten follows it
  // and tells the caller how much got in if a later round fails.
  for (DWORD done = 0; done < cbBuf;) {
    ssize_t w = write(h->doc.fd, p + done, cbBuf - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return Fail(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    }
    done += (DWORD)w;
    *pcWritten = done;
  }
  h->doc.bytes += cbBuf;
  // Remembered for the "FF auto" test in EndDocPrinter. An empty write keeps the earlier byte, as
  // there is no last byte to read.
  if (cbBuf) h->doc.lastByte = p[cbBuf - 1];
  int64_t now = NowMs();
  // Limits store writes for programs that send many small pieces. The result is ignored because
  // this is only progress; EndDocPrinter stores the final numbers.
  if (now - h->doc.lastUpdateMs > 500) {
    h->doc.lastUpdateMs = now;
    UpdateProgress(h->doc.jobId, h->doc.bytes, h->doc.pages);
  }
  return TRUE;
}

// Finishes the file, marks the row as spooled and, unless the job is paused, sends it on the
// calling thread. The call therefore returns after the transfer, and a transfer error becomes its
// own.
BOOL EndDocPrinter(HANDLE hPrinter) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return FALSE;
  if (!h->doc.jobId) return Fail(ERROR_SPL_NO_STARTDOC);
  // A page that was started but never ended still counts.
  if (h->doc.pageOpen) h->doc.pages++;
  const Datatype* dt = FindDatatype(h->datatype);
  // With "FF auto", data ending in 0x0C gets nothing more, while data ending in another byte, or
  // no data at all, gets one feed.
  if (dt && (dt->formFeed == Datatype::Always ||
             (dt->formFeed == Datatype::IfMissing && (h->doc.bytes == 0 || h->doc.lastByte != 0x0C)))) {
    const BYTE ff = 0x0C;
    if (write(h->doc.fd, &ff, 1) == 1) h->doc.bytes++;
  }
  // Flushed before the row says spool_done, so the row never promises data that failed to reach
  // the disk. A failed flush drops the job.
  bool flushed = fsync(h->doc.fd) == 0;
  DWORD jobId = h->doc.jobId;
  uint64_t bytes = h->doc.bytes;
  DWORD pages = h->doc.pages;
  EndDocState(h);
  if (!flushed) {
    RemoveJob(jobId);
    return Fail(ERROR_WRITE_FAULT);
  }
  bool send = false, cancelled = false;
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    JobRow row;
    if (LoadJob(db, jobId, &row) || (row.status & JOB_STATUS_DELETING)) {
      cancelled = true;
      return ERROR_SUCCESS;
    }
    Stmt s(db, "UPDATE jobs SET spool_done = 1, size = ?, pages = ?, status = ? WHERE id = ?");
    // Only SPOOLING is cleared, so a pause set while the document was being written survives and
    // holds the job back.
    s.Int(1, (int64_t)bytes).Int(2, pages).Int(3, row.status & ~JOB_STATUS_SPOOLING).Int(4, jobId);
    send = !(row.status & JOB_STATUS_PAUSED);
    return Exec(s);
  });
  if (cancelled) {
    RemoveJob(jobId);
    return Fail(ERROR_PRINT_CANCELLED);
  }
  if (e) return Fail(e);
  if (!send) return TRUE;  // a paused job waits in the queue until it is resumed
  // Called after the store write, since SendJob opens its own and checks the row's state again
  // when it claims the job.
  DWORD sent = SendJob(jobId);
  return sent ? Fail(sent) : TRUE;
}

// Drops the document without sending it. The id is copied first because EndDocState clears it, and
// the file is closed before its name is removed.
BOOL AbortPrinter(HANDLE hPrinter) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return FALSE;
  if (!h->doc.jobId) return Fail(ERROR_SPL_NO_STARTDOC);
  DWORD jobId = h->doc.jobId;
  EndDocState(h);
  RemoveJob(jobId);
  return TRUE;
}

BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  EndOrphanedJobs();
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return FALSE;
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  JobRow job;
  PrinterFacts facts;
  DWORD position = 0;
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    if (DWORD f = LoadPrinterJob(db, h, JobId, &job)) return f;
    if (DWORD f = LoadFacts(db, h->printer, &facts)) return f;
    // The position is the number of this printer's jobs with an id up to this one. With ids 3, 7
    // and 9, job 7 is at position 2.
    Stmt s(db, "SELECT count(*) FROM jobs WHERE printer = ? AND id <= ?");
    s.Text(1, qxvreg::Fold(h->printer)).Int(2, JobId);
    position = s.Step() == SQLITE_ROW ? (DWORD)s.ColInt(0) : 0;
    return ERROR_SUCCESS;
  });
  if (e) return Fail(e);
  if (Level == 1)
    return PackRecords<JOB_INFO_1W>(1, pJob, cbBuf, pcbNeeded,
                                    [&](Packer& p, JOB_INFO_1W* o, size_t) { FillJob1(p, o, job, position); });
  return PackRecords<JOB_INFO_2W>(1, pJob, cbBuf, pcbNeeded,
                                  [&](Packer& p, JOB_INFO_2W* o, size_t) { FillJob2(p, o, job, position, facts); });
}

BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
               LPDWORD pcbNeeded, LPDWORD pcReturned) {
  EndOrphanedJobs();
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return FALSE;
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  std::vector<JobRow> all;
  PrinterFacts facts;
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    if (DWORD f = LoadFacts(db, h->printer, &facts)) return f;
    all = PrinterJobs(db, h->printer);
    return ERROR_SUCCESS;
  });
  if (e) return Fail(e);
  std::vector<JobRow> jobs;
  // FirstJob is an index from 0. With five jobs, FirstJob 3 and NoJobs 10 give the last two; a
  // FirstJob past the end gives an empty list.
  for (size_t i = FirstJob; i < all.size() && jobs.size() < NoJobs; i++) jobs.push_back(all[i]);
  BOOL ok;
  if (Level == 1) {
    ok = PackRecords<JOB_INFO_1W>(jobs.size(), pJob, cbBuf, pcbNeeded, [&](Packer& p, JOB_INFO_1W* o, size_t i) {
      // The position is the place in the whole queue, not in the part returned: with FirstJob 3,
      // the first record says 4.
      FillJob1(p, o, jobs[i], (DWORD)(FirstJob + i + 1));
    });
  } else {
    ok = PackRecords<JOB_INFO_2W>(jobs.size(), pJob, cbBuf, pcbNeeded, [&](Packer& p, JOB_INFO_2W* o, size_t i) {
      FillJob2(p, o, jobs[i], (DWORD)(FirstJob + i + 1), facts);
    });
  }
  // The count stays 0 when packing fails, so the caller does not read records that were not
  // delivered.
  if (ok) *pcReturned = (DWORD)jobs.size();
  return ok;
}

BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  EndOrphanedJobs();
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return FALSE;
  if (Level > 2) return Fail(ERROR_INVALID_LEVEL);
  if (Level != 0 && !pJob) return Fail(ERROR_INVALID_PARAMETER);
  if (Level == 0 && Command == 0) return Fail(ERROR_INVALID_PARAMETER);  // nothing asked
  // Of a level 1 or 2 record the status text is taken (null or empty: the job has none of its
  // own); the job's other fields stay as the spooler keeps them.
  const LPCWSTR text = Level == 1 ? reinterpret_cast<const JOB_INFO_1W*>(pJob)->pStatus
                       : Level == 2 ? reinterpret_cast<const JOB_INFO_2W*>(pJob)->pStatus
                                    : nullptr;
  // Only decided inside the store write and acted on after it, because RemoveJob and SendJob each
  // open a write of their own.
  bool send = false, remove = false;
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    JobRow job;
    if (DWORD f = LoadPrinterJob(db, h, JobId, &job)) return f;
    if (!MayControl(job)) return ERROR_ACCESS_DENIED;
    if (Level != 0)
      if (DWORD f = SetStatusText(db, JobId, text ? std::u16string(text) : std::u16string())) return f;
    if (Command == 0) return ERROR_SUCCESS;
    bool printing = job.status & JOB_STATUS_PRINTING;
    switch (Command) {
      case JOB_CONTROL_PAUSE:
        // Only sets the bit. A transfer already under way does not look at it and runs to its end.
        return SetStatus(db, JobId, job.status | JOB_STATUS_PAUSED);
      case JOB_CONTROL_RESUME:
        // A printed job kept in the queue is printed again only by a restart.
        send = job.spoolDone && !printing && !(job.status & (JOB_STATUS_DELETING | JOB_STATUS_PRINTED));
        return SetStatus(db, JobId, job.status & ~JOB_STATUS_PAUSED);
      case JOB_CONTROL_RESTART:
        // PRINTED is not tested, so a kept job is sent once more. A paused job only gets the
        // RESTART mark.
        send = job.spoolDone && !printing && !(job.status & (JOB_STATUS_PAUSED | JOB_STATUS_DELETING));
        return SetStatus(db, JobId, (job.status & ~JOB_STATUS_ERROR) | JOB_STATUS_RESTART);
      case JOB_CONTROL_CANCEL:
      case JOB_CONTROL_DELETE:
        // A job still being written or sent is marked; its writer removes it.
        if (job.spoolDone && !printing) {
          remove = true;
          return ERROR_SUCCESS;
        }
        // WritePrinter then refuses further data, and EndDocPrinter or SendJob removes the job
        // when it sees the mark.
        return SetStatus(db, JobId, job.status | JOB_STATUS_DELETING);
      default:
        return ERROR_INVALID_PARAMETER;
    }
  });
  if (e) return Fail(e);
  if (remove) RemoveJob(JobId);
  if (send) SendJob(JobId);  // a failed send shows in the job's status
  return TRUE;
}
