# Sources of src/store
list(APPEND PULSARA_CORE_SOURCES
  src/store/Almacen.cpp
  src/store/EnvioAlmacenados.cpp
)
list(APPEND PULSARA_GUI_SOURCES
  src/store/TVEmensajes.cpp
)
