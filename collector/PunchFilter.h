#pragma once

#include <QString>

// Replaces folder's batidas.txt with its time-marking lines only (collector/MarkingLine.h:
// a last line without its ending only when it is whole), read as the hand-over
// reads them. Kept lines are copied unchanged, each ended by CR LF. The work
// goes to batidas.tmp, which takes the place of batidas.txt in one rename; on
// any error batidas.txt is left as it was, batidas.tmp is removed and IoError
// is raised. No batidas.txt: nothing happens. How many marking lines it kept.
qint64 FiltrarBatidas(const QString &folder);
