// The printer's network address, worked out from its port: the port monitor's answer, the WSD
// device entries, the port-monitor registry values of the known TCP/IP monitors, the port name
// itself, and finally the address the driver stored in printer data. The answer is ANSI text.
#pragma once

#include <string>

#include "windows.h"

// 1 when an address was found, also when only the needed size could be reported (length =
// bytes needed, last error ERROR_INSUFFICIENT_BUFFER, nothing written); 0 otherwise.
BOOL GetPrinterIPAddressByName(LPCWSTR printerName, LPSTR buffer, DWORD bufferSize, LPDWORD length);
BOOL GetPrinterIPAddressByHandle(HANDLE printer, BOOL fallback, LPSTR buffer, DWORD bufferSize, LPDWORD length);

// The host of a location URL, by hand: after the first "//", up to the next "/", cut at the
// first ":" outside square brackets, the brackets dropped.
std::u16string HostOfUrlByHand(const std::u16string& url);
// The host of a location URL through the system's URL cracker, else by hand.
std::u16string HostOfLocationUrl(const std::u16string& url);
// The address a port name carries: an IPP URL's host ("/ipp" paths only) or a UNC server.
std::u16string AddressOfPortName(const std::u16string& port);
// Whether a text may stand as one key name inside a registry path: not empty, no separators
// ("\" or "/") and no control characters.
bool IsSafeKeyName(const std::u16string& text);
