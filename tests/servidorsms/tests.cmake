# Tests of src/servidorsms
pulsara_core_test(tst_archivoservidorsms servidorsms/tst_archivoservidorsms.cpp)

# A real Kannel on loopback (bearerbox, smsbox and fakesmsc, started per test run by
# support/kannel_server.py), and loopback servers for what Kannel would not answer.
pulsara_core_test(tst_rutaservidorsms servidorsms/tst_rutaservidorsms.cpp
                  servidorsms/ServidorKannel.cpp)
add_dependencies(tst_rutaservidorsms pulsara_network)
set_tests_properties(tst_rutaservidorsms PROPERTIES TIMEOUT 120)
