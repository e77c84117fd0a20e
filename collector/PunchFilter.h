#pragma once

#include <QString>

// Replaces folder's batidas.txt with its time-marking lines only: those whose 10th
// character is "3" (the marking record of the AFD layout). Kept lines are copied
// unchanged, each ended by CR LF. The work goes to batidas.tmp, which takes the
// place of batidas.txt in one rename; on any error batidas.txt is left as it was,
// batidas.tmp is removed and IoError is raised. No batidas.txt: nothing happens.
void FiltrarBatidas(const QString &folder);

// The same, mapping mapWindow bytes of the file at a time (a multiple of 64 KiB;
// 0 reads it without mapping). Tests use small windows so lines fall across them.
void FiltrarBatidas(const QString &folder, qint64 mapWindow);
