# Tests of src/envio: the send and its routes, without any window (the core library alone)
add_executable(tst_enviomensaje envio/tst_enviomensaje.cpp)
target_link_libraries(tst_enviomensaje PRIVATE pulsara_core Qt6::Test)
add_test(NAME tst_enviomensaje COMMAND tst_enviomensaje)
set_tests_properties(tst_enviomensaje PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0" TIMEOUT 180)
