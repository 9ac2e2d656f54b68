// qxvdevice view: the printer view of a printer's installed options as a PNG.
#pragma once

#include "windows.h"

// qxvdevice view --printer NAME [--set OPTION=VALUE ...] [--tray KEY] [--output-tray N] -o PNG;
// exit 0 drawn, 1 usage, 2 failed.
int RunPrinterView(int argc, char** argv, HMODULE library);
