# Tests of src/platform
pulsara_test(tst_mailformat platform/tst_mailformat.cpp)
pulsara_test(tst_smtpclient platform/tst_smtpclient.cpp)
pulsara_test(tst_smtpseguro platform/tst_smtpseguro.cpp)
pulsara_test(tst_httppost platform/tst_httppost.cpp)
pulsara_test(tst_files platform/tst_files.cpp)
pulsara_test(tst_textedits platform/tst_textedits.cpp)
