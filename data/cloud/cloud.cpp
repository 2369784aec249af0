// The door: start, roles, the run of the synchronisation and what ties the
// session, the engine and the management calls together.
#include "data/cloud/cloud.h"
#include "data/cloud/answer_verdict.h"

#include "core/await_signal.h"
#include "core/platform/platform.h"

namespace {

const QString kRowsWaiting = QStringLiteral("توجد بيانات لم تصل إلى الخادم بعد — اتصل بالإنترنت ثم أعد المحاولة");
const QString kSyncOffline = QStringLiteral("لا يوجد اتصال بالخادم — تُرسل البيانات عند عودة الإنترنت");
const QString kSessionGone = QStringLiteral("انتهت جلسة الدخول — سجّل الدخول من جديد");

QString setting(const char *key)
{
    return Repo::instance().setting(QLatin1String(key));
}

} // namespace

// ---- start ----------------------------------------------------------------------

Cloud &Cloud::instance()
{
    static Cloud *cloud = new Cloud;
    return *cloud;
}

Cloud::Cloud()
    : m_calls(ManagementCalls::Hooks{[this] { Q_EMIT changed(); }, [this] { return bookChanged(); }})
{
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    connect(m_debounce, &QTimer::timeout, this, &Cloud::onDebounce);
    m_periodic = new QTimer(this);
    m_periodic->setInterval(45000);
    connect(m_periodic, &QTimer::timeout, this, [this] { sync(); });
    connect(&m_session, &CloudSession::changed, this, &Cloud::changed);
    connect(&m_session, &CloudSession::restoredNow, this, &Cloud::restored);
}

void Cloud::init() { init(BackendConfig::fromBuild()); }

void Cloud::init(const BackendConfig &config)
{
    if (m_ready)
        return;
    if (!config.usable())
        return; // offline for the whole run
    m_client = std::make_unique<BackendClient>(config);
    m_session.attach(m_client.get());
    m_calls.attach(m_client.get(), &m_session);
    m_engine = std::make_unique<SyncEngine>(*m_client, SyncEngine::Hooks{[this] { return m_session.confirm(); },
                                                                         [this] { return m_calls.refreshNotices(); }});
    // A device's call refused as not allowed outside a run (a booking from
    // the book) may be a stopped account's: the server is asked, so that
    // the device learns it as a run would. A run asks for itself.
    connect(m_client.get(), &BackendClient::forbidden, this, [this] {
        if (m_syncing || m_confirming || m_session.wiping() || !isSyncRole())
            return;
        m_confirming = true;
        [](Cloud *self) -> QCoro::Task<> {
            try {
                co_await self->m_session.confirm();
            } catch (...) {
            }
            self->m_confirming = false;
        }(this);
    });
    m_ready = true;
    m_listener = connect(&Repo::instance(), &Repo::changed, this, &Cloud::changedHere);
    m_periodic->start();
    // Neither waits for the network: a device started offline catches up on
    // a later tick.
    [](Cloud *self) -> QCoro::Task<> {
        co_await self->m_session.restore();
        self->sync();
        self->refreshAccount();
    }(this);
}

void Cloud::resetForTests()
{
    m_debounce->stop();
    m_periodic->stop();
    disconnect(m_listener);
    m_engine.reset();
    m_session.reset();
    m_calls.resetCalls();
    m_client.reset();
    m_ready = false;
    m_syncing = false;
    m_foundNoServer = false;
    m_lastError.clear();
    m_refusedWhy.clear();
    m_confirming = false;
    m_lastSyncAt = {};
    debounceMs = 3000;
    billTakenMs = 5000;
}

QCoro::Task<> Cloud::sessionRestored() { co_await m_session.restored(); }

void Cloud::setSyncing(bool on)
{
    m_syncing = on;
    Q_EMIT changed();
    if (!on)
        Q_EMIT runEnded();
}

// ---- roles ------------------------------------------------------------------------

account_role::Role Cloud::role()
{
    return account_role::fromName(setting("account_role"));
}
bool Cloud::isBranch()
{
    return role() == account_role::Role::branch;
}
bool Cloud::isReader()
{
    return role() == account_role::Role::reader;
}
bool Cloud::isAuditor()
{
    return role() == account_role::Role::auditor;
}
bool Cloud::isBooker()
{
    return role() == account_role::Role::booker;
}
bool Cloud::isSysadmin()
{
    return role() == account_role::Role::sysadmin;
}
bool Cloud::isDirector()
{
    return role() == account_role::Role::director;
}
bool Cloud::isAdmin()
{
    return role() == account_role::Role::admin;
}
bool Cloud::seesAll()
{
    return account_role::seesAll(role());
}
bool Cloud::isSyncRole()
{
    return account_role::synchronises(role());
}
QString Cloud::username() { return setting("account_username"); }

// ---- account ------------------------------------------------------------------------

QCoro::Task<> Cloud::signIn(QString username, QString code)
{
    // Named first: GCC 12 destroys an awaited call's argument temporaries twice.
    auto task = m_session.signIn(username, code, false);
    co_await std::move(task);
    m_lastError.clear();
    Q_EMIT changed();
    log(QStringLiteral("sign_in"));
    sync();
}

