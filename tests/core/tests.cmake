# Tests of src/core
pulsara_test(tst_operadores core/tst_operadores.cpp)
pulsara_test(tst_lineaordenes core/tst_lineaordenes.cpp)
