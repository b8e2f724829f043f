#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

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

// A growable run of bytes in memory of its own. A large one lies on huge pages: the first
// touch of memory is what a phone book of many entries costs most.
class Bloque
{
public:
    Bloque() = default;
    Bloque(const Bloque &otro);
    Bloque &operator=(const Bloque &otro);
    Bloque(Bloque &&otro) noexcept;
    Bloque &operator=(Bloque &&otro) noexcept;
    ~Bloque();

    char *datos() { return m_datos; }
    const char *datos() const { return m_datos; }
    size_t usado() const { return m_usado; }
    // Room for at least n bytes in all.
    void reservar(size_t n);
    // n more bytes at the end; the pointer holds until the next change of size.
    char *crecer(size_t n);
    void recortar(size_t n) { m_usado = n; }
    void vaciar();

private:
    void liberar();

    char *m_datos = nullptr;
    size_t m_usado = 0;
    size_t m_capacidad = 0;
};

} // namespace listin

// The phone book in memory. Entries are reached by their position, counting from 1 at the
// head, as the phone book window's rows show them. Each entry is kept as the Windows-1252
// bytes of its three texts, one after another in one block; the texts become QStrings only
// when they are asked for.
class Listin
{
public:
    int cuenta() const { return int(m_posiciones.usado() / sizeof(Posicion)); }
    bool vacio() const { return cuenta() == 0; }

    // Entry n, 1 <= n <= cuenta().
    TEntrada entrada(int n) const;
    QString nombre(int n) const;
    QString compania(int n) const;

    // Adds an entry at the end, as loading does.
    void anadir(const TEntrada &entrada);
    // Adds a copy of the entry before the first one, counted from the head, whose name is
    // equal or greater; at the end when there is none. Among equal names the newest thus
    // comes first. The rest of the list need not be in order.
    void insertar_entrada(const TEntrada &entrada);
    // Overwrites the texts of entry n in place, each cut to its first 50 characters.
    void cambiar(int n, const TEntrada &entrada);
    // Removes entry n, 1 <= n <= cuenta().
    void borrar(int n);
    // The position of the first entry whose name is exactly the given one, or 0.
    int buscarNombre(const QString &nombre) const;

    // Appends the entries of a phone book file, read whole in one pass. Without the file
    // nothing happens. A failing step throws IoError; the entries read before it stay, and
    // the file is then marked as not read (see ilegible). A file that ends in part of a
    // record loads every whole record and then fails with "Read beyond end of file".
    void cargar(const QString &ruta);
    // The last load found the file but could not read it whole: the list does not hold
    // what the file holds, so it is never written over it.
    bool ilegible() const { return m_ilegible; }
    // Writes the list to the file, replacing it in one step so a failure leaves the old file
    // whole. Nothing is written after a load that could not read the file. An empty list
    // writes nothing, unless it held entries read from the file: then an existing file is
    // emptied, so the deleted entries do not come back.
    void salvar(const QString &ruta) const;
    // The file's bytes for the list as it stands.
    QByteArray registros() const;

private:
    using Posicion = uint32_t;

    // Where entry n's bytes begin: its three length bytes, then the three texts.
    const char *bytes(int n) const;
    // The records of entries primero to ultimo, one after another, into zeroed memory.
    void escribirRegistros(char *destino, int primero, int ultimo) const;
    Posicion guardar(const QByteArray campos[3]);
    void colocar(int n, Posicion p);
    Posicion *posiciones() { return reinterpret_cast<Posicion *>(m_posiciones.datos()); }
    const Posicion *posiciones() const
    {
        return reinterpret_cast<const Posicion *>(m_posiciones.datos());
    }

    listin::Bloque m_textos;
    listin::Bloque m_posiciones;
    int m_leidas = 0;
    bool m_ilegible = false;
};

} // namespace pulsara
