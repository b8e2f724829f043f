#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

// The phone book: its entries, the list in memory and the file "nombres.txt".
namespace pulsara
{

class RecordFile;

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
// head, as the phone book window's rows show them. The entries loaded stay in the file,
// which is kept open, and are read from it when they are asked for; the texts become
// QStrings only then. What the list holds is an index of references, one per entry, to a
// record of the file or to an entry added or changed since, whose Windows-1252 bytes lie one
// after another in one block; until the first change the entries are the file's records in
// order and not even the index is made.
class Listin
{
public:
    int cuenta() const;
    bool vacio() const { return cuenta() == 0; }

    // Entry n, 1 <= n <= cuenta(). An entry of the file that can no longer be read throws
    // IoError.
    TEntrada entrada(int n) const;
    QString nombre(int n) const;
    QString compania(int n) const;

    // Adds an entry at the end, as loading does.
    void anadir(const TEntrada &entrada);
    // Adds a copy of the entry before the first one, counted from the head, whose name is
    // equal or greater; at the end when there is none. Among equal names the newest thus
    // comes first. The rest of the list need not be in order.
    void insertar_entrada(const TEntrada &entrada);
    // Overwrites the texts of entry n, each cut to its first 50 characters. The same texts
    // are no change.
    void cambiar(int n, const TEntrada &entrada);
    // Removes entry n, 1 <= n <= cuenta().
    void borrar(int n);
    // The position of the first entry whose name is exactly the given one, or 0.
    int buscarNombre(const QString &nombre) const;

    // Appends the entries of a phone book file. Without the file nothing happens. The file is
    // opened and kept open; its records are read when they are wanted. A failing open throws
    // IoError and marks the file as not read (see ilegible). A file that ends in part of a
    // record gives every whole record and then fails with "Read beyond end of file".
    void cargar(const QString &ruta);
    // The last load found the file but could not read it whole: the list does not hold
    // what the file holds, so it is never written over it.
    bool ilegible() const { return m_ilegible; }
    // Writes the list to the file, replacing it in one step so a failure leaves the old file
    // whole. Nothing is written after a load that could not read the file, nor when the list
    // was not changed since it was loaded from the file, which still is as it was then: a
    // file the user did not change keeps its bytes and its time, whatever its records hold
    // past their texts. An empty list writes nothing, unless it held entries read from the
    // file: then an existing file is emptied, so the deleted entries do not come back.
    void salvar(const QString &ruta);
    // The file's bytes for the list as it stands.
    QByteArray registros() const;

private:
    using Referencia = uint32_t;
    // A reference with this bit set is a place in m_textos; without it, a record of the file.
    static constexpr Referencia kEnMemoria = 0x80000000u;

    // The three texts of an entry, where they lie for the moment.
    struct Campos {
        const char *texto[3];
        int largo[3];
    };
    Campos campos(int n) const;
    // The texts of a record of the file; a length byte above 50 is read as 50.
    static Campos camposDe(const char *registro);
    // The texts into a record's 153 zeroed bytes.
    static void ponerRegistro(char *r, const Campos &c);
    // The file's record for entry n into 153 zeroed bytes.
    void escribirRegistro(char *r, int n) const;
    Referencia guardar(const QByteArray campos[3]);
    void colocar(int n, Referencia p);
    // The list holds the entries of the file loaded, in its order: the same texts, whatever
    // the file's records hold past them.
    bool mismasEntradas() const;
    // The index of references, made from the file's order the first time it is wanted.
    void indexar();
    Referencia *referencias() { return reinterpret_cast<Referencia *>(m_referencias.datos()); }
    const Referencia *referencias() const
    {
        return reinterpret_cast<const Referencia *>(m_referencias.datos());
    }

    // The file loaded, shared by the copies of the list.
    std::shared_ptr<RecordFile> m_fichero;
    // The entries are the file's records, in order: there is no index.
    bool m_enOrden = false;
    listin::Bloque m_referencias;
    listin::Bloque m_textos;
    int m_leidas = 0;
    bool m_ilegible = false;
    // Changed since it was loaded or last written.
    bool m_cambiada = false;
};

} // namespace pulsara
