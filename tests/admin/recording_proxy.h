#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

// A loopback proxy in front of the local stand-in that records every request
// (method, path, query, body) and passes the bytes both ways unchanged.
class RecordingProxy
{
public:
    struct Request
    {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QByteArray body;
        QString param(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
    };

    explicit RecordingProxy(const QString &target);
    QString url() const;
    QList<Request> requests;

private:
    QTcpServer m_server;
    QString m_host;
    quint16 m_port = 0;
};
