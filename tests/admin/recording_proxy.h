#pragma once

#include "fake_http.h"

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
    // One request as it went by, as the fake backend records one.
    using Request = fake::Request;

    explicit RecordingProxy(const QString &target);
    QString url() const;
    QList<Request> requests;

private:
    QTcpServer m_server;
    QString m_host;
    quint16 m_port = 0;
};
