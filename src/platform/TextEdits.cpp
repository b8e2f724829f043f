/*
 * Edit boxes that let in only text Windows-1252 can encode and that fits a limit. The LineEdit
 * validator compares each new text with the last accepted one, cuts out the inserted part and
 * hands it to admitted(), which applies the encoding, the key filter and the limit. textChanged
 * then records the result as the next "before". MemoEdit counts a line break as two characters,
 * checks the room left before a typed key, trims a paste to what fits, and drops committed
 * input-method text that would overflow.
 */
#include "platform/TextEdits.h"

#include "platform/Cp1252.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QValidator>
#include <algorithm>
#include <climits>

namespace pulsara
{

std::optional<QChar> typedCharacter(const QKeyEvent *event)
{
    // A shortcut types nothing, even when text() carries a character for it.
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

// Whatever way a change comes (a typed key, a paste, a drop, an undo, an input method), the
// part it brings in keeps only the characters the box admits, and no more than fit.
class LineValidator : public QValidator
{
public:
    explicit LineValidator(LineEdit *edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString &input, int &pos) const override
    {
        // The old text against the new one: with before "abc" and input "aXbc", start stops at 1
        // and end at 2, so the inserted part is "X".
        const QString &before = m_edit->acceptedText();
        // The common start and end of the two texts frame what the change brought in.
        const qsizetype shorter = std::min(before.size(), input.size());
        qsizetype start = 0;
        while (start < shorter && before[start] == input[start])
            ++start;
        qsizetype end = 0;
        // end is bounded by shorter - start so prefix and suffix never overlap: "aa" to "aaa"
        // gives start 2, end 0, inserted "a".
        while (end < shorter - start &&
               before[before.size() - 1 - end] == input[input.size() - 1 - end])
            ++end;
        const QString inserted = input.mid(start, input.size() - start - end);
        // A pure deletion brings nothing in and always stands.
        if (inserted.isEmpty())
            return Acceptable;
        // start + end is what remains of the old text once the replaced part is gone.
        const QString kept = m_edit->admitted(inserted, int(start + end));
        // The change is never refused, only narrowed: the input is rebuilt with the kept part and
        // the cursor put just after it.
        if (kept != inserted) {
            input = input.left(start) + kept + input.right(end);
            pos = int(start + kept.size());
        }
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
    // Lifts Qt's default cap, so only admitted() limits what the user adds and program text is
    // never cut.
    setMaxLength(INT_MAX);
    setValidator(new LineValidator(this));
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_accepted = text; });
}

void LineEdit::setText(const QString &text)
{
    // Set first, so a validation run against the new text finds nothing inserted and leaves it
    // whole.
    m_accepted = text;
    QLineEdit::setText(text);
}

QString LineEdit::admitted(const QString &inserted, int lengthAfterRemoval) const
{
    QString kept;
    for (QChar c : inserted) {
        if (!cp1252::canEncode(c))
            continue;
        // Only printable characters go through the key filter: a line break or a tab that
        // would pass it as a key has no place inside a one-line text.
        if (m_filter) {
            if (!c.isPrint())
                continue;
            m_filter(c);
            // The filter may change c or null it; the test comes after the call.
            if (c.isNull())
                continue;
        }
        kept += c;
    }
    // The limit bounds the whole text: with limit 10 and 8 left after removal, "abcd" keeps "ab".
    // Text already past the limit gives 0, not a cut of what is there.
    if (m_limit > 0)
        kept.truncate(std::max(0, m_limit - lengthAfterRemoval));
    return kept;
}

void LineEdit::setTypingLimit(int limit)
{
    // A negative limit becomes 0, which means none.
    m_limit = limit > 0 ? limit : 0;
}

MemoEdit::MemoEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab moves the focus, so a typed tab never enters the text.
    setTabChangesFocus(true);
}

void MemoEdit::setMaxLength(int limit)
{
    m_limit = limit > 0 ? limit : 0;
}

int MemoEdit::measuredLength(const QString &text)
{
    // Each '\n' counts twice: "ab\nc" measures 4 + 1 = 5.
    return int(text.size() + text.count(QLatin1Char('\n')));
}

QStringList MemoEdit::lines() const
{
    return lines(toPlainText());
}

QStringList MemoEdit::lines(const QString &text)
{
    // An empty box has no lines, not one empty line; "\n" gives [""] after the trailing empty one
    // is dropped.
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
    // selectedText() marks breaks with U+2029, so they are turned into '\n' to measure as the text
    // does. The selection is credited back, since what is typed replaces it: limit 10, text
    // "abcd\ne" (7), no selection, leaves room 3.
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
    // Backspace, Escape, Tab and keys that type nothing go to the base class unchecked; Enter
    // costs 2.
    if (c && *c != QLatin1Char('\b') && *c != QChar(0x1b) && *c != QLatin1Char('\t')) {
        const bool lineBreak = *c == QLatin1Char('\r') || *c == QLatin1Char('\n');
        // A character Windows-1252 cannot hold is swallowed: accepted and not passed on.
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
    // CR LF and a lone CR become LF first, so each break is measured once at its cost of 2.
    QString text = cp1252::filter(normalisedBreaks(source->text()));
    // Keep what fits, as the box does with anything pasted into it.
    const int space = room();
    if (space != INT_MAX) {
        int used = 0;
        int keep = 0;
        // Keeps the longest leading part that fits: room 3 and "a\nb" keep "a\n" (1 + 2); "b"
        // would make 4.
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
        // Committed text is all or nothing, unlike a paste: it goes in whole or not at all.
        const QString fitting = measuredLength(allowed) <= space ? allowed : QString();
        // Only a changed commit needs a new event; it keeps the preedit, the attributes and the
        // replacement range of the original.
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
