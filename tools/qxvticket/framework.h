// The filter framework's ticket commands of qxvticket (merge, chain, page-paper, page-write).
#pragma once

// Runs the command argv[1] when it is one of them and gives its exit status; -1 otherwise.
int RunFrameworkCommand(int argc, char** argv);
