# Tests of src/modem
pulsara_test(tst_archivomodem modem/tst_archivomodem.cpp)
