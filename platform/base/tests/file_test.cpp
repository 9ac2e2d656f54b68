/*
 * Exercises the Win32 file calls on real host files: opening, share modes, attributes, name
 * matching, copying, searching, temporary names and mappings. The tests share one fixture, which
 * empties a folder named after the running test and offers short helpers to build paths, open
 * files and fill them. Several tests are tables of cases run through one loop, and most checks
 * look at the last error as well as the result. That error has to be read before another file call
 * can overwrite it. Handles are closed by hand, because one left open takes part in the share
 * checks of later opens.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "windows.h"

namespace {

// Each test works in a fresh folder under C:\FileTests.
class Files : public ::testing::Test {
 protected:
  // Naming the folder after the test keeps tests from seeing each other's files, and removing it
  // first clears what an earlier run left. The shell needs the host's path, so the Windows path is
  // converted before the command is built. A failed assertion here makes the framework skip the
  // test body.
  void SetUp() override {
    dir_ = u"C:\\FileTests\\" + Utf8ToUtf16(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string host = QxvHostPath(dir_.c_str());
    std::string cmd = "rm -rf '" + host + "' && mkdir -p '" + host + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // The name may hold backslashes to reach deeper, as in "x\y"; nothing is created or checked.
  std::u16string P(const char16_t* name) { return dir_ + u"\\" + name; }
  // Passes the result straight through, so the caller tests for INVALID_HANDLE_VALUE, reads the
  // last error and closes the handle.
  HANDLE Open(const std::u16string& p, DWORD access, DWORD share, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileW(p.c_str(), access, share, nullptr, disposition, flags, nullptr);
  }
  // Replaces any earlier content, and shares nothing while it writes, so a file that is still open
  // elsewhere can make it fail. ASSERT returns from this helper only: the calling test runs on
  // after such a failure.
  void Write(const std::u16string& p, const std::string& text) {
    HANDLE h = Open(p, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    ASSERT_TRUE(WriteFile(h, text.data(), (DWORD)text.size(), &n, nullptr));
    CloseHandle(h);
  }
  std::u16string dir_;
};

}  // namespace

TEST_F(Files, DispositionsAnswerAsWindows) {
  struct Case {
    // One row for each disposition with the file absent and one with it present.
    DWORD disposition;
    bool exists;
    bool opens;
    // Checked on success too: CREATE_ALWAYS and OPEN_ALWAYS open an existing file and still report
    // ERROR_ALREADY_EXISTS.
    DWORD error;
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS},         {CREATE_NEW, true, false, ERROR_FILE_EXISTS},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS},      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND}, {OPEN_EXISTING, true, true, ERROR_SUCCESS},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS},        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND}, {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    std::u16string p = P(u"d.bin");
    // Removes what the previous case left, or the rows with exists = false would meet a file. The
    // result is ignored, since on the first round there is nothing to delete.
    DeleteFileW(p.c_str());
    if (c.exists) Write(p, "12345");
    HANDLE h = Open(p, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition << " " << c.exists;
    // The open has to set ERROR_SUCCESS itself, because the DeleteFileW before it may have left an
    // error behind.
    EXPECT_EQ(GetLastError(), c.error) << c.disposition << " " << c.exists;
    if (h != INVALID_HANDLE_VALUE) {
      bool truncates = c.disposition == CREATE_ALWAYS || c.disposition == TRUNCATE_EXISTING;
      // The 5 bytes of "12345" survive OPEN_EXISTING and OPEN_ALWAYS; the two truncating
      // dispositions and new files give 0.
      EXPECT_EQ(GetFileSize(h, nullptr), (c.exists && !truncates) ? 5u : 0u) << c.disposition;
      CloseHandle(h);
    }
  }
  // A missing folder on the way is reported differently from a missing file in an existing folder,
  // which gave ERROR_FILE_NOT_FOUND in the table.
  EXPECT_EQ(Open(P(u"no\\such\\folder.txt"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  // The file "x" does not exist either, so the expected error also shows that the access is
  // checked before the file is looked up.
  EXPECT_EQ(Open(P(u"x"), GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);  // needs write access
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Open(dir_, GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);  // a folder
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST_F(Files, ReadsWritesPointersAndShortReads) {
  HANDLE h = Open(P(u"data.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // 11 bytes less 5 puts the pointer at 6, the "w" of "world".
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  // Zeroed so that the 5 bytes read below end in a terminator, which EXPECT_STREQ needs.
  char buf[32] = {};
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // a short read at the end succeeds
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(buf, "world");
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: TRUE with nothing read
  EXPECT_EQ(n, 0u);
  // The pointer stands at 11, so going back 20 would land at -9.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  LARGE_INTEGER far, pos;
  far.QuadPart = 5LL << 32;  // beyond 4 GB: the high part carries it
  // Seeking past the end is allowed and does not lengthen the file by itself.
  EXPECT_TRUE(SetFilePointerEx(h, far, &pos, FILE_BEGIN));
  EXPECT_EQ(pos.QuadPart, far.QuadPart);
  // With a high part given, the distance is 64 bits wide and the variable receives the upper half
  // of the new position. Coming back from beyond 4 GB to 5 must leave 0 there.
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u);
  EXPECT_EQ(high, 0);
  // Cuts the file at the current pointer, 5, which leaves "hello" for the reads below.
  EXPECT_TRUE(SetEndOfFile(h));
  // Starts at 9 so that the 0 expected below proves the call wrote it.
  DWORD sizeHigh = 9;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 5u);
  EXPECT_EQ(sizeHigh, 0u);
  // The structure supplies the read position: 3 bytes from offset 1 of "hello" are "ell".
  OVERLAPPED at = {};
  at.Offset = 1;
  EXPECT_TRUE(ReadFile(h, buf, 3, &n, &at));
  EXPECT_EQ(std::string(buf, 3), "ell");
  // Past the end, a read with an OVERLAPPED fails with ERROR_HANDLE_EOF, whereas the plain read at
  // the end above returned TRUE with 0 bytes.
  at.Offset = 100;
  EXPECT_FALSE(ReadFile(h, buf, 3, &n, &at));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_HANDLE_EOF);
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);

  HANDLE ro = Open(P(u"data.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(ro, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(ro);
  // Uses the closed handle on purpose. Nothing may be opened between the close and this read, or
  // the old value might name a new handle.
  EXPECT_FALSE(ReadFile(ro, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// Sharing is tested in both directions: the second open's access must be allowed by the first
// handle's share mode, and the first handle's access by the second's share mode. In the last row
// the second shares everything but asks for DELETE, which the first does not share, so it is
// refused.
TEST_F(Files, ShareModesBetweenHandles) {
  std::u16string p = P(u"shared.txt");
  Write(p, "abc");
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  } cases[] = {
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},   // first refuses writers
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_WRITE, false},  // second refuses the reader
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_WRITE, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {0, 0, GENERIC_READ | GENERIC_WRITE, 0, true},  // attribute-only opens do not take part
      // Deletion held by the first: refused by a second that does not share it, whatever else
      // the second asks or refuses around it.
      {DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
       false},
      {DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
       true},
      {DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
       true},
      // Everything refused but reading, with reading and deletion held.
      {GENERIC_READ | DELETE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, true},
      {GENERIC_READ | DELETE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {GENERIC_READ | DELETE, FILE_SHARE_READ, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
  };
  for (const auto& c : cases) {
    // The first open has no rival, so a failure here means a handle leaked from an earlier case or
    // the file is gone, and the test stops.
    HANDLE a = Open(p, c.firstAccess, c.firstShare, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = Open(p, c.secondAccess, c.secondShare, OPEN_EXISTING);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.secondOpens) << c.firstAccess << "/" << c.firstShare << " then "
                                                          << c.secondAccess << "/" << c.secondShare;
    // The error is read before either handle is closed, as CloseHandle could change it.
    if (b == INVALID_HANDLE_VALUE) EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    else CloseHandle(b);
    CloseHandle(a);
  }
  // A refused CREATE_ALWAYS leaves the content alone.
  HANDLE holder = Open(p, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_EQ(Open(p, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  // Still the 3 bytes of "abc": the share check has to come before the truncation.
  EXPECT_EQ(GetFileSize(holder, nullptr), 3u);
  // Deleting needs every handle to share deletion.
  EXPECT_FALSE(DeleteFileW(p.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  CloseHandle(holder);
  HANDLE sharing = Open(p, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  // This handle shares deletion, so the delete succeeds while it is still open.
  EXPECT_TRUE(DeleteFileW(p.c_str()));
  CloseHandle(sharing);
}

TEST_F(Files, ShareModesReachOtherProcesses) {
  std::u16string p = P(u"locked.txt");
  Write(p, "abc");
  // Share mode 0 refuses any other reader or writer for as long as this handle is open.
  HANDLE mine = Open(p, GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(mine, INVALID_HANDLE_VALUE);
  pid_t pid = fork();
  if (pid == 0) {
    // The child shares both reading and writing, which leaves the parent's share mode as the
    // reason for a refusal.
    HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // A failed EXPECT in the child would not reach the parent's results, so the outcome travels as
    // the exit status. _exit skips the exit handlers and buffers copied from the parent by fork.
    _exit(h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 1);
  }
  int status = 0;
  // Waiting comes before the close; otherwise the child could find the file already free.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  CloseHandle(mine);
}

TEST_F(Files, DeleteOnCloseAndHiddenAttribute) {
  std::u16string p = P(u"scratch.tmp");
  HANDLE h = Open(p, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Tests the hidden bit alone, so other attributes on the new file do not matter.
  DWORD a = GetFileAttributesW(p.c_str());
  EXPECT_NE(a & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_TRUE(PathFileExistsW(p.c_str()));
  // This is the one handle on the file, so closing it carries out the delete asked for at
  // creation.
  CloseHandle(h);
  EXPECT_FALSE(PathFileExistsW(p.c_str()));
  EXPECT_EQ(GetFileAttributesW(p.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  std::u16string q = P(u"flags.txt");
  Write(q, "x");
  // Write opens with FILE_ATTRIBUTE_NORMAL, yet a newly written file reads back as ARCHIVE.
  EXPECT_EQ(GetFileAttributesW(q.c_str()), FILE_ATTRIBUTE_ARCHIVE);
  // Setting attributes replaces the whole set: the next check finds no ARCHIVE bit.
  EXPECT_TRUE(SetFileAttributesW(q.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(q.c_str()), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  // Read-only refuses writing and deleting; hidden refuses a plain CREATE_ALWAYS.
  EXPECT_EQ(Open(q, GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileW(q.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Drops read-only, so the refusal that follows comes from the hidden attribute alone.
  EXPECT_TRUE(SetFileAttributesW(q.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Open(q, GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Naming the hidden attribute in the request is what lets CREATE_ALWAYS replace a hidden file;
  // the call before used the helper's default, NORMAL.
  HANDLE again = Open(q, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
  // NORMAL stands for no other attribute and reads back as itself, not as 0.
  EXPECT_TRUE(SetFileAttributesW(q.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(q.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFileW(q.c_str()));
}

TEST_F(Files, NamesMatchWithoutRegardToCase) {
  Write(P(u"MixedCase.INI"), "abc");
  // Climbs to the parent and comes back down through the folder's own name, so ".." is resolved in
  // the same path as a file name in other capitals.
  HANDLE h = Open(dir_ + u"\\..\\" + PathFindFileNameW(dir_.c_str()) + u"\\mixedcase.ini", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // CharUpperW changes the text in place, hence the copy; dir_ keeps its spelling for P.
  std::u16string upper = dir_;
  CharUpperW(upper.data());
  EXPECT_TRUE(PathFileExistsW((upper + u"\\MIXEDCASE.ini").c_str()));
  // A new file keeps the spelling it was given, inside the folder as it exists.
  Write(upper + u"\\NewOne.txt", "n");
  WIN32_FIND_DATAW fd;
  // The search goes through the folder's own spelling. Finding the file there shows that the
  // upper-case path led to the same folder and did not make a second one.
  HANDLE f = FindFirstFileW(P(u"new*").c_str(), &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(fd.cFileName), u"NewOne.txt");
  FindClose(f);
}

TEST_F(Files, CopyMoveFoldersAndTimes) {
  std::u16string a = P(u"a.txt"), b = P(u"b.txt"), c = P(u"c.txt");
  Write(a, "alpha");
  // The last argument forbids overwriting: the first copy creates the target, the second is
  // refused, and FALSE then lets the third replace it.
  EXPECT_TRUE(CopyFileW(a.c_str(), b.c_str(), TRUE));
  EXPECT_FALSE(CopyFileW(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_TRUE(CopyFileW(a.c_str(), b.c_str(), FALSE));
  EXPECT_FALSE(CopyFileW(P(u"missing").c_str(), c.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  // Without flags a move does not overwrite, and it reports ERROR_ALREADY_EXISTS where the copy
  // reported ERROR_FILE_EXISTS.
  EXPECT_FALSE(MoveFileExW(a.c_str(), b.c_str(), 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
  EXPECT_FALSE(PathFileExistsW(a.c_str()));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(b.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 5u);

  std::u16string sub = P(u"sub");
  EXPECT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // Only the last part of a path is created, so the missing parent "x" makes this fail.
  EXPECT_FALSE(CreateDirectoryW(P(u"x\\y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(PathIsDirectoryW(sub.c_str()));
  Write(sub + u"\\f", "1");
  EXPECT_FALSE(RemoveDirectoryW(sub.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
  // Each call refuses the other's kind with its own error: ERROR_DIRECTORY for removing a file as
  // a folder, ERROR_ACCESS_DENIED for deleting a folder as a file.
  EXPECT_FALSE(RemoveDirectoryW(b.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
  EXPECT_FALSE(DeleteFileW(sub.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // The folder has to be emptied before it can be removed.
  DeleteFileW((sub + u"\\f").c_str());
  EXPECT_TRUE(RemoveDirectoryW(sub.c_str()));

  HANDLE h = Open(b, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  // The fields run year, month, weekday, day, hour, minute, second, millisecond. The 0 in third
  // place is the weekday, which the conversion ignores.
  SYSTEMTIME st = {2020, 6, 0, 15, 12, 30, 0, 0};
  FILETIME when, created, written;
  SystemTimeToFileTime(&st, &when);
  // The null in the middle leaves the last access time as it was; creation and write times are
  // both set and must read back exactly.
  EXPECT_TRUE(SetFileTime(h, &when, nullptr, &when));
  EXPECT_TRUE(GetFileTime(h, &created, nullptr, &written));
  EXPECT_EQ(CompareFileTime(&written, &when), 0);
  EXPECT_EQ(CompareFileTime(&created, &when), 0);
  CloseHandle(h);
}

TEST_F(Files, FindWithWildcards) {
  for (const char16_t* n : {u"one.txt", u"two.txt", u"three.dat", u"README"}) Write(P(n), "x");
  // Gathers the names in the order the search returns them, or an empty list if it finds nothing.
  auto list = [&](const char16_t* pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW(P(pattern).c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled in the first match, so it is stored before FindNextFileW
    // is called.
    do names.push_back(fd.cFileName);
    while (FindNextFileW(f, &fd));
    // The loop ends on any failure, so this tells a finished search from a broken one. It must run
    // before FindClose.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    FindClose(f);
    return names;
  };
  using V = std::vector<std::u16string>;
  EXPECT_EQ(list(u"*.txt"), (V{u"one.txt", u"two.txt"}));
  // Each question mark takes one character here, so "two" fits and "three" is too long.
  EXPECT_EQ(list(u"t??.*"), (V{u"two.txt"}));
  // The order is part of the check: the dot entries first, then names sorted without regard to
  // case, which puts README between "one" and "three".
  EXPECT_EQ(list(u"*.*"), (V{u".", u"..", u"one.txt", u"README", u"three.dat", u"two.txt"}));
  EXPECT_EQ(list(u"readme.*"), (V{u"README"}));  // ".*" matches a name without extension
  EXPECT_EQ(list(u"*.TXT"), (V{u"one.txt", u"two.txt"}));
  WIN32_FIND_DATAW fd;
  EXPECT_EQ(FindFirstFileW(P(u"*.none").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // A folder that does not exist gives ERROR_PATH_NOT_FOUND, while an existing folder without a
  // match gave ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(FindFirstFileW(P(u"nofolder\\*").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, SystemAndTemporaryFolders) {
  WCHAR buf[MAX_PATH];
  // Success returns the length without the terminator: "C:\Windows" has 10 characters.
  EXPECT_EQ(GetWindowsDirectoryW(buf, MAX_PATH), 10u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows");
  EXPECT_EQ(GetSystemDirectoryW(buf, 5), 20u);  // too small: the size needed with the terminator
  EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
  EXPECT_TRUE(PathIsDirectoryW(buf));
  DWORD n = GetTempPathW(MAX_PATH, buf);
  ASSERT_GT(n, 0u);
  // The path ends in a backslash, so a file name can be appended directly.
  EXPECT_EQ(buf[n - 1], u'\\');
  EXPECT_TRUE(PathIsDirectoryW(buf));
  WCHAR name[MAX_PATH];
  // The 0 asks the call to choose a number and create the file. The prefix has six letters, of
  // which the name keeps three.
  UINT unique = GetTempFileNameW(dir_.c_str(), u"qxvtmp", 0, name);
  EXPECT_NE(unique, 0u);
  EXPECT_TRUE(PathFileExistsW(name));  // made, empty
  std::u16string made = name;
  // Skips the folder and its backslash to reach the prefix.
  EXPECT_EQ(made.substr(dir_.size() + 1, 3), u"qxv");
  EXPECT_EQ(made.substr(made.size() - 4), u".TMP");
  // The first file still exists, so the second name needs another number. This overwrites the name
  // buffer, which is why the first name was copied.
  EXPECT_NE(GetTempFileNameW(dir_.c_str(), u"qxv", 0, name), unique);
  EXPECT_EQ(GetTempFileNameW(P(u"nowhere").c_str(), u"q", 0, name), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
}

TEST_F(Files, MappingsShowTheFileAndOutliveTheirHandles) {
  // Two views of a file longer than the view granularity: the second starts at 64 KB.
  std::string text(70000, 'a');
  // Replaces 5 bytes with 5, so the length stays 70000 and the marker begins exactly at the second
  // view's offset.
  text.replace(65536, 5, "tail!");
  Write(P(u"m.bin"), text);
  HANDLE f = Open(P(u"m.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  CloseHandle(f);  // the mapping keeps the file
  // A byte count of 0 maps everything up to the end of the mapping, here all 70000 bytes.
  auto* whole = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(whole, nullptr);
  // An offset must be a multiple of the 64 KB granularity, and 65536 is the first one after 0.
  auto* second = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 5));
  ASSERT_NE(second, nullptr);
  CloseHandle(m);  // and a view keeps the mapping
  // Both views are read only after the file and mapping handles are closed, which is what this
  // test is about.
  EXPECT_EQ(std::string(whole, text.size()), text);
  EXPECT_EQ(std::string(second, 5), "tail!");
  EXPECT_TRUE(UnmapViewOfFile(second));
  EXPECT_FALSE(UnmapViewOfFile(second));  // already gone
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ADDRESS);
  // The failed attempt must leave the view in place, because it is unmapped by its true address
  // below.
  EXPECT_FALSE(UnmapViewOfFile(whole + 1));  // not a view's first byte
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ADDRESS);
  EXPECT_TRUE(UnmapViewOfFile(whole));
}

TEST_F(Files, ReadWriteMappingsWriteTheFileAndCopiesDoNot) {
  Write(P(u"w.bin"), "0123456789");
  HANDLE f = Open(P(u"w.bin"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 16, nullptr);  // longer than the file
  ASSERT_NE(m, nullptr);
  // The file grows from 10 to 16 bytes when the mapping is created, before any view exists.
  EXPECT_EQ(GetFileSize(f, nullptr), 16u);
  auto* shared = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  // Writes through a copy view go to private pages, so neither the file nor the shared view
  // receives them.
  auto* copy = static_cast<char*>(MapViewOfFile(m, FILE_MAP_COPY, 0, 0, 0));
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(shared[12], 0);  // the added length reads as zeros
  // The two writes touch different bytes, so the read below can tell them apart: byte 0 must
  // change and byte 1 must stay "1".
  shared[0] = 'S';
  copy[1] = 'C';
  EXPECT_TRUE(UnmapViewOfFile(shared));
  EXPECT_TRUE(UnmapViewOfFile(copy));
  CloseHandle(m);
  char buf[4] = {};
  DWORD n = 0;
  // Work through the views does not move the file pointer, so this read starts at 0.
  ASSERT_TRUE(ReadFile(f, buf, 3, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "S12");  // the shared view's change reached the file, the copy's did not
  CloseHandle(f);
}

TEST_F(Files, MappingRequestsWindowsRefuses) {
  Write(P(u"r.bin"), "abc");
  Write(P(u"empty.bin"), "");
  // This handle and the write-only one are open on the same file together, so each has to share
  // both reading and writing or the later open would be refused.
  HANDLE ro = Open(P(u"r.bin"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  HANDLE empty = Open(P(u"empty.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  HANDLE wo = Open(P(u"r.bin"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(ro, INVALID_HANDLE_VALUE);
  ASSERT_NE(empty, INVALID_HANDLE_VALUE);
  ASSERT_NE(wo, INVALID_HANDLE_VALUE);
  struct Case {
    const char* what;
    HANDLE file;
    DWORD protect;
    // The lower half of the maximum size, where 0 means the file's present size. That is why the
    // empty file fails with 0, and why 4 is too much for the 3 bytes of "abc".
    DWORD size;
    const char16_t* name;
    DWORD error;
  } cases[] = {
      {"read-write over a read-only handle", ro, PAGE_READWRITE, 0, nullptr, ERROR_ACCESS_DENIED},
      {"any mapping over a write-only handle", wo, PAGE_READONLY, 0, nullptr, ERROR_ACCESS_DENIED},
      {"an empty file at its own size", empty, PAGE_READONLY, 0, nullptr, ERROR_FILE_INVALID},
      {"a read-only mapping beyond the file", ro, PAGE_READONLY, 4, nullptr, ERROR_NOT_ENOUGH_MEMORY},
      {"a protection that is not a mapping's", ro, 0x40 /* PAGE_EXECUTE_READWRITE */, 0, nullptr,
       ERROR_INVALID_PARAMETER},
      {"a named mapping", ro, PAGE_READONLY, 0, u"Local\\Shared", ERROR_NOT_SUPPORTED},
      {"no file", INVALID_HANDLE_VALUE, PAGE_READONLY, 3, nullptr, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    // Cleared so that an error left by the previous row cannot pass for this one's; the first two
    // rows expect the same code.
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.size, c.name), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // A valid mapping of 3 bytes, against which the view requests below are refused.
  HANDLE m = CreateFileMappingW(ro, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  struct View {
    const char* what;
    DWORD access;
    // Offset 1 breaks the alignment rule. 65536 keeps it but starts beyond the 3 bytes, so it gets
    // a different error.
    DWORD offset;
    SIZE_T bytes;
    DWORD error;
  } views[] = {
      {"a write view of a read-only mapping", FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"an offset off the granularity", FILE_MAP_READ, 1, 1, ERROR_MAPPED_ALIGNMENT},
      {"more than the mapping holds", FILE_MAP_READ, 0, 4, ERROR_ACCESS_DENIED},
      {"a start past the end", FILE_MAP_READ, 65536, 0, ERROR_ACCESS_DENIED},
      {"no access asked", 0, 0, 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& v : views) {
    SetLastError(0);
    // Every row expects null, so there is no view to unmap.
    EXPECT_EQ(MapViewOfFile(m, v.access, 0, v.offset, v.bytes), nullptr) << v.what;
    EXPECT_EQ(GetLastError(), v.error) << v.what;
  }
  // The handle is open and valid but of the wrong kind, which counts as an invalid handle here.
  EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_READ, 0, 0, 0), nullptr);  // a file's handle is not a mapping's
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  CloseHandle(m);
  CloseHandle(ro);
  CloseHandle(empty);
  CloseHandle(wo);
}
