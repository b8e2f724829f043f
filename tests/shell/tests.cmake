# Tests of src/shell

# The main window read back through AT-SPI on a virtual screen, as a screen reader reads it.
add_test(NAME accessibility
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shell/a11y.sh $<TARGET_FILE:pulsara>)
set_tests_properties(accessibility PROPERTIES TIMEOUT 120)
