#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh folder for one test, removed afterwards; stands for the programs' folder.
class TestFolder {
public:
    TestFolder();
    // The folder with a trailing "/", as the programs see their own folder.
    QString path() const;
    QString file(const QString &name) const;

    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const; // the bytes; empty when missing
    bool exists(const QString &name) const;
    QStringList entries() const;

private:
    QTemporaryDir m_dir;
};
