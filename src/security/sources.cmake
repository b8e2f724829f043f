# Sources of src/security
list(APPEND PULSARA_CORE_SOURCES
  src/security/ServidorIni.cpp
)
list(APPEND PULSARA_GUI_SOURCES
  src/security/Contrasenas.cpp
  src/security/TVSeguridad.cpp
)
