#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The phone book: its entries, the list in memory and the file "nombres.txt".
namespace pulsara
{

// One phone book entry: three texts of at most 50 characters each.
struct TEntrada {
    static constexpr int kCapacidad = 50;

    QString nombre;
    QString destino;
    QString compania;

    // An entry made from three texts, each cut to its first 50 characters.
    static TEntrada crear(const QString &nombre, const QString &destino, const QString &compania);

    bool operator==(const TEntrada &o) const
    {
        return nombre == o.nombre && destino == o.destino && compania == o.compania;
    }
    bool operator!=(const TEntrada &o) const { return !(*this == o); }
};

namespace listin
{

inline const QString kFichero = QStringLiteral("nombres.txt");
constexpr int kTamRegistro = 153;

// The 153-byte record of an entry: for each of nombre, destino and compania a length byte
// and 50 character bytes in Windows-1252. Bytes past a text's length are zero.
QByteArray codificar(const TEntrada &entrada);
// The entry a 153-byte record holds; a length byte above 50 is read as 50.
TEntrada decodificar(const char *registro);

} // namespace listin

// The phone book in memory. Entries are reached by their position, counting from 1 at the
// head, as the phone book window's rows show them.
class Listin
{
public:
    int cuenta() const { return int(m_entradas.size()); }
    bool vacio() const { return m_entradas.empty(); }
    const std::vector<TEntrada> &entradas() const { return m_entradas; }

    // Entry n, 1 <= n <= cuenta().
    const TEntrada &entrada(int n) const { return m_entradas.at(size_t(n - 1)); }
    TEntrada &entrada(int n) { return m_entradas.at(size_t(n - 1)); }

    // Adds an entry at the end, as loading does.
    void anadir(const TEntrada &entrada);
    // Adds a copy of the entry before the first one, counted from the head, whose name is
    // equal or greater; at the end when there is none. Among equal names the newest thus
    // comes first. The rest of the list need not be in order.
    void insertar_entrada(const TEntrada &entrada);
    // Removes entry n, 1 <= n <= cuenta().
    void borrar(int n);
    // The position of the first entry whose name is exactly the given one, or 0.
    int buscarNombre(const QString &nombre) const;

    // Appends the entries of a phone book file. Without the file nothing happens. A failing
    // step throws IoError; the entries read before it stay. A file that ends in part of a
    // record loads every whole record and then fails with "Read beyond end of file".
    void cargar(const QString &ruta);
    // Writes the list to the file, replacing it in one step so a failure leaves the old file
    // whole. An empty list writes nothing unless entries were deleted since the start: then
    // an existing file is emptied, so the deleted entries do not come back. An existing file
    // that cannot be written is refused, as rewriting it in place would be.
    void salvar(const QString &ruta) const;

private:
    std::vector<TEntrada> m_entradas;
    bool m_borradas = false;
};

} // namespace pulsara
