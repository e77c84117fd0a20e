#pragma once

#include "collector/MarkingMerge.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Markings the clock library wrote stay the host's until a run of their own
// equipment number ends with status 0 over a batidas.txt that holds them,
// whatever becomes of the runs in between: killed at any instant, the power
// gone, the library lying about what it wrote. Every run writes batidas.txt,
// whatever its number, so:
//
// - a run first removes the host's previous batidas.txt, then records that a
//   collection of its number is under way (coleta<N>.andamento): from then on,
//   whatever batidas.txt holds the library wrote for that number;
// - after each call, what the library wrote is set aside for the number by a
//   rename (batidas<N>.pendentes, then .2, .3 ... up to 9 digits, past which
//   no run lists a name: the files then take the lowest free numbers again,
//   in their order): no copy, no space needed;
// - a later run that finds the record of a run that did not end sets that
//   run's batidas.txt aside in the same way;
// - a status-0 run of the number writes batidas.txt from everything set
//   aside for it, in NSR order, each marking once, none that a host has had
//   since the clock's mark last moved (batidas<N>.entregues: a clock whose
//   confirmation was lost sends the same markings again); only its very last
//   step removes the record, after what was set aside. That step is what
//   makes the new list of what a host has had (batidas<N>.entregues.novo) the
//   list: the next run renames it.
//
// Each step renames, writes or removes whole files, so a kill at any instant
// leaves a state that the next run completes; at worst a marking comes again,
// with its NSR. A folder under one number's names stops that number's runs
// only: the others set aside past it and never take it for a file. Every
// method raises IoError when the disk refuses.
class MarkingHandover {
public:
    MarkingHandover(QString folder, const QByteArray &equipment);

    // The longest file name a run of equipment may write.
    static QString longestNameFor(const QByteArray &equipment);
    // Raises KronodexError, with a message for the operator, when that name
    // would not fit the file system's limit (255 bytes): such a run could not
    // keep what the clock lets go of. The run asks at its start, before it
    // touches anything.
    static void checkNamesFit(const QByteArray &equipment);

    // First of all, with the collection lock held: what runs that did not end
    // well left in batidas.txt, set aside for their own numbers.
    static void setAsideLeftovers(const QString &folder);

    // Before the library's first call. Raises IoError, touching nothing, when
    // a folder stands under a name of this number's own files.
    void begin();
    // After each call that returned: whether the library wrote batidas.txt,
    // now set aside.
    bool setAsideWhatTheLibraryWrote();
    // A run that ends well: batidas.txt becomes what was set aside for this
    // number, earlier runs' markings first counted in fromFirst.
    MergedMarkings handOver();
    // A run that hands nothing over: batidas.txt is empty, as no marking of
    // another clock may reach the host as this one's; what was set aside waits.
    void handNothingOver();
    // A status-0 run, before its last step: batidas.txt holds it all.
    void removeSetAside();
    // The last step of a run whose markings are all set aside or handed over.
    // False when the record stays.
    bool removeRecord() noexcept;
    // The record that a collection of this number is under way.
    QString recordPath() const;

private:
    QString deliveredPath() const;    // what a host has had since the clock's mark last moved
    QString newDeliveredPath() const; // the same after this run, until it reports
    QString setAsideName(qint64 number) const;
    // The set-aside names in use (of files only, or of anything) and their numbers, in order.
    QList<std::pair<qint64, QString>> numbered(bool filesOnly) const;
    QStringList setAsideFiles() const; // in the order they were set aside
    // paths: set-aside files whose names follow when they take lower numbers.
    QString nextSetAsidePath(QStringList *paths = nullptr);
    void compactSetAside(const QList<std::pair<qint64, QString>> &entries, QStringList *paths);
    void refuseFoldersUnderOwnNames() const;
    void mergeWhatWouldOpenTooMany(MarkingSources &sources);

    QString m_folder;
    QString m_equipment;          // as it goes into file names
    qsizetype m_earlierFiles = 0; // set aside before this run called the library
};
