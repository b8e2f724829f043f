# Sources of src/modem
# The ModemManager client and "modem.ini" need no widget (Qt Core and D-Bus only).
list(APPEND PULSARA_CORE_SOURCES
  src/modem/ArchivoModem.cpp
  src/modem/ClienteModem.cpp
  src/modem/LecturaModem.cpp
  src/modem/PartesSms.cpp
)
list(APPEND PULSARA_GUI_SOURCES
  src/modem/TVModem.cpp
)
