#include "shared/platform/Platform.h"

#include "shared/Cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

namespace platform {

QString executableFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

std::optional<QByteArray> firstArgument(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return std::nullopt;
    return cp1252::fromUnicode(arguments.at(1));
}

void processPendingMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

bool setCurrentDirectory(const QString &folder) { return QDir::setCurrent(folder); }

} // namespace platform
