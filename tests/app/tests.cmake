# Tests of src/app: the main window and the program as a whole
pulsara_test(tst_principal app/tst_principal.cpp)
pulsara_test(tst_envio app/tst_envio.cpp)
# The scheduled messages in the main window, on a clock of the test's.
pulsara_test(tst_programados app/tst_programados.cpp)

# The real executable on a virtual screen, started in an empty folder.
add_test(NAME smoke_executable
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/app/smoke.sh $<TARGET_FILE:pulsara>)
set_tests_properties(smoke_executable PROPERTIES TIMEOUT 120)

# The real executable quits within the bound during a stalled batch (mail and modem) and in
# the pause after a complete one, and no notice holds the quit up.
add_test(NAME salida_executable
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/app/salida.sh $<TARGET_FILE:pulsara>)
set_tests_properties(salida_executable PROPERTIES TIMEOUT 180)
