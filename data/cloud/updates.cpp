/*
 * Asks the download host for its published build number and builds the addresses needed for that.
 * The short latestBuild supplies the configured host and the default limits to the longer one,
 * which does the request. Each check there ends in an empty result, and the catch turns exceptions
 * into the same, so a caller sees either a number or none.
 */
#include "data/cloud/updates.h"

#include "core/platform/platform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrlQuery>

#include <cmath>

namespace updates {

Timeouts manifestTimeouts() { return Timeouts{8000, 10000, 10000}; }

QUrl hostUrl(const QString &host)
{
    const QString h = host.trimmed();
    if (h.contains(QLatin1String("://")))
        return QUrl(h);
    QUrl u;
    u.setScheme(QStringLiteral("https"));
    u.setHost(h);
    return u;
}

QCoro::Task<std::optional<int>> latestBuild()
{
    return latestBuild(BackendConfig::fromBuild().updateHost, manifestTimeouts());
}

QCoro::Task<std::optional<int>> latestBuild(QString host, Timeouts limits)
{
    if (host.trimmed().isEmpty())
        co_return std::nullopt;
    try {
        QUrl url = hostUrl(host);
        url.setPath(QStringLiteral("/downloads/version.json"));
        QUrlQuery q;
        // Microseconds divided by 1000 give milliseconds; the changing query keeps a cache from
        // answering with an older manifest.
        q.addQueryItem(QStringLiteral("t"), QString::number(platform::clock().nowMicros() / 1000));
        url.setQuery(q);
        const QList<QPair<QByteArray, QByteArray>> headers{qMakePair(QByteArray("cache-control"), QByteArray("no-cache"))};
        const HttpAnswer a = co_await httpGet(url, headers, limits);
        if (a.status != 200)
            co_return std::nullopt;
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(a.body);
        if (utf8.hasError())
            co_return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (!doc.isObject())
            co_return std::nullopt;
        const QJsonValue build = doc.object().value(QStringLiteral("build"));
        if (!build.isDouble() || !std::isfinite(build.toDouble()))
            co_return std::nullopt;
        // Truncated before the range test, so 26.7 gives 26 and 2147483647.9 still fits. The test
        // must precede the cast, since converting an out-of-range double to int is undefined.
        const double n = std::trunc(build.toDouble());
        if (n > 2147483647.0 || n < -2147483648.0)
            co_return std::nullopt;
        co_return int(n);
    } catch (...) {
        co_return std::nullopt;
    }
}

QUrl downloadPage(const QString &host)
{
    QUrl u = hostUrl(host);
    u.setPath(QStringLiteral("/"));
    u.setFragment(QStringLiteral("get"));
    return u;
}

} // namespace updates
