#pragma once

#include "data/cloud/backend_client.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

// The forced-update check: the build number published on the maker's
// download server.
namespace updates {

// This program's own build and version text.
inline constexpr int ownBuild = 26;
inline constexpr const char *versionText = "1.0.0 (26)";

// Connect, response and body time-outs of the manifest request.
Timeouts manifestTimeouts();

// "https://<host>" for a bare host; a host given with its scheme (a test's
// local server) is taken as it is.
QUrl hostUrl(const QString &host);

// GET <host>/downloads/version.json?t=<ms>; the integer part of the
// object's numeric "build", or none for anything else. Never fails.
QCoro::Task<std::optional<int>> latestBuild();
QCoro::Task<std::optional<int>> latestBuild(QString host, Timeouts limits);

// The download page: <host>/#get.
QUrl downloadPage(const QString &host);

} // namespace updates
