/*
 * Picks the program's locale and installs Qt's Spanish translations. The translator is parented to
 * the application object, so cargar needs that object to exist.
 */
#include "shell/Traducciones.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pulsara::traducciones
{

QLocale idioma(const QLocale &sistema)
{
    if (sistema.language() == QLocale::Spanish)
        return sistema;
    return QLocale(QLocale::Spanish, QLocale::Spain);
}

bool cargar()
{
    QLocale::setDefault(idioma(QLocale::system()));
    auto *traductor = new QTranslator(QCoreApplication::instance());
    if (!traductor->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The translator was never installed, so nothing else refers to it.
        delete traductor;
        return false;
    }
    return QCoreApplication::installTranslator(traductor);
}

} // namespace pulsara::traducciones
