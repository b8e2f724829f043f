# Sources of src/core
list(APPEND PULSARA_CORE_SOURCES
  src/core/LineaOrdenes.cpp
  src/core/Operadores.cpp
  src/core/RegistroEnvios.cpp
)
list(APPEND PULSARA_GUI_SOURCES
  src/core/Programa.cpp
  src/core/TVModulos.cpp
  src/core/TVPrincipal.cpp
  src/core/TVPrincipalEnvio.cpp
)
