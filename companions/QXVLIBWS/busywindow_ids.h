// The busy window's template and controls, shared by the resource script and the window's code.
#pragma once

#define IDD_BUSY_WINDOW 211          // busy window, shown while the device is asked
#define IDC_BusyAnimationPlace 3166  // the place of its animation
#define IDC_BusyMessage 3167         // the waiting message
#define IDC_BusyAnimation 12345      // the animation control made over its place
