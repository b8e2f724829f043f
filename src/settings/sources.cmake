# Sources of src/settings
list(APPEND PULSARA_GUI_SOURCES
  src/settings/TVPrincipalAjustes.cpp
)
