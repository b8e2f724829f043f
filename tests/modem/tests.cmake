# Tests of src/modem
pulsara_test(tst_archivomodem modem/tst_archivomodem.cpp)

# ModemManager stood up by python-dbusmock on a private system bus of each test's own.
foreach(t tst_clientemodem tst_rutamovil tst_tvmodem tst_principalmodem)
  pulsara_test(${t} modem/${t}.cpp modem/ModemSimulado.cpp)
  target_compile_definitions(${t} PRIVATE
    PULSARA_MODEM_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/modem")
endforeach()

# The real executable on a virtual screen sends one message and a batch of three through the
# stand-in modem on a private bus.
add_test(NAME modem_executable
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/modem/ejecutable.sh $<TARGET_FILE:pulsara>)
set_tests_properties(modem_executable PROPERTIES TIMEOUT 120)
