# Tests of src/programados
pulsara_core_test(tst_archivoprogramados programados/tst_archivoprogramados.cpp)
pulsara_core_test(tst_planificador programados/tst_planificador.cpp)
# The entry is checked by desktop-file-validate and read back through GLib, as a desktop reads it.
pulsara_core_test(tst_autoinicio programados/tst_autoinicio.cpp)
target_compile_definitions(tst_autoinicio PRIVATE
  PULSARA_AUTOINICIO_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/programados")
pulsara_test(tst_vprogramados programados/tst_vprogramados.cpp)
