# Sources of src/telefono
# The phone paired through KDE Connect, over the session bus: the core library (Qt Core and
# D-Bus only, no widget).
list(APPEND PULSARA_CORE_SOURCES
  src/telefono/ClienteTelefono.cpp
  src/telefono/RutaTelefono.cpp
)
