# Tests of src/modem
pulsara_test(tst_archivomodem modem/tst_archivomodem.cpp)

# ModemManager stood up by python-dbusmock on a private system bus of each test's own.
foreach(t tst_clientemodem tst_rutamovil tst_tvmodem tst_principalmodem)
  pulsara_test(${t} modem/${t}.cpp modem/ModemSimulado.cpp)
  target_compile_definitions(${t} PRIVATE
    PULSARA_MODEM_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/modem")
endforeach()

# The real executable on a virtual screen sends one message and a batch of three through the
# stand-in modem on a private bus.
add_test(NAME modem_executable
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/modem/ejecutable.sh $<TARGET_FILE:pulsara>)
set_tests_properties(modem_executable PROPERTIES TIMEOUT 120)

# The dialog "Vía de envío" with KDE Connect's daemon stood up by python-dbusmock on a private
# session bus; the system bus is one that is not there, so no modem is ever reached.
add_executable(tst_viaenvio modem/tst_viaenvio.cpp)
target_link_libraries(tst_viaenvio PRIVATE pulsara_testsupport)
target_include_directories(tst_viaenvio PRIVATE telefono)
target_compile_definitions(tst_viaenvio PRIVATE
  PULSARA_TELEFONO_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/telefono")
add_test(NAME tst_viaenvio COMMAND dbus-run-session -- $<TARGET_FILE:tst_viaenvio>)
set_tests_properties(tst_viaenvio PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/pulsara-test"
  TIMEOUT 180)

# The real executable on a virtual screen, the way chosen in "Vía de envío..." from the
# keyboard, sends one message and a store of two through a real Kannel on loopback and
# through a stand-in KDE Connect on a private session bus; a wrong server password sends
# nothing and keeps the store.
foreach(via servidor servidor-clave-mala telefono)
  add_test(NAME vias_executable_${via}
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/modem/vias.sh ${via} $<TARGET_FILE:pulsara>)
  set_tests_properties(vias_executable_${via} PROPERTIES TIMEOUT 150)
endforeach()
