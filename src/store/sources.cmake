# Sources of src/store
list(APPEND PULSARA_CORE_SOURCES
  src/store/Almacen.cpp
)
