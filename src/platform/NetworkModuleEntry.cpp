// The network library's one exported function: the table the program finds it by.

#include "platform/NetworkModule.h"

namespace pulsara::network
{

// Made in SmtpConnection.cpp and FormPost.cpp.
SmtpConnection *newSmtpConnection(SmtpEvents *events);
bool postForm(const QUrl &url, const QByteArray &body, const QString &contentType, int timeoutMs,
              PostAbort *abort, QByteArray &answer, QString &error);
bool httpGet(const QUrl &url, const QList<QByteArray> &extraCaCertificates, int timeoutMs,
             PostAbort *abort, QByteArray &answer, QString &error);

} // namespace pulsara::network

extern "C" __attribute__((visibility("default"))) const pulsara::network::Module *
pulsara_network_module()
{
    static const pulsara::network::Module table{
        pulsara::network::kInterfaceVersion, &pulsara::network::newSmtpConnection,
        &pulsara::network::postForm, &pulsara::network::httpGet};
    return &table;
}
