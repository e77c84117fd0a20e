// Hands over what is set aside for clock 7 in the folder given, as a status-0
// run does, alone in its process: the hand-over's tests trace its system calls.
//
//   kronodex_handover_probe FOLDER/

#include "collector/MarkingHandover.h"
#include "shared/Errors.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    try {
        MarkingHandover handover(QString::fromLocal8Bit(argv[1]), "007");
        handover.handOver();
        handover.removeSetAside();
    } catch (const KronodexError &error) {
        std::fprintf(stderr, "%s\n", error.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