QCoro::Task<> Cloud::signInAgain(QString code)
{
    const QString username = setting("account_username");
    auto task = m_session.signIn(username, code, true);
    co_await std::move(task);
    m_lastError.clear();
    Q_EMIT changed();
    log(QStringLiteral("sign_in"));
    sync();
}

QCoro::Task<> Cloud::signOut()
{
    if (isSyncRole()) {
        // A run already under way finishes first; then this sign-out's own
        // run, and only then the check: the wipe must never meet rows
        // that a run is still writing or that still wait.
        while (m_syncing)
            co_await async::awaitSignal(this, &Cloud::runEnded);
        co_await sync();
        auto &repo = Repo::instance();
        bool waiting = repo.pendingTotal() > 0;
        // Reservations are not counted as waiting, but the wipe would take
        // the unsent ones with it.
        for (const char *t : {"bills", "bill_edits", "reader_days", "reserved_accounts"}) {
            if (!waiting)
                waiting = repo.sum(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE synced = 0").arg(QLatin1String(t))) > 0;
        }
        if (waiting)
            throw RepoError(waitingWhy());
    }
    m_session.setWiping(true);
    m_debounce->stop();
    try {
        co_await log(QStringLiteral("sign_out"));
        co_await m_session.signOutHere();
    } catch (...) {
        m_session.setWiping(false);
        throw;
    }
    m_lastSyncAt = {};
    m_lastError.clear();
    m_refusedWhy.clear();
    if (m_engine)
        m_engine->forgetKept();
    m_session.setWiping(false);
    m_session.clearLostWhy();
    Q_EMIT changed();
}

QString Cloud::waitingWhy() const
{
    if (!m_ready)
        return QStringLiteral("توجد بيانات لم تصل إلى الخادم بعد، والبرنامج بدأ بلا اتصال بالخادم — اتصل بالإنترنت "
                              "ثم أعد تشغيل البرنامج وسجّل الخروج");
    if (!hasSession()) {
        const QString where = isBranch() ? QStringLiteral("من صفحة المزامنة") : QStringLiteral("من الإعدادات");
        return QStringLiteral("توجد بيانات لم تصل إلى الخادم بعد، وانتهت جلسة الدخول على هذا الجهاز — سجّل الدخول "
                              "من جديد ")
            + where + QStringLiteral(" بالحساب نفسه، فتُرسل البيانات، ثم سجّل الخروج");
    }
    // Only a run that could not reach the server asks for the internet.
    const QString wayOn = QStringLiteral("») — أعد المحاولة بعد قليل، وإن تكرّر فراجع الدائرة");
    if (!m_refusedWhy.isEmpty())
        return QStringLiteral("توجد بيانات لم يقبلها الخادم بعد («") + m_refusedWhy + wayOn;
    if (!m_lastError.isEmpty() && m_lastError != kSyncOffline)
        return QStringLiteral("توجد بيانات لم تصل إلى الخادم بعد («") + m_lastError + wayOn;
    return kRowsWaiting;
}

QCoro::Task<> Cloud::refreshAccount()
{
    try {
        if (!m_ready)
            co_return;
        co_await sessionRestored();
        if (!m_client->hasSession() || setting("account_role").isEmpty())
            co_return;
        auto read = m_session.ownAccount(QStringLiteral("role,governorate,disabled,branches(governorate)"));
        const std::optional<QJsonObject> found = co_await std::move(read);
        if (!found)
            co_return;
        const QJsonObject acc = *found;
        if (acc.value(QStringLiteral("disabled")).toBool()) {
            // Stopped on the server: leave as a sign-in would, once nothing
            // waits for upload (signOut refuses otherwise). The reason is
            // set first: the sign-in screen comes with the cleared role.
            m_session.setSignedOutWhy(CloudSession::disabledText());
            bool refused = false;
            try {
                co_await signOut();
            } catch (...) {
                m_session.setSignedOutWhy({});
                refused = true;
            }
            // Rows still wait: the device keeps them, and its session ends
            // here, since the account may not write; the next sign-in of the
            // account, once it is enabled again, sends them.
            if (refused && hasSession() && Cloud::isSyncRole())
                m_session.endStopped();
            co_return;
        }
        if (isBranch())
            co_return;
        m_session.takeRole(acc);
    } catch (...) {
    }
}

QCoro::Task<std::optional<bool>> Cloud::hasAdmin()
{
    auto ask = m_session.hasAdmin();
    co_return co_await std::move(ask);
}

QCoro::Task<> Cloud::log(QString action)
{
    auto entry = m_session.log(action);
    co_await std::move(entry);
}

// ---- debounce -------------------------------------------------------------------------

void Cloud::changedHere()
{
    if (!isSyncRole() || m_syncing || m_session.wiping())
        return;
    m_debounce->start(debounceMs);
}

void Cloud::onDebounce()
{
    try {
        if (Repo::instance().pendingTotal() < 1 && setting("hidden_costs_dirty") != QLatin1String("1"))
            return;
    } catch (...) {
        return;
    }
    sync();
}

// ---- the run -------------------------------------------------------------------

QString Cloud::cannotSyncWhy() const
{
    if (!m_ready || !m_client)
        return QStringLiteral("هذه النسخة غير مرتبطة بالخادم — البيانات محفوظة على هذا الجهاز");
    if (m_syncing || m_session.restoring() || m_session.wiping() || m_client->hasSession())
        return {};
    const QString why = m_session.lostWhy();
    return why.isEmpty() ? kSessionGone : why;
}

QCoro::Task<> Cloud::sync()
{
    if (!m_ready || m_syncing || m_session.wiping() || !isSyncRole())
        co_return;
    if (m_session.restoring()) {
        // Hold the place of a run while the kept session is read back.
        m_syncing = true;
        co_await sessionRestored();
        m_syncing = false;
        Q_EMIT runEnded(); // a sign-out may be waiting for this place
        if (m_session.wiping() || !isSyncRole())
            co_return;
    }
    if (!m_client->hasSession()) {
        m_lastError = kSessionGone;
        Q_EMIT changed();
        co_return;
    }
    setSyncing(true);
    m_engine->beginRun();
    m_refusedWhy.clear();
    m_foundNoServer = false;
    QString failure;
    bool askSession = false;
    try {
        co_await m_engine->run(role());
    } catch (const RepoError &e) {
        failure = e.message();
    } catch (const BackendError &e) {
        std::fprintf(stderr, "varnod: the run stopped: %s\n", e.what());
        const AnswerVerdict verdict = judgeAnswer(e);
        m_foundNoServer = verdict.noServer();
        // No server: the rows go up when it is back. Anything else the
        // server said is named, in Arabic.
        failure = !m_client->hasSession() ? kSessionGone : verdict.noServer() ? kSyncOffline : verdict.text;
        // A refusal of the caller's rights (the branch's push stops at the
        // first) may be an ended session's: the server is asked below.
        askSession = verdict.asksSession && m_client->hasSession();
        // The server answered and would not take them (the rows, or the
        // request about them): a sign-out refused for it must not send the
        // user looking for the internet.
        if (m_client->hasSession() && (verdict.rowRefused() || verdict.aboutRequest()))
            m_refusedWhy = verdict.text;
    } catch (...) {
        failure = m_client->hasSession() ? kSyncOffline : kSessionGone;
    }
    m_engine->dropHeld();
    if (askSession) {
        try {
            co_await m_session.confirm();
        } catch (...) {
        }
    }
    if (!m_client->hasSession()) {
        // The session ended during the run: whatever the steps after it
        // swallowed, the run did not go through, and its rows wait.
        failure = kSessionGone;
        m_refusedWhy.clear();
        m_foundNoServer = false;
    }
    if (failure.isEmpty() && !m_engine->kept().isEmpty()) {
        // The run went through, but the server would not take some rows:
        // they stay waiting, and the user must learn of them.
        failure = QStringLiteral("لم يقبل الخادم %1 من السجلات — تبقى بانتظار الإرسال").arg(m_engine->kept().size());
        if (!m_engine->keptWhy().isEmpty())
            failure += QStringLiteral(" («") + m_engine->keptWhy() + QStringLiteral("»)");
        m_refusedWhy = m_engine->keptWhy().isEmpty() ? failure : m_engine->keptWhy();
    }
    if (failure.isEmpty()) {
        m_lastSyncAt = QDateTime::fromMSecsSinceEpoch(platform::clock().nowMicros() / 1000);
        m_lastError.clear();
    } else {
        m_lastError = failure;
    }
    setSyncing(false);
    // A pull that stopped at its cap of pages (a first download of years)
    // goes on at once, not a period later with half a book shown.
    if (failure.isEmpty() && m_engine && m_engine->pullCut())
        QTimer::singleShot(0, this, [this] { sync(); });
}


// ---- the engine's steps ---------------------------------------------------------------

SyncEngine &Cloud::engine()
{
    if (!m_engine)
        throw BackendError(BackendError::Kind::Network, 0, {}, QStringLiteral("not started"));
    return *m_engine;
}

QCoro::Task<> Cloud::push(QStringList tables, bool forgiving, QSet<QString> updateOnly)
{
    auto step = engine().push(tables, forgiving, updateOnly);
    co_await std::move(step);
}

QCoro::Task<> Cloud::pull(QStringList tables)
{
    auto step = engine().pull(tables);
    co_await std::move(step);
}

QCoro::Task<> Cloud::bookChanged()
{
    if (!m_engine)
        co_return;
    co_await m_engine->syncAccounts(false);
}

QCoro::Task<> Cloud::escalate()
{
    if (!m_engine)
        co_return;
    co_await m_engine->escalate();
}

QCoro::Task<bool> Cloud::billTaken(QString account)
{
    if (!m_ready || !m_engine)
        co_return false;
    auto ask = m_engine->billTaken(account, billTakenMs);
    co_return co_await std::move(ask);
}
