# Sources of src/programados: messages sent at a time of the user's choosing
# The file, the scheduler and the autostart entry need no widget.
list(APPEND PULSARA_CORE_SOURCES
  src/programados/ArchivoProgramados.cpp
  src/programados/Autoinicio.cpp
  src/programados/Planificador.cpp
)
list(APPEND PULSARA_GUI_SOURCES
  src/programados/BaseDialogo.cpp
  src/programados/TVEnviarMasTarde.cpp
  src/programados/TVProgramados.cpp
)
