# Tests of src/modem
pulsara_test(tst_archivomodem modem/tst_archivomodem.cpp)

# ModemManager stood up by python-dbusmock on a private system bus of each test's own.
foreach(t tst_rutamodem tst_tvmodem)
  pulsara_test(${t} modem/${t}.cpp modem/ModemSimulado.cpp)
  target_compile_definitions(${t} PRIVATE
    PULSARA_MODEM_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/modem")
endforeach()
