// The session: sign-in, the kept session, the check that it is still live.
#include "data/cloud/cloud_session.h"

#include "core/await_signal.h"
#include "core/platform/platform.h"
#include "core/platform/secure_store.h"
#include "data/cloud/cloud_management.h"
#include "data/cloud/updates.h"
#include "data/records/wire_values.h"
#include "data/store/repo.h"

#include <QJsonDocument>
#include <QPointer>
#include <cstdio>

namespace {

const QString kSessionKey = QStringLiteral("varnod_session");
// How long a sign-in, a run or a call waits for the kept session to be read
// back (the client holds its calls as long).
constexpr std::chrono::milliseconds kRestoreBound{BackendClient::holdBoundMs};

const QString kNoServerSignIn = QStringLiteral("لا يوجد اتصال بالخادم — تأكّد من الإنترنت");
const QString kNoInternetSignIn = QStringLiteral("لا يوجد اتصال بالإنترنت — الدخول أول مرة يحتاج الإنترنت");
const QString kWrongCode = QStringLiteral("اسم المستخدم أو الرمز غير صحيح");
const QString kDisabled = QStringLiteral("هذا الحساب موقوف — راجع الدائرة");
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

QString text(const QJsonValue &v)
{
    return wire::text(v);
}

QString governorateOf(const QJsonObject &account)
{
    const QString ofBranch =
        text(account.value(QStringLiteral("branches")).toObject().value(QStringLiteral("governorate")));
    return ofBranch.isEmpty() ? text(account.value(QStringLiteral("governorate"))) : ofBranch;
}

} // namespace

QMap<QString, QString> CloudSession::accountState()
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

const QString &CloudSession::disabledText() { return kDisabled; }

void CloudSession::saveSettings(const QMap<QString, QString> &values) { Repo::instance().saveSettings(values); }

void CloudSession::attach(BackendClient *client)
{
    disconnect(m_sessionChanged);
    m_client = client;
    if (!m_client)
        return;
    m_sessionChanged = connect(m_client, &BackendClient::sessionChanged, this, [this] {
        // A session the auth service ended under a stored account is a lost
        // one, and says so until the next sign-in.
        if (!m_client->hasSession() && !m_wiping && m_lostWhy.isEmpty() && !setting("account_role").isEmpty())
            m_lostWhy = kEndedWhy;
        keep();
        Q_EMIT changed();
    });
}

void CloudSession::reset()
{
    if (m_client)
        m_client->holdCalls(false);
    attach(nullptr);
    m_restoring = false;
    m_wiping = false;
    m_storeFailed = false;
    m_signedOutWhy.clear();
    m_lostWhy.clear();
}

QCoro::Task<> CloudSession::restore()
{
    m_restoring = true;
    // The calls that need the user wait for it (the management screens'
    // first reads go out at once).
    QPointer<BackendClient> client(m_client);
    if (client)
        client->holdCalls(true);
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
    if (client)
        client->holdCalls(false);
    Q_EMIT restoredNow();
    Q_EMIT changed();
}

QCoro::Task<> CloudSession::restored()
{
    // A secure store that never answers (a keyring gone quiet) must not hold
    // a sign-in or a run for ever: past the bound the device goes on as one
    // without a kept session. A late answer still restores it if no sign-in
    // came first.
    if (!m_restoring)
        co_return;
    // Named, not awaited inside the condition: GCC 12 keeps a temporary of a
    // short-circuit operand off the coroutine frame.
    auto restored = async::awaitSignal(this, &CloudSession::restoredNow, kRestoreBound);
    if (!co_await std::move(restored)) {
        m_restoring = false;
        if (m_client)
            m_client->holdCalls(false);
    }
}

bool CloudSession::lost() const
{
    return m_client && !m_restoring && !m_wiping && !hasSession() && !setting("account_role").isEmpty();
}

QString CloudSession::lostWhy() const
{
    if (!lost())
        return {};
    return m_lostWhy.isEmpty() ? kNoneKeptWhy : m_lostWhy;
}

void CloudSession::endStopped() { end(kStoppedWhy); }

void CloudSession::end(const QString &why)
{
    m_lostWhy = why;
    if (m_client && m_client->hasSession())
        m_client->forgetSession(); // tells the listeners through sessionChanged
    else
        Q_EMIT changed();
}

QCoro::Task<std::optional<QJsonObject>> CloudSession::ownAccount(QString columns)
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

QCoro::Task<> CloudSession::confirm()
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
        end(acc ? kStoppedWhy : kEndedWhy);
        throw BackendError(BackendError::Kind::Session, 403, QStringLiteral("account_stopped"),
                           QStringLiteral("the account may not write"));
    }
    if (knownFailed)
        std::rethrow_exception(knownFailed);
    if (accountFailed)
        std::rethrow_exception(accountFailed);
}

QCoro::Task<> CloudSession::keep()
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

QString CloudSession::email(const QString &username) const
{
    const QString domain = m_client ? m_client->config().signInDomain : BackendConfig::fromBuild().signInDomain;
    return username.trimmed().toLower() + QLatin1Char('@') + domain;
}

void CloudSession::takeRole(const QJsonObject &account)
{
    const QString role = text(account.value(QStringLiteral("role")));
    const QString gov = governorateOf(account);
    if (role != setting("account_role") || gov != setting("governorate"))
        saveSettings({{QStringLiteral("account_role"), role}, {QStringLiteral("governorate"), gov}});
}

std::pair<QString, QString> CloudSession::device() { return {QStringLiteral("computer"), platform::computerName()}; }

QCoro::Task<> CloudSession::signIn(QString username, QString code, bool again)
{
    const QString user = username.trimmed().toUpper();
    const QString pass = code.trimmed();
    if (user.isEmpty())
        throw RepoError(QStringLiteral("اكتب اسم المستخدم"));
    if (pass.isEmpty())
        throw RepoError(QStringLiteral("اكتب الرمز"));
    if (!m_client)
        throw RepoError(kNoServerSignIn);
    co_await restored();

    try {
        co_await m_client->signInWithPassword(email(user), pass);
    } catch (const BackendError &e) {
        if (!e.refused())
            throw RepoError(kNoInternetSignIn);
        if (e.code() == QLatin1String("invalid_credentials") || e.status() == 400)
            throw RepoError(kWrongCode);
        std::fprintf(stderr, "varnod: sign-in refused: %s\n", e.what());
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

    m_signedOutWhy.clear();
    m_lostWhy.clear();
}

QCoro::Task<> CloudSession::signOutHere()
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
}

QCoro::Task<std::optional<bool>> CloudSession::hasAdmin()
{
    if (!m_client)
        co_return std::nullopt;
    try {
        const QJsonValue v = co_await m_client->rpc(QStringLiteral("has_admin"));
        if (v.isBool())
            co_return v.toBool();
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<> CloudSession::log(QString action)
{
    try {
        if (!m_client || !m_client->hasSession())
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

