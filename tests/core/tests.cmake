# Tests of src/core
pulsara_test(tst_operadores core/tst_operadores.cpp)
pulsara_test(tst_principal core/tst_principal.cpp)
pulsara_test(tst_lineaordenes core/tst_lineaordenes.cpp)

# The real executable on a virtual screen, started in an empty folder.
add_test(NAME smoke_executable
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/core/smoke.sh $<TARGET_FILE:pulsara>)
# One virtual screen at a time: two "xvfb-run -a" started together may pick the same display.
set_tests_properties(smoke_executable PROPERTIES TIMEOUT 120 RESOURCE_LOCK virtual_screen)
pulsara_test(tst_envio core/tst_envio.cpp)
