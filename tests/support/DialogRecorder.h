#pragma once

#include "shared/ui/Dialogs.h"

#include <QList>
#include <QString>

#include <utility>

// Takes every box the code under test shows, while it lives.
class DialogRecorder {
public:
    DialogRecorder()
    {
        dialogs::setHook([this](dialogs::Kind kind, const QString &text) { boxes.append({kind, text}); });
    }
    ~DialogRecorder() { dialogs::setHook({}); }

    QStringList texts() const
    {
        QStringList result;
        for (const auto &box : boxes)
            result.append(box.second);
        return result;
    }

    QList<std::pair<dialogs::Kind, QString>> boxes;
};
