// What the generator's last export call could not do, kept for its caller to report: a secret
// value that could not be sent enciphered (named by its setting), or a ticket whose markup the
// generator refused to rewrite. Each export that writes job commands starts with an empty list.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

enum JobCommandFailureKind {
  kSecretNotEnciphered = 1,       // the entry of a secret the user gave was left out
  kTicketRefused = 2,             // the ticket's job commands were left as they were
  kEmptySecretNotEnciphered = 3,  // the entry of an empty secret was left out: nothing secret lost
};

// The codes of the failures: the Windows errors "the specified file could not be encrypted"
// (6000), "the specified file is not encrypted" (6007, an empty secret's entry left out) and "the
// file size exceeds the limit allowed" (223) as HRESULTs; other refusals E_FAIL.
constexpr HRESULT kSecretNotEncipheredStatus = (HRESULT)0x80071770;
constexpr HRESULT kEmptySecretNotEncipheredStatus = (HRESULT)0x80071777;
constexpr HRESULT kTicketTooLargeStatus = (HRESULT)0x800700DF;

struct JobCommandFailure {
  JobCommandFailureKind kind;
  HRESULT code;
  std::string subject;  // the setting name of a secret ("SecPassword"), or "ticket"
  std::string reason;   // in words
};

void ClearJobCommandFailures();
// Adds a failure; a subject already listed with the same kind is not listed twice.
void AddJobCommandFailure(JobCommandFailureKind kind, HRESULT code, const std::string& subject,
                          const std::string& reason);
const std::vector<JobCommandFailure>& JobCommandFailures();

// S_OK when the last call did all it was asked; otherwise the code of its first secret the user
// gave that was left out, or of its first failure when there is none such.
HRESULT JobCommandStatus();
// One line per failure: "SUBJECT: REASON".
std::string JobCommandFailureText();
