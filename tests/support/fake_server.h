#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>
#include <optional>

namespace admintest {

// One request as the fake server saw it.
struct Seen
{
    QByteArray method;
    QString path;
    QUrlQuery query;
    QByteArray body;

    QString param(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
};

// Takes the first whole HTTP request off the front of `buffer` (bytes as they
// came off a socket), or nothing while it is still partly there.
std::optional<Seen> takeRequest(QByteArray &buffer);

struct Answer
{
    int status = 200;
    QByteArray body;
    int delayMs = 0; // a slow answer: written after this long
};

// A tiny HTTP/1.1 server on loopback for replies the real backend never
// gives (odd statuses, bodies that are no JSON) and for counting requests.
class FakeServer
{
public:
    FakeServer();
    QString url() const;
    std::function<Answer(const Seen &)> handler = [](const Seen &) { return Answer{200, "[]"}; };
    QList<Seen> seen;

private:
    QTcpServer m_server;
};

} // namespace admintest
