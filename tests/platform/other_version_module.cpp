// A network library of another interface version, which the program must not use.

#include "platform/NetworkModule.h"

extern "C" __attribute__((visibility("default"))) const pulsara::network::Module *
pulsara_network_module()
{
    static const pulsara::network::Module table{pulsara::network::kInterfaceVersion + 1, nullptr,
                                                nullptr, nullptr};
    return &table;
}
