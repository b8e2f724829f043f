# Sources of src/shell
list(APPEND PULSARA_GUI_SOURCES
  src/shell/Colores.cpp
  src/shell/Controles.cpp
  src/shell/Escritorio.cpp
  src/shell/Estilo.cpp
  src/shell/FocoVisible.cpp
  src/shell/FocusTracker.cpp
  src/shell/FormPlacement.cpp
  src/shell/HintTracker.cpp
  src/shell/Hints.cpp
  src/shell/Imagenes.cpp
  src/shell/TeclaIntro.cpp
  src/shell/Traducciones.cpp
  src/shell/ImagenJpeg.cpp
  src/shell/TrayIcon.cpp
  src/shell/TVAcerca.cpp
)
