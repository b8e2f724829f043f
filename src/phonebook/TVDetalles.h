#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace pulsara
{

class LineEdit;
class TVLista;
class PrincipalListin;

// The entry dialog: the name, the operator and the number or address of one phone book
// entry. It adds a new entry or changes entry n, as the hidden phone book object's Tag
// says (0 or n).
class TVDetalles : public QDialog
{
    Q_OBJECT
public:
    explicit TVDetalles(PrincipalListin &principal, QWidget *parent = nullptr);

    void FormActivate();
    void comboChange();
    void Edit2KeyPress(QChar &key);
    void BitBtn1Click();
    void FormClose();

    void done(int resultado) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Controls; tests find them by their object names.
    QLabel *Label1;
    QLabel *Label2;
    QComboBox *combo;
    QLabel *Label3;
    LineEdit *Edit1;
    LineEdit *Edit2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    void crearControles();
    void enlazar();
    // The operator rule: the second field is labelled for a phone number or an address.
    void reglaCompania();
    int modo() const;

    PrincipalListin &m_principal;
    bool m_abierto = false;
};

} // namespace pulsara
