# Tests of src/security
pulsara_core_test(tst_servidorini security/tst_servidorini.cpp)
pulsara_test(tst_seguridad security/tst_seguridad.cpp)
# The keyring, through QtKeychain, on a private session bus with a stand-in wallet daemon.
add_executable(tst_llavero security/tst_llavero.cpp)
target_link_libraries(tst_llavero PRIVATE pulsara_testsupport)
target_compile_definitions(tst_llavero PRIVATE
  CARTERA_FALSA="${CMAKE_CURRENT_SOURCE_DIR}/security/cartera_falsa.py")
add_test(NAME tst_llavero COMMAND dbus-run-session -- $<TARGET_FILE:tst_llavero>)
set_tests_properties(tst_llavero PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;XDG_CURRENT_DESKTOP=KDE;KDE_SESSION_VERSION=5"
  TIMEOUT 180)
