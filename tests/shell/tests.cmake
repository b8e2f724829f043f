# Tests of src/shell

# The main window read back through AT-SPI on a virtual screen, as a screen reader reads it.
add_test(NAME accessibility
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/a11y.sh $<TARGET_FILE:pulsara>)
set_tests_properties(accessibility PROPERTIES TIMEOUT 120)

pulsara_test(tst_acerca shell/tst_acerca.cpp)
pulsara_test(tst_imagenjpeg shell/tst_imagenjpeg.cpp)
pulsara_test(tst_imagenes shell/tst_imagenes.cpp)
pulsara_test(tst_estilo shell/tst_estilo.cpp)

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
