#pragma once

#include <QValidator>

class QLineEdit;

// A length limit on what is typed or pasted into an edit, never on the text the
// program puts there: a longer value loaded from the settings file shows and
// stays whole, and an edit may shorten it, but none may make it longer than
// the limit.
class TypingLimit final : public QValidator {
public:
    TypingLimit(QLineEdit *edit, int limit);
    State validate(QString &input, int &position) const override;

    // Puts text in the edit, however long.
    void setText(const QString &text);

private:
    QLineEdit *m_edit;
    int m_limit;
    qsizetype m_acceptedLength = 0; // of the text before the edit being checked
};
