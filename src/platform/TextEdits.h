#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <optional>

class QKeyEvent;

// Edit boxes that hold only what Windows-1252 can hold, with a maximum length that limits
// typing and pasting but never cuts text already in the box.
namespace pulsara
{

// The character a key press types, if it types one: printable characters and the
// Backspace, Tab, Enter and Escape characters; nothing for navigation keys and shortcuts.
std::optional<QChar> typedCharacter(const QKeyEvent *event);

// A one-line edit without Qt's default cut at 32,767 characters: text of any length put in by
// the program comes back whole.
class LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    // The box's key filter, given a typed character, which it may make null to drop it.
    using KeyFilter = std::function<void(QChar &)>;

    explicit LineEdit(QWidget *parent = nullptr);
    // 0 means no limit.
    void setTypingLimit(int limit);
    // Text that comes in any other way than typed keys (a paste, a drop, an input method)
    // keeps only the characters this filter lets through, cut to the typing limit.
    void setKeyFilter(KeyFilter filter) { m_filter = std::move(filter); }

    // Text put in by the program is taken as it is, whatever the limit.
    void setText(const QString &text);
    // The text before the change being checked.
    const QString &acceptedText() const { return m_accepted; }
    // Keeps, of the text inserted in place of the removed part, what Windows-1252 can hold,
    // what the key filter lets through and what fits the limit.
    QString admitted(const QString &inserted, int lengthAfterRemoval) const;

private:
    int m_limit = 0;
    QString m_accepted;
    KeyFilter m_filter;
};

class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit MemoEdit(QWidget *parent = nullptr);
    // 0 or less means no limit. A line break counts as two characters, as in a file.
    void setMaxLength(int limit);
    // The length that the limit is measured in.
    static int measuredLength(const QString &text);
    // The lines of the box; a box whose text is empty has none.
    QStringList lines() const;
    // The lines of a text as the box would hold them.
    static QStringList lines(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // How much more measured length fits in place of the current selection.
    int room() const;

    int m_limit = 0;
};

} // namespace pulsara
