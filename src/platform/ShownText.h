#pragma once

#include <QString>
#include <QStringView>

namespace pulsara
{

// A text that comes from outside the program (a mail server's reply, a web gateway's answer,
// a modem's reason, a name read on the system bus) as the user is shown it and a log holds it:
// at most maxLines lines of at most maxChars characters in all, every other control
// character a space; what is cut off is marked with "…". Only the part kept is looked at, so
// a text of any size costs what a short one does.
QString shownText(QStringView text, int maxLines, int maxChars);

// One short line: how every text from outside is shown unless it is a mail server's reply.
constexpr int kShownLineChars = 200;
inline QString shownLine(QStringView text)
{
    return shownText(text, 1, kShownLineChars);
}

} // namespace pulsara
