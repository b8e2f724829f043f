#include "shell/Imagenes.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <functional>

namespace pulsara::imagenes
{

namespace
{

// Makes an ordinary icon at the first request that needs its pictures, and answers every
// request from it.
class IconoDiferido : public QIconEngine
{
public:
    explicit IconoDiferido(std::function<QIcon()> hacer) : m_hacer(std::move(hacer)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        cargado().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return cargado().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return cargado().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return cargado().availableSizes(mode, state);
    }
    // Every icon made this way has a picture: asking whether there is one decodes nothing.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("pulsara-diferido"); }
    QIconEngine *clone() const override { return new IconoDiferido(*this); }

private:
    const QIcon &cargado()
    {
        if (m_hacer) {
            m_icono = m_hacer();
            m_hacer = nullptr;
        }
        return m_icono;
    }

    std::function<QIcon()> m_hacer;
    QIcon m_icono;
};

// A PNG picture of the resources. With the format named and guessing turned off, Qt's own
// PNG reader takes it at once: otherwise every image plugin is loaded first and asked
// whether it would rather read the data.
QPixmap png(const QString &ruta)
{
    QImageReader lector(ruta, "png");
    lector.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(lector.read());
}

QIcon deRecursos(const QString &normal, const QString &desactivado)
{
    return diferido([normal, desactivado] {
        QIcon icono;
        icono.addPixmap(png(normal), QIcon::Normal);
        if (!desactivado.isEmpty())
            icono.addPixmap(png(desactivado), QIcon::Disabled);
        return icono;
    });
}

} // namespace

QIcon diferido(std::function<QIcon()> hacer)
{
    return QIcon(new IconoDiferido(std::move(hacer)));
}

QIcon icono(const QString &ruta)
{
    return deRecursos(ruta, QString());
}

QIcon imagen(int indice)
{
    if (indice < 0 || indice >= kCuenta)
        return QIcon();
    return icono(QStringLiteral(":/imagelist/%1.png").arg(indice));
}

QIcon glifo(const QString &nombre, bool conDesactivado)
{
    return deRecursos(QStringLiteral(":/glyphs/%1.png").arg(nombre),
                      conDesactivado ? QStringLiteral(":/glyphs/%1-disabled.png").arg(nombre)
                                     : QString());
}

} // namespace pulsara::imagenes
