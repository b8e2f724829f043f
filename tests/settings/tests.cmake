# Tests of src/settings
pulsara_core_test(tst_archivosms settings/tst_archivosms.cpp)
pulsara_test(tst_configuracion settings/tst_configuracion.cpp)
