# Sources of src/modem
# What needs no widget goes into the modem library (Qt Core and D-Bus only).
list(APPEND PULSARA_MODEM_SOURCES
  src/modem/ArchivoModem.cpp
  src/modem/ClienteModem.cpp
  src/modem/LecturaModem.cpp
  src/modem/PartesSms.cpp
  src/modem/RutaModem.cpp
  src/modem/RutaMovil.cpp
)
list(APPEND PULSARA_GUI_SOURCES
  src/modem/TVModem.cpp
)
