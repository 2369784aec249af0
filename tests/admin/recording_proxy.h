#pragma once

#include "fake_server.h"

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
    // One request as it went by (the fake server's record of a request).
    using Request = admintest::Seen;

    explicit RecordingProxy(const QString &target);
    QString url() const;
    QList<Request> requests;

private:
    QTcpServer m_server;
    QString m_host;
    quint16 m_port = 0;
};
