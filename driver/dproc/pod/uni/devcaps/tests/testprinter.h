// Printers of the tests: an empty system root, a driver whose files are placeholders, and
// printers on local or TCP/IP ports.
#pragma once

#include <string>

#include "windows.h"

// Closes the store and empties the test's system root.
void ResetSystemRoot();
// Installs a driver of that name whose files are placeholders in the system root.
void InstallTestDriver(const char16_t* driver);
// Adds a printer of the driver on a new port: of the TCP/IP monitor with that address (and
// device id), or of the local monitor (a file in the system root) when the address is null.
void AddTestPrinter(const char16_t* printer, const char16_t* port, const char16_t* driver,
                    const char16_t* tcpAddress = nullptr, const char16_t* deviceId = nullptr);
