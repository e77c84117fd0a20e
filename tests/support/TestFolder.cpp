/*
 * Keeps one test's files in a temporary folder, building each path from the folder's own and
 * reporting a failed set-up or write to the running test.
 */
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TestFolder::TestFolder() { EXPECT_TRUE(m_dir.isValid()) << m_dir.errorString().toStdString(); }

QString TestFolder::path() const { return m_dir.path() + QLatin1Char('/'); }

QString TestFolder::file(const QString &name) const { return path() + name; }

void TestFolder::write(const QString &name, const QByteArray &bytes) const
{
    // Needs this->, since the new variable already hides the method of the same name. A failed
    // assertion below leaves only this method, not the calling test.
    QFile file(this->file(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray TestFolder::read(const QString &name) const
{
    QFile file(this->file(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TestFolder::exists(const QString &name) const { return QFile::exists(file(name)); }

QStringList TestFolder::entries() const
{
    return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}
