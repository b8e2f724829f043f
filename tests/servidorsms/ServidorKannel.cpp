#include "ServidorKannel.h"

#include <QFileInfo>
#include <QJsonObject>

namespace pulsara::test
{

bool ServidorKannel::arrancar(const QString &usuario, const QString &clave,
                              const QString &certificado, const QString &llave)
{
    QStringList argumentos{QStringLiteral("--user"), usuario, QStringLiteral("--password"), clave};
    m_https = !certificado.isEmpty();
    if (m_https)
        argumentos << QStringLiteral("--cert") << certificado << QStringLiteral("--key") << llave;
    return startScript(QStringLiteral("kannel_server.py"), argumentos);
}

bool ServidorKannel::instalado()
{
    for (const char *programa :
         {"/usr/sbin/bearerbox", "/usr/sbin/smsbox", "/usr/lib/kannel/test/fakesmsc"})
        if (!QFileInfo(QString::fromLatin1(programa)).isExecutable())
            return false;
    return true;
}

QString ServidorKannel::direccion() const
{
    return m_https ? QStringLiteral("https://localhost:%1/cgi-bin/sendsms").arg(port())
                   : QStringLiteral("http://127.0.0.1:%1/cgi-bin/sendsms").arg(port());
}

QList<ServidorKannel::Sms> ServidorKannel::recibidos() const
{
    QList<Sms> out;
    for (const QJsonObject &r : records(QStringLiteral("message")))
        out << Sms{r.value(QLatin1String("from")).toString(),
                   r.value(QLatin1String("to")).toString(),
                   r.value(QLatin1String("text")).toString()};
    return out;
}

} // namespace pulsara::test
