// qxvticket docevent: the document events of one job start, raised as the driver core does.
#pragma once

// -1 when argv[1] is not "docevent", else the exit code.
int RunDocEventCommand(int argc, char** argv);
