#include "platform/TextEdits.h"

#include "platform/Cp1252.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QValidator>
#include <climits>

namespace pulsara
{

std::optional<QChar> typedCharacter(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const QString text = event->text();
    if (text.size() != 1)
        return std::nullopt;
    const QChar c = text.front();
    if (c.isPrint() || c == QLatin1Char('\b') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
        c == QLatin1Char('\n') || c == QChar(0x1b))
        return c;
    return std::nullopt;
}

namespace
{

// Refuses any change that brings in a character outside Windows-1252, or that makes the
// text grow past the typing limit.
class LineValidator : public QValidator
{
public:
    explicit LineValidator(LineEdit *edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString &input, int &) const override
    {
        if (!cp1252::canEncode(input))
            return Invalid;
        const int limit = m_edit->typingLimit();
        if (limit > 0 && input.size() > limit && input.size() > m_edit->acceptedLength())
            return Invalid;
        return Acceptable;
    }

private:
    LineEdit *m_edit;
};

QString normalisedBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

LineEdit::LineEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(INT_MAX);
    setValidator(new LineValidator(this));
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_acceptedLength = int(text.size()); });
}

void LineEdit::setText(const QString &text)
{
    m_acceptedLength = int(text.size());
    QLineEdit::setText(text);
}

void LineEdit::setTypingLimit(int limit)
{
    m_limit = limit > 0 ? limit : 0;
}

MemoEdit::MemoEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
}

void MemoEdit::setMaxLength(int limit)
{
    m_limit = limit > 0 ? limit : 0;
}

int MemoEdit::measuredLength(const QString &text)
{
    return int(text.size() + text.count(QLatin1Char('\n')));
}

QStringList MemoEdit::lines() const
{
    const QString text = toPlainText();
    if (text.isEmpty())
        return {};
    QStringList result = text.split(QLatin1Char('\n'));
    // A final line break ends the last line; it does not start a new one.
    if (result.size() > 1 && result.back().isEmpty())
        result.removeLast();
    return result;
}

int MemoEdit::room() const
{
    if (m_limit <= 0)
        return INT_MAX;
    QString selected = textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return m_limit - measuredLength(toPlainText()) + measuredLength(selected);
}

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const auto c = typedCharacter(event);
    if (c && *c != QLatin1Char('\b') && *c != QChar(0x1b) && *c != QLatin1Char('\t')) {
        const bool lineBreak = *c == QLatin1Char('\r') || *c == QLatin1Char('\n');
        if (!lineBreak && !cp1252::canEncode(*c)) {
            event->accept();
            return;
        }
        if ((lineBreak ? 2 : 1) > room()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MemoEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source->hasText())
        return;
    QString text = cp1252::filter(normalisedBreaks(source->text()));
    // Keep what fits, as the box does with anything pasted into it.
    const int space = room();
    if (space != INT_MAX) {
        int used = 0;
        int keep = 0;
        while (keep < text.size()) {
            const int cost = text[keep] == QLatin1Char('\n') ? 2 : 1;
            if (used + cost > space)
                break;
            used += cost;
            ++keep;
        }
        text.truncate(keep);
    }
    if (!text.isEmpty())
        textCursor().insertText(text);
}

void MemoEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        const QString allowed = cp1252::filter(normalisedBreaks(commit));
        const int space = room();
        const QString fitting = measuredLength(allowed) <= space ? allowed : QString();
        if (fitting != commit) {
            QInputMethodEvent changed(event->preeditString(), event->attributes());
            changed.setCommitString(fitting, event->replacementStart(), event->replacementLength());
            QPlainTextEdit::inputMethodEvent(&changed);
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
}

} // namespace pulsara
