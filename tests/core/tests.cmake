# Tests of src/core
pulsara_core_test(tst_operadores core/tst_operadores.cpp)
pulsara_core_test(tst_lineaordenes core/tst_lineaordenes.cpp)
# It runs the program itself.
add_dependencies(tst_lineaordenes pulsara)
