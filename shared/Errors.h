#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <stdexcept>

// Failures that end the operation in progress and reach the top-level error box.
// Outcomes of the clock are never exceptions: they are result codes.
class KronodexError : public std::runtime_error {
public:
    explicit KronodexError(const QString &message);
    // The Portuguese text shown to the operator.
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A text that is not a whole number where one is needed.
class ConversionError : public KronodexError {
public:
    explicit ConversionError(const QByteArray &text);
};

// A file that cannot be opened, read, written or replaced, or a folder that
// cannot be made the current directory.
class IoError : public KronodexError {
public:
    enum class Action { Open, Read, Write, Replace, Remove, EnterFolder };
    IoError(Action action, const QString &path, const QString &reason);
    // The failure that just happened on file, with the system's reason for it.
    static IoError of(Action action, const QFileDevice &file);
};

// A first argument that would let a file name leave the working folder.
class UnsafeArgumentError : public KronodexError {
public:
    explicit UnsafeArgumentError(const QByteArray &argument);
};

// A settings file whose lines cannot be taken as they are.
class SettingsFileError : public KronodexError {
public:
    // line counts from 1; value names what it holds ("endereço"); problem says
    // what is wrong with it ("tem ...").
    SettingsFileError(const QString &path, int line, const QString &value, const QString &problem);
};
