# Tests of src/platform
pulsara_test(tst_files platform/tst_files.cpp)
pulsara_test(tst_textedits platform/tst_textedits.cpp)
