#pragma once

#include <QString>

// A log for people, in the programs' folder (RecKronodex.log): one line per
// event, dated, in Windows-1252 with CR LF so that Notepad shows it as it is.
// Each line reaches the file in one write before write() returns, so a killed
// run leaves every line it finished. The file never passes kFileBytes: its
// older lines then roll over to one older file (RecKronodex-anterior.log), so
// the two together stay within twice that. Runs that overlap take turns
// (under an ExclusiveLock on RecKronodex.log.lck, let go of when a run ends
// however it ends); a log waits for its turn a second at most over all its
// lines, and then writes without it, each time in one append. The log never
// fails a run: a line that cannot be written is dropped, and a link or
// anything but a plain file under its name is never written through.
class RunLog {
public:
    static constexpr qint64 kFileBytes = 1 << 20;
    // The longest a log waits for its turn, over all its lines: a run is not
    // held back by another process that keeps the log's lock.
    static constexpr qint64 kMostWaitMs = 1000;

    RunLog() = default; // writes nothing, until open()
    // subject starts every line after its date ("equipamento 007").
    void open(const QString &folder, const QString &program, const QString &subject = {});
    void setSubject(const QString &subject);
    void write(const QString &event);

    static QString fileName(const QString &program);      // "RecKronodex.log"
    static QString olderFileName(const QString &program); // "RecKronodex-anterior.log"

private:
    bool rollOver();

    QString m_path;
    QString m_olderPath;
    QString m_subject;
    qint64 m_waitLeftMs = kMostWaitMs; // of the wait for turns, over the log's life
};
