// The failures of the generator's last export call.
#include "jobcmdfailures.h"

namespace {

// Keeps one process-wide list of failures that is cleared, added to and read back, either as a
// single code or as text with one line per failure.
std::vector<JobCommandFailure>& Failures() {
  static std::vector<JobCommandFailure> failures;
  return failures;
}

}  // namespace

void ClearJobCommandFailures() { Failures().clear(); }

void AddJobCommandFailure(JobCommandFailureKind kind, HRESULT code, const std::string& subject,
                          const std::string& reason) {
  // The first report of a kind and subject wins; a repeat adds neither its code nor its reason.
  for (const JobCommandFailure& f : Failures())
    if (f.kind == kind && f.subject == subject) return;
  Failures().push_back({kind, code, subject, reason});
}

const std::vector<JobCommandFailure>& JobCommandFailures() { return Failures(); }

HRESULT JobCommandStatus() {
  // A secret that was not enciphered outranks failures of other kinds, even those reported before
  // it.
  for (const JobCommandFailure& f : Failures())
    if (f.kind == kSecretNotEnciphered) return f.code;
  return Failures().empty() ? S_OK : Failures().front().code;
}

std::string JobCommandFailureText() {
  std::string text;
  for (const JobCommandFailure& f : Failures()) text += f.subject + ": " + f.reason + "\n";
  return text;
}
