# Sources of src/envio: sending messages without any window, and the routes they go by
list(APPEND PULSARA_CORE_SOURCES
  src/envio/EnvioLote.cpp
  src/envio/EnvioMensaje.cpp
  src/envio/FabricaRutas.cpp
  src/envio/RutaCorreo.cpp
  src/envio/RutaMovil.cpp
  src/envio/RutaPorDestino.cpp
  src/envio/RutaWeb.cpp
)
