# Tests of src/platform
pulsara_core_test(tst_mailformat platform/tst_mailformat.cpp)
pulsara_core_test(tst_smtpclient platform/tst_smtpclient.cpp)
pulsara_core_test(tst_smtpseguro platform/tst_smtpseguro.cpp)
pulsara_core_test(tst_httppost platform/tst_httppost.cpp)
pulsara_core_test(tst_files platform/tst_files.cpp)
# The texts of refused certificates, without a server: the network library's mapping is
# built into the test from its source.
pulsara_core_test(tst_certificados platform/tst_certificados.cpp
                  ${PROJECT_SOURCE_DIR}/src/platform/CertificateProblem.cpp)
pulsara_test(tst_textedits platform/tst_textedits.cpp)
pulsara_test(tst_cajas platform/tst_cajas.cpp)

add_library(other_version_module MODULE platform/other_version_module.cpp)
target_link_libraries(other_version_module PRIVATE Qt6::Core)
target_include_directories(other_version_module PRIVATE ${PROJECT_SOURCE_DIR}/src)
pulsara_core_test(tst_networkmodule platform/tst_networkmodule.cpp)
add_dependencies(tst_networkmodule other_version_module)
target_compile_definitions(tst_networkmodule PRIVATE
  PULSARA_NETWORK_MODULE="$<TARGET_FILE:pulsara_network>"
  PULSARA_OTHER_VERSION_MODULE="$<TARGET_FILE:other_version_module>")
# Every text the mail and web components show is Spanish, but the few kept in English.
pulsara_test(tst_textos platform/tst_textos.cpp)
target_compile_definitions(tst_textos PRIVATE PULSARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
pulsara_core_test(tst_lecturabus platform/tst_lecturabus.cpp)
