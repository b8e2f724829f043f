# Sources of src/app: the main window and what assembles the program
list(APPEND PULSARA_GUI_SOURCES
  src/app/Programa.cpp
  src/app/TVModulos.cpp
  src/app/TVPrincipal.cpp
  src/app/TVPrincipalAjustes.cpp
  src/app/TVPrincipalAlmacen.cpp
  src/app/TVPrincipalAyuda.cpp
  src/app/TVPrincipalEnvio.cpp
  src/app/TVPrincipalListin.cpp
  src/app/TVPrincipalModem.cpp
  src/app/TVPrincipalProgramados.cpp
  src/app/TVPrincipalSeguridad.cpp
)
