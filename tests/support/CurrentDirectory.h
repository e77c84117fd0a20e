#pragma once

#include <QDir>
#include <QString>

#include <stdexcept>

// Makes folder the current directory for one scope, and puts the previous one
// back; without a folder, only puts it back (for code that moves it itself).
class CurrentDirectory {
public:
    CurrentDirectory() : m_previous(QDir::currentPath()) {}
    explicit CurrentDirectory(const QString &folder) : m_previous(QDir::currentPath())
    {
        if (!QDir::setCurrent(folder))
            throw std::runtime_error("cannot enter " + folder.toStdString());
    }
    ~CurrentDirectory() { QDir::setCurrent(m_previous); }
    CurrentDirectory(const CurrentDirectory &) = delete;
    CurrentDirectory &operator=(const CurrentDirectory &) = delete;

private:
    QString m_previous;
};
