# Tests of src/app: the main window and the program as a whole
pulsara_test(tst_principal app/tst_principal.cpp)
pulsara_test(tst_envio app/tst_envio.cpp)
# The scheduled messages in the main window, on a clock of the test's.
pulsara_test(tst_programados app/tst_programados.cpp)

# The real executable on a virtual screen, started in an empty folder.
add_test(NAME smoke_executable
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/app/smoke.sh $<TARGET_FILE:pulsara>)
set_tests_properties(smoke_executable PROPERTIES TIMEOUT 120)
