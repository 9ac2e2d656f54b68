// qxvdevice's device-link roads: the printer-initialise query, the login check and the sheets'
// start-up queries, run through QXVUIPRC's exports (loaded from the program's folder) against
// the printer's device. Passwords are read from files, never from the command line.
#pragma once

#include "windows.h"

// True for the commands handled here.
bool IsDeviceRoad(const char* command);
// Exit 0 done, 1 usage, 2 failed.
int RunDeviceRoad(int argc, char** argv, HMODULE services);
