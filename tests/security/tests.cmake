# Tests of src/security
pulsara_core_test(tst_servidorini security/tst_servidorini.cpp)
pulsara_test(tst_seguridad security/tst_seguridad.cpp)
# The keyring, through QtKeychain, on a private session bus with a stand-in wallet daemon:
# one that answers, and one that never does.
foreach(name tst_llavero tst_llavero_mudo)
  add_executable(${name} security/${name}.cpp)
  target_link_libraries(${name} PRIVATE pulsara_testsupport)
  target_compile_definitions(${name} PRIVATE
    CARTERA_FALSA="${CMAKE_CURRENT_SOURCE_DIR}/security/cartera_falsa.py")
  add_test(NAME ${name} COMMAND dbus-run-session -- $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;XDG_CURRENT_DESKTOP=KDE;KDE_SESSION_VERSION=5"
    TIMEOUT 180)
endforeach()
