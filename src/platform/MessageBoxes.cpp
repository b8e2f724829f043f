/*
 * Shows the program's message boxes, each captioned with a title made from the executable's file
 * name. quitting marks a window with a dynamic property on its top-level window; from then on show
 * opens no box for that window or any of its children, but writes the text to standard error and
 * returns an answer at once. notice and standardError are thin wrappers that pass fixed captions,
 * icons and buttons to show.
 */
#include "platform/MessageBoxes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QWidget>

#include <cstdio>

namespace pulsara::boxes
{

QString titleFromFileName(const QString &fileName)
{
    // completeBaseName drops only the last suffix: "/opt/x/PULSARA.bin" gives "PULSARA", which
    // becomes "Pulsara".
    const QString base = QFileInfo(fileName).completeBaseName();
    if (base.isEmpty())
        return base;
    return base.left(1) + base.mid(1).toLower();
}

QString applicationTitle()
{
    return titleFromFileName(QCoreApplication::applicationFilePath());
}

namespace
{

const char *const kSaliendo = "pulsara.saliendo";

bool saliendo(const QWidget *parent)
{
    // The mark is read from the parent's top-level window, so a box for any child sees it; a null
    // parent never counts as quitting.
    return parent && parent->window()->property(kSaliendo).toBool();
}

} // namespace

void quitting(QWidget *window)
{
    window->window()->setProperty(kSaliendo, true);
}

QMessageBox::StandardButton show(QWidget *parent, const QString &text, const QString &caption,
                                 QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton)
{
    if (saliendo(parent)) {
        const QByteArray linea =
            (applicationTitle() + QStringLiteral(": ") + text + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(linea.constData(), 1, size_t(linea.size()), stderr);
        std::fflush(stderr);
        if (defaultButton != QMessageBox::NoButton)
            return defaultButton;
        // Example: Yes|No with no default gives No; Ok alone gives Ok.
        return (buttons & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    }
    QMessageBox box(icon, caption, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // The close box and Esc answer No where there is one, else OK.
    if (buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    else
        box.setEscapeButton(QMessageBox::Ok);
    // Plain text, so that characters that look like markup show as typed instead of being taken
    // for rich text.
    box.setTextFormat(Qt::PlainText);
    const int result = box.exec();
    // exec returns the value of the standard button that was clicked.
    return static_cast<QMessageBox::StandardButton>(result);
}

void notice(QWidget *parent, const QString &text)
{
    show(parent, text, applicationTitle(), QMessageBox::NoIcon, QMessageBox::Ok);
}

QString standardErrorText(const QString &errorText)
{
    // A second line (the file an I/O error concerns) follows the first line's full stop.
    const qsizetype fin = errorText.indexOf(QLatin1Char('\n'));
    const QString primera = fin < 0 ? errorText : errorText.left(fin);
    QString texto = primera;
    // Compares character codes: "Disco lleno" becomes "Disco lleno.", while "(código 5)" ends in
    // ')', which sorts before '.', and stays as it is.
    if (!primera.isEmpty() && primera.back() > QLatin1Char('.'))
        texto += QLatin1Char('.');
    return fin < 0 ? texto : texto + errorText.mid(fin);
}

void standardError(QWidget *parent, const QString &errorText)
{
    show(parent, standardErrorText(errorText), applicationTitle(), QMessageBox::Critical,
         QMessageBox::Ok);
}

} // namespace pulsara::boxes
