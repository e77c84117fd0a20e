/*
 * Copies the marking lines into the work file and commits only once the copy returns, so a throw
 * midway never reaches commit.
 */
#include "collector/PunchFilter.h"

#include "collector/MarkingMerge.h"
#include "shared/HostFiles.h"
#include "shared/TextFile.h"

qint64 FiltrarBatidas(const QString &folder)
{
    const QString path = folder + hostfiles::name(hostfiles::kMarkings);
    if (!isRegularFile(path))
        return 0;
    AtomicFileWriter out(path, folder + hostfiles::name(hostfiles::kMarkingsWork));
    const qint64 kept = copyMarkingLines(path, out);
    out.commit();
    return kept;
}
