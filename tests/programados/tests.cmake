# Tests of src/programados
pulsara_core_test(tst_archivoprogramados programados/tst_archivoprogramados.cpp)
pulsara_core_test(tst_planificador programados/tst_planificador.cpp)
# The entry is checked by desktop-file-validate and read back through GLib, as a desktop reads it.
pulsara_core_test(tst_autoinicio programados/tst_autoinicio.cpp)
target_compile_definitions(tst_autoinicio PRIVATE
  PULSARA_AUTOINICIO_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/programados")
pulsara_test(tst_vprogramados programados/tst_vprogramados.cpp)

# The real executable, started hidden in a tray on a virtual screen, sends a message scheduled
# a few seconds ahead to a mail server on loopback.
add_test(NAME programados_ejecutable
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/programados/ejecutable.sh $<TARGET_FILE:pulsara>)
set_tests_properties(programados_ejecutable PROPERTIES TIMEOUT 120)
