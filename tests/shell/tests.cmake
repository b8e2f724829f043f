# Tests of src/shell

# The main window read back through AT-SPI on a virtual screen, as a screen reader reads it.
add_test(NAME accessibility
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/a11y.sh $<TARGET_FILE:pulsara>)
# One virtual screen at a time: two "xvfb-run -a" started together may pick the same display.
set_tests_properties(accessibility PROPERTIES TIMEOUT 120 RESOURCE_LOCK virtual_screen)

pulsara_test(tst_acerca shell/tst_acerca.cpp)
pulsara_test(tst_imagenjpeg shell/tst_imagenjpeg.cpp)
pulsara_test(tst_imagenes shell/tst_imagenes.cpp)

# The installed tree, in a temporary prefix, with the desktop entry and the AppStream
# description checked by their validators.
add_test(NAME instalacion
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/instalacion.sh ${CMAKE_BINARY_DIR})
set_tests_properties(instalacion PROPERTIES TIMEOUT 120)

# The main window on a virtual screen, photographed for the AppStream description.
add_test(NAME captura_principal
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/captura.sh $<TARGET_FILE:pulsara>
                 ${CMAKE_BINARY_DIR}/capturas/principal.png)
set_tests_properties(captura_principal PROPERTIES TIMEOUT 120 RESOURCE_LOCK virtual_screen)
