#pragma once

namespace kronodex {

// "SimKronodex seed --data DIR [--portaria 1510|671] [--exports DIR]": fills an
// empty clock (of that layout, 1510 by default) with a fictitious employer,
// its employees and a day of their markings, for demonstrations; with
// --exports, also writes the host's exports of the same employer and
// employees (emp_sai.txt, fun_sai.txt) into that folder.
int runSeed(int argc, char **argv);

} // namespace kronodex
