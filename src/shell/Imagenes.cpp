#include "shell/Imagenes.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace pulsara::imagenes
{

namespace
{

// Holds the paths of an icon's pictures and decodes them into an ordinary icon at the
// first request that needs them.
class IconoDiferido : public QIconEngine
{
public:
    IconoDiferido(QString normal, QString desactivado)
        : m_normal(std::move(normal)), m_desactivado(std::move(desactivado))
    {
    }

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
    // The pictures are compiled in: asking whether there is one decodes nothing.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("pulsara-diferido"); }
    QIconEngine *clone() const override { return new IconoDiferido(*this); }

private:
    const QIcon &cargado()
    {
        if (!m_hecho) {
            m_hecho = true;
            // The format named: no image plugin is asked whether it knows the data.
            m_icono.addPixmap(QPixmap(m_normal, "PNG"), QIcon::Normal);
            if (!m_desactivado.isEmpty())
                m_icono.addPixmap(QPixmap(m_desactivado, "PNG"), QIcon::Disabled);
        }
        return m_icono;
    }

    QString m_normal;
    QString m_desactivado;
    QIcon m_icono;
    bool m_hecho = false;
};

} // namespace

QIcon icono(const QString &ruta)
{
    return QIcon(new IconoDiferido(ruta, QString()));
}

QIcon imagen(int indice)
{
    if (indice < 0 || indice >= kCuenta)
        return QIcon();
    return icono(QStringLiteral(":/imagelist/%1.png").arg(indice));
}

QIcon glifo(const QString &nombre, bool conDesactivado)
{
    return QIcon(new IconoDiferido(
        QStringLiteral(":/glyphs/%1.png").arg(nombre),
        conDesactivado ? QStringLiteral(":/glyphs/%1-disabled.png").arg(nombre) : QString()));
}

} // namespace pulsara::imagenes
