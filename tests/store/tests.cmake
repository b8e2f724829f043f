# Tests of src/store
pulsara_core_test(tst_almacen store/tst_almacen.cpp)
pulsara_test(tst_lote store/tst_lote.cpp)
pulsara_test(tst_vemensajes store/tst_vemensajes.cpp)
pulsara_test(tst_progreso store/tst_progreso.cpp)
