# Tests of src/envio: the send and its routes, without any window
pulsara_core_test(tst_enviomensaje envio/tst_enviomensaje.cpp)
pulsara_core_test(tst_enviolote envio/tst_enviolote.cpp)
