#pragma once

// What the engine's tests start from: the store and the small fake backend,
// with a client of its own and no Cloud.
#include "fake_http.h"
#include "testsupport.h"
#include "wait_for.h"

#include "data/cloud/backend_client.h"
#include "data/cloud/sync_engine.h"
#include "data/store/repo.h"

#include <memory>

class EngineTest : public testing_support::TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
        backend = std::make_unique<fake::Backend>();
    }
    void TearDown() override
    {
        engine.reset();
        client.reset();
        backend.reset();
        TempSupport::TearDown();
    }

    // The branch b1 of بغداد, BR000001.
    static fake::Backend::Account branchAccount()
    {
        return {QStringLiteral("u-br1"),
                QStringLiteral("BR000001"),
                QStringLiteral("22222222"),
                QStringLiteral("branch"),
                QStringLiteral("b1"),
                QStringLiteral("بغداد"),
                {}};
    }
    // A client of its own, signed in as one of the backend's accounts.
    void signIn(const QString &username, const QString &code)
    {
        client = std::make_unique<BackendClient>(backend->config());
        testing_support::waitFor(
            client->signInWithPassword(username.toLower() + QLatin1Char('@') + backend->domain, code));
    }

    std::unique_ptr<fake::Backend> backend;
    std::unique_ptr<BackendClient> client;
    std::unique_ptr<SyncEngine> engine;
};
