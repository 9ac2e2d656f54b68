// The words qxvdevice prints for the last error a failed step left, by what the step asked.
#pragma once

#include "windows.h"

enum class Asked {
  Snmp,       // the SNMP requests
  Printer,    // the spooler: the printer by name, its address
  PrintPath,  // the status job over the print path
  Bidi,       // the bidirectional device-information library
};

// E.g. "no answer from the device" for Snmp and 4102; a code no row names reads as "error".
const char* ErrorWords(Asked asked, DWORD code);
