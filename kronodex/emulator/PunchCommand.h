#pragma once

namespace kronodex {

// "SimKronodex punch ...": records markings on a running clock, as an employee at
// the clock would. Exit status 0 when they were recorded.
int runPunch(int argc, char **argv);

} // namespace kronodex
