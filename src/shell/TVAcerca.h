#pragma once

#include <QDialog>
#include <QLabel>
#include <QLatin1String>

class QFrame;

namespace pulsara
{

// Who made the program and where to write to them: the about box shows both, and the
// contact line opens a new mail to the same address.
inline constexpr QLatin1String kAutor("Equipo Pulsara");
inline constexpr QLatin1String kCorreoContacto("pulsara@example.org");

// Raised text: the text in its own colour over a white highlight one pixel up and to the
// left and a black shadow one pixel down and to the right.
class Etiqueta3D : public QWidget
{
    Q_OBJECT
public:
    Etiqueta3D(QWidget *parent, const QString &texto);
    QString text() const { return m_texto; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_texto;
};

// A label that turns blue while the pointer is over it and red once clicked; red stays
// for the life of the label.
class EtiquetaSensible : public QLabel
{
    Q_OBJECT
public:
    EtiquetaSensible(QWidget *parent, const QString &texto);
    bool pulsada() const { return m_pulsada; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void colorear(const QColor &color);
    QColor m_normal;
    bool m_pulsada = false;
};

// The contact line: a label that opens the mail link when clicked, and also a link that the
// keyboard reaches with Tab and opens with Enter or Space, and that screen readers read as
// a link by its text.
class EnlaceCorreo : public QLabel
{
    Q_OBJECT
public:
    EnlaceCorreo(QWidget *parent, const QString &texto);

signals:
    void activado();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// The about box: the program's name and version, its picture, its author and the contact
// address. A fresh box is made for each opening; it releases itself when closed.
class TVAcerca : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kAncho = 373;
    static constexpr int kAlto = 154;
    // The program's own picture.
    static inline const QString kImagen = QStringLiteral(":/acerca/pulsara.jpg");

    // Over the main window, painted in its colour; the picture, drawn unscaled from the
    // top-left corner of its place, from the given file.
    TVAcerca(QWidget &padre, qint32 color, const QString &imagen = kImagen);

    // Handlers.
    void FormActivate();
    void Label2Click();

protected:
    bool event(QEvent *e) override;

private:
    // Controls, from the back to the front; tests find them by their object names.
    QFrame *Bevel2;
    QFrame *Bevel1;
    QLabel *Image1;
    Etiqueta3D *Label3D1;
    EtiquetaSensible *MMLabel1;
    QLabel *Label1;
    QLabel *Label2;
    Etiqueta3D *Label3D2;

    void crearControles(const QString &imagen);
    static void ensanchar(QWidget *control, const QString &texto, int margen);

    // The box's texts, in reading order, as they are said when it opens.
    QString textos() const;

    QWidget &m_padre;
    qint32 m_color;
    bool m_dicha = false;
};

} // namespace pulsara
