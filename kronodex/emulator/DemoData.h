#pragma once

namespace kronodex {

// "SimKronodex seed --data DIR": fills an empty clock with a fictitious employer,
// its employees and a day of their markings, for demonstrations.
int runSeed(int argc, char **argv);

} // namespace kronodex
