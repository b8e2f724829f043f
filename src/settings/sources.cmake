# Sources of src/settings
list(APPEND PULSARA_CORE_SOURCES
  src/settings/ArchivoSms.cpp
)
list(APPEND PULSARA_GUI_SOURCES
  src/settings/TVConfiguracion.cpp
)
