// qxvcaps --query: the printer's plug-in's GetListCount and GetFuncStatus for one function code.
#pragma once

#include <string>

#include "windows.h"

// Prints "count N", "result R" and one line per entry, its fields tab-separated; with `rawPath`
// also writes the entries' bytes to that file. Answers the program's exit status.
int RunQuery(HANDLE printer, long code, const std::string& rawPath);
