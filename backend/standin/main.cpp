// varnod-standin: the local stand-in of the hosted backend's HTTP interface.
//   varnod-standin --config FILE     serve
//   varnod-standin --config FILE --sign CLAIMS_JSON
//                                    print a token signed with the configured secret
#include "config.h"
#include "jwt.h"
#include "server.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

void askToStop(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(stopPipe[1], &c, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--config"));
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: varnod-standin --config FILE [--sign CLAIMS_JSON]\n");
        return 2;
    }
    standin::Config config;
    QString error;
    if (!config.load(args[at + 1], &error)) {
        // --sign runs before the key exists, so it needs only the secret.
        if (!(args.contains(QStringLiteral("--sign")) && error.contains(QLatin1String("anon_key")))) {
            std::fprintf(stderr, "varnod-standin: %s\n", error.toUtf8().constData());
            return 2;
        }
    }
    const qsizetype sign = args.indexOf(QStringLiteral("--sign"));
    if (sign >= 0) {
        if (sign + 1 >= args.size() || config.jwtSecret.size() < 32) {
            std::fprintf(stderr, "varnod-standin: --sign needs claims and a jwt_secret\n");
            return 2;
        }
        const QJsonDocument claims = QJsonDocument::fromJson(args[sign + 1].toUtf8());
        if (!claims.isObject()) {
            std::fprintf(stderr, "varnod-standin: claims must be a JSON object\n");
            return 2;
        }
        std::printf("%s\n", standin::jwt::sign(claims.object(), config.jwtSecret).constData());
        return 0;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // SIGTERM and SIGINT end the event loop, so that the server cancels
    // the statements still running and its workers end before the process.
    if (pipe(stopPipe) != 0) {
        std::fprintf(stderr, "varnod-standin: cannot make a pipe\n");
        return 1;
    }
    QSocketNotifier stopping(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopping, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction sa = {};
    sa.sa_handler = askToStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Pages of a thousand rows are a few hundred kilobytes, copied several
    // times per request; keeping such blocks in the heap instead of mapping
    // fresh pages for each one saves most of the copying's page faults.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    standin::Server server(config);
    if (!server.start(&error)) {
        std::fprintf(stderr, "varnod-standin: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::fprintf(stderr, "varnod-standin: serving %s\n", server.baseUrl().toUtf8().constData());
    return app.exec();
}
