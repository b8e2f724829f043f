# Tests of src/phonebook
pulsara_core_test(tst_listin phonebook/tst_listin.cpp)
pulsara_test(tst_vlista phonebook/tst_vlista.cpp)
pulsara_test(tst_rejilla phonebook/tst_rejilla.cpp)
