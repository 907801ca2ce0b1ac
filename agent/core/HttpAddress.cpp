#include "agent/core/HttpAddress.h"

#include <QStringList>

QString MakeHttpAddress(const std::string& host, int port)
{
    const QString text = QString::fromStdString(host);
    const QString base = text.contains(QStringLiteral("http://")) ? text : QStringLiteral("http://") + text;
    return base + QLatin1Char(':') + QString::number(port);
}

bool ParseHttpAddress(const QString& address, std::string& host, int& port)
{
    QString text = address;
    if (text.contains(QStringLiteral("http://"))) {
        const QStringList parts = text.split(QStringLiteral("://"), Qt::KeepEmptyParts);
        if (parts.size() < 2)
            return false;
        text = parts[1];
    }
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return false;
    host = parts[0].toStdString();
    bool ok = false;
    port = parts[1].toInt(&ok, 10);
    return ok;
}
