// The class of the running system, as the driver's version-dependent rules ask for it.
#pragma once

// -1 Windows 9x or older, 0 NT 4.0, 1 to 4 for 5.0, 5.1, 5.2 and 5.3 or 6 and later.
int GetOSVersionClass();
