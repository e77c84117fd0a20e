// Time from the process's start to the first painted window, for each program's
// window and, as the reference, a bare QWidget, each in a fresh process.
//
//   bench_startup            (offscreen unless a display is set)

#include "collector/Unit1.h"
#include "configurator/uKronodex.h"
#include "sender/uKronodex.h"
#include "shared/EquipmentSettings.h"
#include "shared/clock/ClockLibrary.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Nothing is sent: only the window's start is measured.
struct NoClock final : ClockLibrary {
    std::int32_t cadastroEmpresa(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &,
                                 const QByteArray &, const QByteArray &, const QByteArray &) override
    {
        return 0;
    }
    std::int32_t cadastroFuncionario(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &,
                                     const QByteArray &, const QByteArray &) override
    {
        return 0;
    }
    std::int32_t coletaMarcacao(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &) override
    {
        return 0;
    }
};

// Quits at the window's first paint and prints how long that took since main().
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QElapsedTimer &timer) : m_timer(timer) {}
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType() && static_cast<QWidget *>(object)->isWindow()) {
            std::printf("%.1f\n", m_timer.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    QElapsedTimer &m_timer;
};

int measureOne(QElapsedTimer &timer, int argc, char **argv, const QByteArray &which)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.path() + QLatin1Char('/');
    QFile config(path + QStringLiteral("Config007.ini"));
    config.open(QIODevice::WriteOnly);
    config.write("127.0.0.1\r\n007\r\n1\r\n");
    config.close();

    EquipmentSettings settings;
    NoClock clock;
    std::unique_ptr<QWidget> window;
    if (which == "EnvKronodex")
        window = std::make_unique<TfrmEnvia>(settings, "7", path, clock, [](int) {});
    else if (which == "RecKronodex")
        window = std::make_unique<TForm1>(settings, "7", path, clock, CollectionRun::Options{[](int) {}});
    else if (which == "ConKronodex")
        window = std::make_unique<TfrmConfig>(settings, "7", path);
    else
        window = std::make_unique<QWidget>();
    FirstPaint probe(timer);
    app.installEventFilter(&probe);
    window->show();
    const int status = QApplication::exec();
    QDir::setCurrent(QDir::tempPath());
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer timer;
    timer.start();
    if (argc > 1)
        return measureOne(timer, argc, argv, argv[1]);

    // From the parent's start() of a fresh process to the line the child prints
    // at its first paint: loading, application object, window, paint.
    std::printf("%-14s %s\n", "window", "ms to first paint (best of 5)");
    for (const char *which : {"QWidget", "EnvKronodex", "RecKronodex", "ConKronodex"}) {
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            QProcess child;
            QElapsedTimer spawn;
            spawn.start();
            child.start(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(which)});
            if (child.waitForReadyRead(30000))
                best = std::min(best, spawn.nsecsElapsed() / 1e6);
            child.waitForFinished(30000);
        }
        std::printf("%-14s %8.1f%s\n", which, best, which[0] == 'Q' ? "   (reference)" : "");
    }
    return 0;
}
