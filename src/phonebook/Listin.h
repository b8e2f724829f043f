#pragma once

#include <QString>
#include <vector>

namespace pulsara {

// One phone book entry.
struct TEntrada
{
    QString nombre;
    QString destino;
    QString compania;
};

// The phone book in memory.
class Listin
{
public:
    std::vector<TEntrada> entradas;
};

} // namespace pulsara
