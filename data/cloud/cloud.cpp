#include "data/cloud/cloud.h"

#include "core/await_signal.h"
#include "core/platform/platform.h"
#include "core/platform/secure_store.h"
#include "data/cloud/updates.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>

namespace {

const QString kSessionKey = QStringLiteral("varnod_session");
// How long a sign-in or a run waits for the kept session to be read back.
constexpr std::chrono::milliseconds kRestoreBound{8000};

const QString kNoServer = QStringLiteral("لا يوجد اتصال بالخادم");
const QString kNoServerSignIn = QStringLiteral("لا يوجد اتصال بالخادم — تأكّد من الإنترنت");
const QString kNoInternetSignIn = QStringLiteral("لا يوجد اتصال بالإنترنت — الدخول أول مرة يحتاج الإنترنت");
const QString kWrongCode = QStringLiteral("اسم المستخدم أو الرمز غير صحيح");
const QString kDisabled = QStringLiteral("هذا الحساب موقوف — راجع الدائرة");
const QString kRowsWaiting = QStringLiteral("توجد بيانات لم تصل إلى الخادم بعد — اتصل بالإنترنت ثم أعد المحاولة");
const QString kSyncOffline = QStringLiteral("لا يوجد اتصال بالخادم — تُرسل البيانات عند عودة الإنترنت");
const QString kSessionGone = QStringLiteral("انتهت جلسة الدخول — سجّل الدخول من جديد");
// Why the session is gone, as the screens that offer the way back in say it.
// A refused renewal does not say why: a new code, the account stopped, a
// sign-out elsewhere all end the session alike.
const QString kEndedWhy =
    QStringLiteral("انتهت جلسة الدخول على هذا الجهاز (رمز جديد للحساب، أو إيقافه، أو الخروج به من جهاز آخر) — ما "
                   "لم يُرسل باقٍ هنا، سجّل الدخول من جديد ليُرسل");
const QString kStoppedWhy = QStringLiteral("هذا الحساب موقوف — راجع الدائرة. ما لم يُرسل باقٍ على هذا الجهاز، ويُرسل "
                                           "بعد تسجيل الدخول من جديد حين يُعاد الحساب");
const QString kNoneKeptWhy =
    QStringLiteral("لا توجد جلسة دخول على هذا الجهاز — ما لم يُرسل باقٍ هنا، سجّل الدخول من جديد ليُرسل");
const QString kOtherAccount =
    QStringLiteral("هذا الجهاز مسجّل بحساب آخر — ادخل بالحساب نفسه، أو أرسل بياناته وسجّل الخروج أولاً");

QString setting(const char *key) { return Repo::instance().setting(QLatin1String(key)); }
bool roleIs(const char *code) { return setting("account_role") == QLatin1String(code); }

QString text(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// What the device keeps of the account signed in besides who it is, with the
// value each goes back to when the device changes hands: the homes' modes
// and the governorate in view, the reader's pinned pay kind, refusals and
// corrections seen, the branch's notices, cycle and limits, and the day its
// bill years were closed. Kept, the next account opened on them: the
// director's violations mode reddened the program administrator's home. The
// device's own choices stay (look, theme, font, keep place, side bar, tablet,
// the newest build seen, the book's rules, which every branch shares).
QMap<QString, QString> accountState()
{
    const QString empty;
    QMap<QString, QString> out;
    for (const char *key : {"account_id", "account_username", "account_role", "branch_id", "reader_id", "branch_name",
                            "governorate", "reader_name", "reader_seal", "hidden_costs", "branch_mode", "admin_mode",
                            "reader_mode", "director_gov", "pay_pin", "edits_seen", "refused_log", "refused_seen",
                            "notices_cache", "monthly_cycle", "pct_good", "pct_min", "warn_days", "bill_years_closed"})
        out.insert(QLatin1String(key), empty);
    out.insert(QStringLiteral("hidden_costs_dirty"), QStringLiteral("0"));
    out.insert(QStringLiteral("booking_required"), QStringLiteral("0"));
    return out;
}

// A branch-side account's governorate is its branch's (the account row
// itself carries none); a management account carries its own.
QString governorateOf(const QJsonObject &account)
{
    const QString ofBranch =
        text(account.value(QStringLiteral("branches")).toObject().value(QStringLiteral("governorate")));
    return ofBranch.isEmpty() ? text(account.value(QStringLiteral("governorate"))) : ofBranch;
}

} // namespace

// ---- records ------------------------------------------------------------------

SignInEvent SignInEvent::fromJson(const QJsonObject &row)
{
    SignInEvent e;
    e.isSignIn = row.value(QStringLiteral("action")).toString() == QLatin1String("sign_in");
    e.isPhone = row.value(QStringLiteral("device")).toString() == QLatin1String("phone");
    e.deviceName = row.value(QStringLiteral("device_name")).toString();
    e.username = row.value(QStringLiteral("accounts")).toObject().value(QStringLiteral("username")).toString();
    e.appVersion = row.value(QStringLiteral("app_version")).toString();
    e.at = QDateTime::fromString(row.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
    return e;
}

// ---- start ----------------------------------------------------------------------

Cloud &Cloud::instance()
{
    static Cloud *cloud = new Cloud;
    return *cloud;
}

Cloud::Cloud()
{
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    connect(m_debounce, &QTimer::timeout, this, &Cloud::onDebounce);
    m_periodic = new QTimer(this);
    m_periodic->setInterval(45000);
    connect(m_periodic, &QTimer::timeout, this, [this] { sync(); });
}

void Cloud::init() { init(BackendConfig::fromBuild()); }

void Cloud::init(const BackendConfig &config)
{
    if (m_ready)
        return;
    if (!config.usable())
        return; // offline for the whole run
    m_client = std::make_unique<BackendClient>(config);
    connect(m_client.get(), &BackendClient::sessionChanged, this, [this] {
        // A session the auth service ended under a stored account is a lost
        // one, and says so until the next sign-in.
        if (!m_client->hasSession() && !m_wiping && m_lostWhy.isEmpty() && !setting("account_role").isEmpty())
            m_lostWhy = kEndedWhy;
        keepSession();
        Q_EMIT changed();
    });
    // A device's call refused as not allowed outside a run (a booking from
    // the book) may be a stopped account's: the server is asked, so that
    // the device learns it as a run would. A run asks for itself.
    connect(m_client.get(), &BackendClient::forbidden, this, [this] {
        if (m_syncing || m_confirming || m_wiping || !isSyncRole())
            return;
        m_confirming = true;
        [](Cloud *self) -> QCoro::Task<> {
            try {
                co_await self->confirmSession();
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
        co_await self->restoreSession();
        self->sync();
        self->refreshAccount();
    }(this);
}

void Cloud::resetForTests()
{
    m_debounce->stop();
    m_periodic->stop();
    disconnect(m_listener);
    m_client.reset();
    m_ready = false;
    m_accountsPerCall = kAccountsPerCall;
    m_syncing = false;
    m_restoring = false;
    m_wiping = false;
    m_storeFailed = false;
    m_foundNoServer = false;
    m_lastError.clear();
    m_refusedWhy.clear();
    m_signedOutWhy.clear();
    m_lostWhy.clear();
    m_held.clear();
    m_confirming = false;
    m_lastSyncAt = {};
    debounceMs = 3000;
    billTakenMs = 5000;
}

QCoro::Task<> Cloud::restoreSession()
{
    m_restoring = true;
    try {
        const std::optional<QString> kept = co_await platform::secureStore().read(kSessionKey);
        if (kept && m_client && !m_client->hasSession()) {
            // One keyring serves every data folder of this user: a session
            // another folder's account kept there is not this device's.
            const Session session = Session::fromJson(kept->toUtf8());
            const QString account = setting("account_id");
            if (account.isEmpty() || session.userId == account)
                m_client->restoreSession(session);
        }
    } catch (...) {
        // No store: the device must sign in again, and the sync page says why.
        m_storeFailed = true;
    }
    m_restoring = false;
    Q_EMIT restored();
    Q_EMIT changed();
}

QCoro::Task<> Cloud::sessionRestored()
{
    // A secure store that never answers (a keyring gone quiet) must not hold
    // a sign-in or a run for ever: past the bound the device goes on as one
    // without a kept session. A late answer still restores it if no sign-in
    // came first.
    if (!m_restoring)
        co_return;
    // Named, not awaited inside the condition: GCC 12 keeps a temporary of a
    // short-circuit operand off the coroutine frame.
    auto restored = async::awaitSignal(this, &Cloud::restored, kRestoreBound);
    if (!co_await std::move(restored))
        m_restoring = false;
}

bool Cloud::sessionLost() const
{
    return m_ready && !m_restoring && !m_wiping && !hasSession() && !setting("account_role").isEmpty();
}

QString Cloud::sessionLostWhy() const
{
    if (!sessionLost())
        return {};
    return m_lostWhy.isEmpty() ? kNoneKeptWhy : m_lostWhy;
}

void Cloud::endSession(const QString &why)
{
    m_lostWhy = why;
    if (m_client && m_client->hasSession())
        m_client->forgetSession(); // tells the listeners through sessionChanged
    else
        Q_EMIT changed();
}

QCoro::Task<std::optional<QJsonObject>> Cloud::ownAccount(QString columns)
{
    QString id = m_client->session().userId;
    if (id.isEmpty())
        id = setting("account_id");
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("select"), columns);
    q.addQueryItem(QStringLiteral("id"), BackendClient::filter("eq", id));
    const QJsonArray rows = co_await m_client->select(QStringLiteral("accounts"), q);
    if (rows.size() != 1)
        co_return std::nullopt;
    co_return rows.first().toObject();
}

QCoro::Task<> Cloud::confirmSession()
{
    if (!m_client || !m_client->hasSession())
        throw BackendError(BackendError::Kind::Session, 401, QStringLiteral("session_gone"), QStringLiteral("no session"));
    // Both questions at once: whether the auth service still knows the
    // session, and whether the account behind it may still write (a
    // disabled one has no role; its own row stays readable).
    QCoro::Task<std::optional<QJsonObject>> account = ownAccount(QStringLiteral("role,disabled"));
    QCoro::Task<> known = m_client->checkSession();
    std::optional<QJsonObject> acc;
    std::exception_ptr accountFailed, knownFailed;
    try {
        acc = co_await std::move(account);
    } catch (...) {
        accountFailed = std::current_exception();
    }
    try {
        co_await std::move(known);
    } catch (...) {
        knownFailed = std::current_exception();
    }
    if (!accountFailed && (!acc || acc->value(QStringLiteral("disabled")).toBool()
                           || text(acc->value(QStringLiteral("role"))).isEmpty())) {
        endSession(acc ? kStoppedWhy : kEndedWhy);
        throw BackendError(BackendError::Kind::Session, 403, QStringLiteral("account_stopped"),
                           QStringLiteral("the account may not write"));
    }
    if (knownFailed)
        std::rethrow_exception(knownFailed);
    if (accountFailed)
        std::rethrow_exception(accountFailed);
}

QCoro::Task<> Cloud::keepSession()
{
    const bool keeping = m_client && m_client->hasSession();
    bool failed = false;
    try {
        if (keeping)
            co_await platform::secureStore().write(kSessionKey, QString::fromUtf8(m_client->session().toJson()));
        else
            co_await platform::secureStore().remove(kSessionKey);
    } catch (...) {
        // The session then lasts for this run only; never anywhere in the
        // clear instead.
        failed = true;
    }
    // Only a session that could not be kept is news; a kept session that
    // could not be removed is still only in the secure store.
    if (keeping && failed != m_storeFailed) {
        m_storeFailed = failed;
        Q_EMIT changed();
    }
}

void Cloud::saveSettings(const QMap<QString, QString> &values) { Repo::instance().saveSettings(values); }

void Cloud::setSyncing(bool on)
{
    m_syncing = on;
    Q_EMIT changed();
    if (!on)
        Q_EMIT runEnded();
}

// ---- roles ------------------------------------------------------------------------

bool Cloud::isBranch() { return roleIs("branch"); }
bool Cloud::isReader() { return roleIs("reader"); }
bool Cloud::isAuditor() { return roleIs("auditor"); }
bool Cloud::isBooker() { return roleIs("booker"); }
bool Cloud::isSysadmin() { return roleIs("sysadmin"); }
bool Cloud::isDirector() { return roleIs("director"); }
bool Cloud::isAdmin() { return roleIs("admin"); }
bool Cloud::seesAll() { return isDirector() || isSysadmin(); }
bool Cloud::isSyncRole() { return isBranch() || isReader() || isAuditor() || isBooker(); }
QString Cloud::username() { return setting("account_username"); }

// ---- account ------------------------------------------------------------------------

QString Cloud::email(const QString &username) const
{
    const QString domain = m_client ? m_client->config().signInDomain : BackendConfig::fromBuild().signInDomain;
    return username.trimmed().toLower() + QLatin1Char('@') + domain;
}

std::pair<QString, QString> Cloud::device() { return {QStringLiteral("computer"), platform::computerName()}; }

QCoro::Task<> Cloud::signIn(QString username, QString code)
{
    // Named first: GCC 12 destroys an awaited call's argument temporaries twice.
    auto task = signInAs(username, code, false);
    co_await std::move(task);
}

QCoro::Task<> Cloud::signInAgain(QString code)
{
    const QString username = setting("account_username");
    auto task = signInAs(username, code, true);
    co_await std::move(task);
}

QCoro::Task<> Cloud::signInAs(QString username, QString code, bool again)
{
    const QString user = username.trimmed().toUpper();
    const QString pass = code.trimmed();
    if (user.isEmpty())
        throw RepoError(QStringLiteral("اكتب اسم المستخدم"));
    if (pass.isEmpty())
        throw RepoError(QStringLiteral("اكتب الرمز"));
    if (!m_ready)
        throw RepoError(kNoServerSignIn);
    co_await sessionRestored();

    try {
        co_await m_client->signInWithPassword(email(user), pass);
    } catch (const BackendError &e) {
        if (!e.refused())
            throw RepoError(kNoInternetSignIn);
        if (e.code() == QLatin1String("invalid_credentials") || e.status() == 400)
            throw RepoError(kWrongCode);
        throw RepoError(QStringLiteral("تعذّر الدخول: ") + e.text());
    }

    QUrlQuery q;
    q.addQueryItem(QStringLiteral("select"),
                   QStringLiteral("id,username,role,disabled,branch_id,governorate,reader_id,branches(name,governorate)"));
    q.addQueryItem(QStringLiteral("id"), BackendClient::filter("eq", m_client->session().userId));
    const QJsonArray found = co_await m_client->select(QStringLiteral("accounts"), q);
    if (found.size() != 1)
        throw BackendError(BackendError::Kind::Server, 406, QStringLiteral("PGRST116"),
                           QStringLiteral("no single account row"));
    const QJsonObject acc = found.first().toObject();

    if (acc.value(QStringLiteral("disabled")).toBool()) {
        // Signing in again: the device's own session stays lost, and now for
        // this reason.
        if (again)
            m_lostWhy = kStoppedWhy;
        try {
            co_await m_client->signOut();
        } catch (...) {
        }
        throw RepoError(kDisabled);
    }

    const QString branchId = text(acc.value(QStringLiteral("branch_id")));
    if (again && (text(acc.value(QStringLiteral("id"))) != setting("account_id") || setting("branch_id") != branchId)) {
        // The books here belong to the stored account: another one would
        // wipe them with their waiting rows. Its session goes again.
        try {
            co_await m_client->signOut();
        } catch (...) {
        }
        throw RepoError(kOtherAccount);
    }
    if (setting("account_role").isEmpty() || setting("branch_id") != branchId) {
        Repo::instance().wipeData();
        // A device signed out before the whole account state was cleared
        // still holds some: nothing of it reaches the new account.
        saveSettings(accountState());
    }

    const QJsonObject branch = acc.value(QStringLiteral("branches")).toObject();
    const QString governorate = governorateOf(acc);
    const QString role = text(acc.value(QStringLiteral("role")));
    const QString readerId = text(acc.value(QStringLiteral("reader_id")));
    saveSettings({{QStringLiteral("account_id"), text(acc.value(QStringLiteral("id")))},
                  {QStringLiteral("account_username"), text(acc.value(QStringLiteral("username")))},
                  {QStringLiteral("account_role"), role},
                  {QStringLiteral("branch_id"), branchId},
                  {QStringLiteral("reader_id"), readerId},
                  {QStringLiteral("branch_name"), text(branch.value(QStringLiteral("name")))},
                  {QStringLiteral("governorate"), governorate}});

    if (role == QLatin1String("reader") && !readerId.isEmpty()) {
        try {
            QUrlQuery rq;
            rq.addQueryItem(QStringLiteral("select"), QStringLiteral("name,seal_no"));
            rq.addQueryItem(QStringLiteral("id"), BackendClient::filter("eq", readerId));
            const QJsonArray r = co_await m_client->select(QStringLiteral("readers"), rq);
            if (!r.isEmpty()) {
                const QJsonObject o = r.first().toObject();
                saveSettings({{QStringLiteral("reader_name"), text(o.value(QStringLiteral("name")))},
                              {QStringLiteral("reader_seal"), text(o.value(QStringLiteral("seal_no")))}});
            }
        } catch (...) {
        }
    }

    m_lastError.clear();
    m_signedOutWhy.clear();
    m_lostWhy.clear();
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
    m_wiping = true;
    m_debounce->stop();
    try {
        co_await log(QStringLiteral("sign_out"));
        co_await signOutHere();
    } catch (...) {
        m_wiping = false;
        throw;
    }
    m_wiping = false;
    m_lostWhy.clear();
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

// The local half of signing out, which no backend failure may stop.
QCoro::Task<> Cloud::signOutHere()
{
    if (m_client) {
        try {
            co_await m_client->signOut();
        } catch (...) {
        }
    }
    try {
        co_await platform::secureStore().remove(kSessionKey);
    } catch (...) {
    }
    Repo::instance().wipeData();
    saveSettings(accountState());
    m_lastSyncAt = {};
    m_lastError.clear();
    m_refusedWhy.clear();
    m_kept.clear();
}

QCoro::Task<> Cloud::refreshAccount()
{
    try {
        if (!m_ready)
            co_return;
        co_await sessionRestored();
        if (!m_client->hasSession() || setting("account_role").isEmpty())
            co_return;
        auto read = ownAccount(QStringLiteral("role,governorate,disabled,branches(governorate)"));
        const std::optional<QJsonObject> found = co_await std::move(read);
        if (!found)
            co_return;
        const QJsonObject acc = *found;
        if (acc.value(QStringLiteral("disabled")).toBool()) {
            // Stopped on the server: leave as a sign-in would, once nothing
            // waits for upload (signOut refuses otherwise). The reason is
            // set first: the sign-in screen comes with the cleared role.
            m_signedOutWhy = kDisabled;
            bool refused = false;
            try {
                co_await signOut();
            } catch (...) {
                m_signedOutWhy.clear();
                refused = true;
            }
            // Rows still wait: the device keeps them, and its session ends
            // here, since the account may not write; the next sign-in of the
            // account, once it is enabled again, sends them.
            if (refused && hasSession() && Cloud::isSyncRole())
                endSession(kStoppedWhy);
            co_return;
        }
        if (isBranch())
            co_return;
        const QString role = text(acc.value(QStringLiteral("role")));
        const QString gov = governorateOf(acc);
        if (role != setting("account_role") || gov != setting("governorate"))
            saveSettings({{QStringLiteral("account_role"), role}, {QStringLiteral("governorate"), gov}});
    } catch (...) {
    }
}

QCoro::Task<std::optional<bool>> Cloud::hasAdmin()
{
    if (!m_ready)
        co_return std::nullopt;
    try {
        const QJsonValue v = co_await m_client->rpc(QStringLiteral("has_admin"));
        if (v.isBool())
            co_return v.toBool();
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<QList<SignInEvent>> Cloud::signIns(std::optional<QString> accountId)
{
    if (!m_ready)
        throw RepoError(kNoServer);
    QList<SignInEvent> out;
    try {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("select"), QStringLiteral("*,accounts(username)"));
        if (accountId)
            q.addQueryItem(QStringLiteral("account_id"), BackendClient::filter("eq", *accountId));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("at.desc"));
        q.addQueryItem(QStringLiteral("limit"), QStringLiteral("200"));
        const QJsonArray rows = co_await m_client->select(QStringLiteral("sign_ins"), q);
        for (const QJsonValue &r : rows)
            out.append(SignInEvent::fromJson(r.toObject()));
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر جلب سجل الدخول — تأكّد من الإنترنت"));
    }
    co_return out;
}

QCoro::Task<> Cloud::log(QString action)
{
    try {
        if (!m_ready || !m_client->hasSession())
            co_return;
        const std::pair<QString, QString> dev = device();
        const QString branchId = setting("branch_id");
        QJsonObject row{{QStringLiteral("account_id"), m_client->session().userId},
                        {QStringLiteral("branch_id"), branchId.isEmpty() ? QJsonValue() : QJsonValue(branchId)},
                        {QStringLiteral("action"), action},
                        {QStringLiteral("device"), dev.first},
                        {QStringLiteral("device_name"), dev.second},
                        {QStringLiteral("app_version"), QString::fromLatin1(updates::versionText)}};
        QJsonArray rows;
        rows.append(row);
        co_await m_client->insert(QStringLiteral("sign_ins"), rows);
    } catch (...) {
    }
}

QCoro::Task<QJsonObject> Cloud::accountsCall(QJsonObject body)
{
    if (!m_ready)
        throw RepoError(kNoServer);
    int status = 0;
    QByteArray reply;
    try {
        const HttpAnswer a = co_await m_client->functionReply(QStringLiteral("accounts"), body);
        status = a.status;
        reply = a.body;
    } catch (const BackendError &) {
        status = 0; // no reply at all
    } catch (...) {
        throw RepoError(QStringLiteral("لا يوجد اتصال بالإنترنت"));
    }
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    const QJsonValue error = doc.isObject() ? doc.object().value(QStringLiteral("error")) : QJsonValue(QJsonValue::Undefined);
    const bool refused = !error.isUndefined() && !error.isNull();
    if (status >= 200 && status <= 299) {
        if (!doc.isObject())
            throw RepoError(QStringLiteral("لا يوجد اتصال بالإنترنت"));
        if (refused)
            throw RepoError(text(error));
        co_return doc.object();
    }
    if (refused)
        throw RepoError(text(error));
    throw RepoError(QStringLiteral("تعذّر الاتصال بالخادم (%1)").arg(status));
}

QCoro::Task<Credentials> Cloud::makeAdmin()
{
    QJsonObject body;
    body.insert(QStringLiteral("action"), QStringLiteral("bootstrap"));
    const QJsonObject o = co_await accountsCall(body);
    co_return Credentials{text(o.value(QStringLiteral("username"))), text(o.value(QStringLiteral("code")))};
}

// ---- debounce -------------------------------------------------------------------------

void Cloud::changedHere()
{
    if (!isSyncRole() || m_syncing || m_wiping)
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
