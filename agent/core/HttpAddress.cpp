#include "agent/core/HttpAddress.h"

QString MakeHttpAddress(const std::string& host, int port)
{
    const QString hostText = QString::fromLatin1(host.data(), static_cast<qsizetype>(host.size()));
    const QString address = hostText + QLatin1Char(':') + QString::number(port);
    if (host.find("http://") != std::string::npos)
        return address;
    return QStringLiteral("http://") + address;
}
