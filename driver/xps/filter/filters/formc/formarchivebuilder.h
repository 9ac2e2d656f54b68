// One fixed page turned into an overlay form file: its resource parts are stored under new
// names, its dictionaries and the page itself rewritten into the form dictionary, the manifest
// and header written, and the finished file put at the form file name. The file work runs as
// the job's user; pipeline streams are read under the filter's own account.
#pragma once

#include <string>

#include "filterpipeline.h"
#include "winerror.h"
#include "wintypes.h"

struct FormJobData {
  std::u16string formFileName;
  std::u16string formName;
  bool removeWhiteBackground = false;  // asked for and the job came from the presentation program
  bool version12 = false;
  LONG paperWidth = 21000;   // 0.01 mm
  LONG paperLength = 29700;  // 0.01 mm
  bool landscape = false;
};

// Builds the form of page for the job's user (token). Without a token, or when the thread
// cannot take the user's identity, nothing is written: E_ACCESSDENIED. The thread ends reverted.
// Temporary files are deleted whatever the outcome.
HRESULT BuildFormFromPage(const FormJobData& job, HANDLE token, IFixedPage* page);
