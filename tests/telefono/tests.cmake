# Tests of src/telefono

# KDE Connect's daemon stood up by python-dbusmock on a private session bus.
add_executable(tst_rutatelefono telefono/tst_rutatelefono.cpp)
target_link_libraries(tst_rutatelefono PRIVATE pulsara_testsupport_core)
target_compile_definitions(tst_rutatelefono PRIVATE
  PULSARA_TELEFONO_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/telefono")
add_test(NAME tst_rutatelefono COMMAND dbus-run-session -- $<TARGET_FILE:tst_rutatelefono>)
set_tests_properties(tst_rutatelefono PROPERTIES
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" TIMEOUT 180)
