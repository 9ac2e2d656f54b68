/*
 * Turns a last-error code into a short phrase, so that the same code can read differently by what
 * was asked. ErrorWords looks first for a row matching both the question and the code, then for
 * one matching the code alone, and last falls back on the Windows Sockets range or a bare "error".
 * The tables are constant and the phrases are string literals, so callers free nothing.
 */
#include "errortext.h"

#include "winerror.h"

namespace {

struct ErrorRow {
  Asked asked;
  DWORD code;
  const char* words;
};

// The codes the device services and the spooler leave, in the words of what was asked.
constexpr ErrorRow kRows[] = {
    {Asked::Snmp, 0, "the SNMP functions are not available"},
    {Asked::Snmp, ERROR_INVALID_FUNCTION, "no memory for the SNMP session"},
    {Asked::Snmp, ERROR_PATH_NOT_FOUND, "the device kept answering other requests"},
    {Asked::Snmp, ERROR_ACCESS_DENIED, "the device answered for another community"},
    {Asked::Snmp, ERROR_BAD_FORMAT, "the device's answer is malformed"},
    {Asked::Snmp, ERROR_READ_FAULT, "Windows Sockets is not version 1.1"},
    {Asked::Snmp, ERROR_TIMEOUT, "the device's table did not end within the walk's time"},
    {Asked::Snmp, 4102, "no answer from the device"},
    {Asked::Snmp, 0xFFFFFFFFu, "sending or receiving failed"},
    {Asked::Snmp, 10054, "the device's port is unreachable"},
    {Asked::Snmp, 11001, "the host name is not known"},
    {Asked::Snmp, 11002, "the host name cannot be looked up now"},
    {Asked::Snmp, 11004, "the host name has no address"},
    {Asked::Printer, ERROR_NOT_FOUND, "the printer's port gives no network address and the printer stores none"},
    {Asked::PrintPath, ERROR_TIMEOUT, "the print path wrote no status reply within five seconds"},
    {Asked::PrintPath, ERROR_INVALID_NAME, "the reply's path cannot be named in the status job"},
    {Asked::PrintPath, ERROR_INVALID_HANDLE, "the printer handle is not valid"},
};

// What a code says whatever was asked.
struct AnyRow {
  DWORD code;
  const char* words;
};
// Reached only when no ErrorRow fits: code 5 reads "access is denied" for Printer, while for Snmp
// its own row has already answered.
constexpr AnyRow kAnyRows[] = {
    {0, "no reason given"},
    {ERROR_FILE_NOT_FOUND, "a file was not found"},
    {ERROR_PATH_NOT_FOUND, "a path was not found"},
    {ERROR_ACCESS_DENIED, "access is denied"},
    {ERROR_INVALID_HANDLE, "a handle is not valid"},
    {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
    {ERROR_BAD_FORMAT, "a format is wrong"},
    {ERROR_INVALID_PARAMETER, "an argument was refused"},
    {ERROR_INSUFFICIENT_BUFFER, "a buffer is too small"},
    {ERROR_INVALID_PRINTER_NAME, "no printer of that name is installed"},
};

}  // namespace

const char* ErrorWords(Asked asked, DWORD code) {
  for (const ErrorRow& r : kRows) {
    // No row is for Bidi, so its codes go on to the general table.
    if (r.asked == asked && r.code == code) return r.words;
  }
  for (const AnyRow& r : kAnyRows) {
    if (r.code == code) return r.words;
  }
  // Snmp with 10054 has found its own row before this point; 10060 has no row and gets this
  // phrase.
  if (code >= 10000 && code < 12000) return "Windows Sockets error";
  return "error";
}
