#pragma once

#include <QByteArray>
#include <QString>

// Markings the clock library handed over (a 7) stay the host's until a run of
// their own equipment number ends with status 0 over a batidas.txt that holds
// them, whatever becomes of the runs in between: killed at any instant, the
// power gone, the filter failing. Every run writes batidas.txt, whatever its
// number, so:
//
// - before it calls the library, a run records that a collection of its
//   number is under way (coleta<N>.andamento, with what batidas.txt held then);
// - a later run that finds such a record, left by a run that did not end
//   well, sets aside the whole marking lines of a batidas.txt that changed
//   since, for that number (batidas<N>.pendentes), before anything can
//   overwrite them;
// - a run of that number hands them over in front of its own new ones, each
//   once, and only the very last step of a status-0 run removes the record and
//   what was set aside.
//
// Each step writes or removes whole files, so a kill at any instant leaves a
// state that the next run completes; at worst a marking comes again, with its
// NSR. Every method raises IoError when the disk refuses.
class MarkingHandover {
public:
    MarkingHandover(QString folder, QByteArray equipment);

    // First of all, with the collection lock held: what runs that did not end
    // well left in batidas.txt, set aside for their own numbers.
    static void setAsideLeftovers(const QString &folder);

    // Before the library's first call: the record, on disk.
    void begin();
    // The library handed nothing over: what batidas.txt holds is not ours.
    void nothingDelivered();
    // After the filter, for a run that ends well: batidas.txt becomes the
    // markings set aside for this number, then (delivered: a 7) the filtered
    // new ones that are not among them; with neither, it is emptied, as no
    // marking of another clock may reach the host as this one's. How many
    // set-aside markings it holds.
    qint64 composeFile(bool delivered);
    qint64 markingsInFile() const; // what batidas.txt hands over
    // The very last step of a status-0 run.
    void complete();

private:
    QString recordPath() const;
    QString setAsidePath() const;

    QString m_folder;
    QString m_equipment; // as it goes into file names
};
