// qxvsettings' printer commands: the printer initialisation, the settings-import family, and
// the watermark, form and preset stores of a printer.
#pragma once

bool IsPrinterCommand(const char* command);
int PrinterCommand(int argc, char** argv);
