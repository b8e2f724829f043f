# Sources of src/store
list(APPEND PULSARA_CORE_SOURCES
  src/store/Almacen.cpp
  src/store/EnvioAlmacenados.cpp
  src/store/Lote.cpp
)
list(APPEND PULSARA_GUI_SOURCES
  src/store/TVEmensajes.cpp
)
