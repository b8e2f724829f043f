# Tests of src/security
pulsara_core_test(tst_servidorini security/tst_servidorini.cpp)
pulsara_test(tst_seguridad security/tst_seguridad.cpp)
