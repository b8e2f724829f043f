# Sources of src/core
list(APPEND PULSARA_CORE_SOURCES
  src/core/LineaOrdenes.cpp
  src/core/Operadores.cpp
  src/core/Parada.cpp
  src/core/RegistroEnvios.cpp
)
