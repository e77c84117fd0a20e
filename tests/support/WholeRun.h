#pragma once

#include "collector/CollectionRun.h"
#include "shared/EquipmentSettings.h"
#include "tests/support/ScriptedClock.h"

#include <QStringList>

#include <optional>

// One whole run of the collector's core, as its window drives it: the start,
// the collection, the end.
struct WholeRun {
    std::optional<CollectionRun::Notice> refused; // at the start
    CollectionRun::Outcome outcome;               // when it started
    std::optional<ExitStatus> status;             // as it ended
    QStringList shown;                            // the texts shown while it collected
    EquipmentSettings settings;                   // as the run left them
};

inline WholeRun runTheCollector(const QString &folder, const QByteArray &argument, ClockLibrary &clock,
                                CollectionRun::Options options)
{
    WholeRun whole;
    CollectionRun run(whole.settings, std::move(options));
    whole.refused = run.start(argument, folder);
    if (!whole.refused)
        whole.outcome = run.collect(clock, [&](const QString &text) { whole.shown.append(text); });
    run.finish();
    whole.status = run.exitStatus();
    return whole;
}
