#pragma once

namespace kronodex {

// "SimKronodex punch ...": records markings on a running clock, as an employee at
// the clock would. Exit status 0 when they were recorded.
int runPunch(int argc, char **argv);

// "SimKronodex adjust ...": sets a running clock's time, as its keeper would.
// Exit status 0 when the clock took it.
int runAdjust(int argc, char **argv);

} // namespace kronodex
