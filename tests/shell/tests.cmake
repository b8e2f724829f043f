# Tests of src/shell

# The main window read back through AT-SPI on a virtual screen, as a screen reader reads it.
add_test(NAME accessibility
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/a11y.sh $<TARGET_FILE:pulsara>)
set_tests_properties(accessibility PROPERTIES TIMEOUT 120)

pulsara_test(tst_acerca shell/tst_acerca.cpp)
pulsara_test(tst_imagenjpeg shell/tst_imagenjpeg.cpp)
pulsara_test(tst_imagenes shell/tst_imagenes.cpp)
pulsara_test(tst_estilo shell/tst_estilo.cpp)
# Every window opens with a focus that shows; the modem dialog finds no system bus.
pulsara_test(tst_foco shell/tst_foco.cpp)
set_tests_properties(tst_foco PROPERTIES ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent")
# Spanish under any locale: run under the C locale.
pulsara_test(tst_traducciones shell/tst_traducciones.cpp)
set_tests_properties(tst_traducciones PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;LANG=C;LC_ALL=C;LANGUAGE=")

# The installed tree, in a temporary prefix, with the desktop entry and the AppStream
# description checked by their validators.
add_test(NAME instalacion
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/instalacion.sh ${CMAKE_BINARY_DIR})
set_tests_properties(instalacion PROPERTIES TIMEOUT 120)

# The main window on a virtual screen, photographed for the AppStream description.
add_test(NAME captura_principal
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/captura.sh $<TARGET_FILE:pulsara>
                 ${CMAKE_BINARY_DIR}/capturas/principal.png)
set_tests_properties(captura_principal PROPERTIES TIMEOUT 120)

# Every window of the program walked through AT-SPI: no control that takes the focus
# without a name; the status panels announce a send as it goes.
add_test(NAME accessibility_windows
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/a11y.sh $<TARGET_FILE:pulsara>
                 a11y_ventanas.py)
set_tests_properties(accessibility_windows PROPERTIES TIMEOUT 180)

# The program driven by keys alone on a virtual screen: set up, send, store, edit and delete
# a stored message, open the about box.
add_test(NAME keyboard_only
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/a11y.sh $<TARGET_FILE:pulsara> teclado.py)
set_tests_properties(keyboard_only PROPERTIES TIMEOUT 180)

# Orca itself, with speech-dispatcher's dummy output, listened to while the program runs:
# the about box's texts, a stored message deleted, a send's progress and end are said.
add_test(NAME orca_habla
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/a11y.sh $<TARGET_FILE:pulsara> orca_habla.py)
# Orca answers every key the program gets; on a busy machine it can fall behind by many
# seconds, so it runs alone.
set_tests_properties(orca_habla PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
