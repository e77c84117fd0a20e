#include "configurator/TypingLimit.h"

#include <QLineEdit>

#include <limits>

TypingLimit::TypingLimit(QLineEdit *edit, int limit) : QValidator(edit), m_edit(edit), m_limit(limit)
{
    // The edit's own limit would cut what the program sets: this one takes its place.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setValidator(this);
    // The edit holds the new text already when it asks: the length it had comes from here.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_acceptedLength = text.size(); });
}

void TypingLimit::setText(const QString &text)
{
    m_acceptedLength = text.size(); // so that the edit takes it as valid
    m_edit->setText(text);
}

QValidator::State TypingLimit::validate(QString &input, int &) const
{
    return input.size() <= m_limit || input.size() <= m_acceptedLength ? Acceptable : Invalid;
}
