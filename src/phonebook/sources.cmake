# Sources of src/phonebook
list(APPEND PULSARA_CORE_SOURCES
  src/phonebook/Listin.cpp
)
list(APPEND PULSARA_GUI_SOURCES
  src/phonebook/Rejilla.cpp
  src/phonebook/RejillaAccesible.cpp
  src/phonebook/TVLista.cpp
  src/phonebook/TVDetalles.cpp
)
