# Sources of src/servidorsms: the route through an SMS gateway server (Kannel's sendsms
# interface) and its settings file; no widget.
list(APPEND PULSARA_CORE_SOURCES
  src/servidorsms/ArchivoServidorSms.cpp
  src/servidorsms/RutaServidorSms.cpp
)
