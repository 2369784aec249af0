// Account administration: the actions of the hosted accounts function and
// the account reads of the management screens.
#include "data/cloud/management_calls.h"
#include "data/records/wire_values.h"

#include "data/cloud/cloud_management.h"

#include <QJsonDocument>
#include <QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <cstdio>

using namespace models;
using namespace cloud_io;

namespace {

// Shared by accounts() and everyAccount(), so both screens report a failed read of the accounts
// table in the same words.
const QString kAccountsFailed = QStringLiteral("تعذّر جلب الحسابات — تأكّد من الإنترنت");

// An account of a branch's own lists: id, user name, role and the flag.
BranchAccount plainAccount(const QJsonObject &row, const QString &role)
{
    // The role comes from the caller and is not read from the row: both callers filter their
    // request on one role, so each row of the answer has it. Governorate and branch are not filled
    // in here; accounts() reads rows that carry those, through BranchAccount::fromMap.
    BranchAccount a;
    a.id = json::text(row, QStringLiteral("id"));
    a.username = json::text(row, QStringLiteral("username"));
    a.role = role;
    a.disabled = json::isTrue(row, QStringLiteral("disabled"));
    return a;
}

} // namespace

// ---- the calls' client --------------------------------------------------------------

ManagementCalls::ManagementCalls(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

// Neither pointer is owned. The client belongs to Cloud, so these calls have to be detached, with
// null, before that client is destroyed.
void ManagementCalls::attach(BackendClient *client, CloudSession *session)
{
    m_client = client;
    m_session = session;
    // Readiness is derived from the client here, so passing null also turns the calls off: the
    // methods that test m_ready then throw noServer before they touch the pointer.
    m_ready = client != nullptr;
}

// Detaches through attach(), so pointers and ready flag drop together, and puts the two batch
// sizes back to their constants in case they were changed.
void ManagementCalls::resetCalls()
{
    attach(nullptr, nullptr);
    m_accountsPerCall = kAccountsPerCall;
    m_rangesPerCall = kRangesPerCall;
}

// ---- the sign-in log -------------------------------------------------------------------

SignInEvent SignInEvent::fromJson(const QJsonObject &row)
{
    // Reading is lenient: a missing or null field becomes an empty string, a false flag or an
    // invalid time, so one odd row does not fail the whole log. An action other than "sign_in"
    // leaves isSignIn false, and a device other than "phone" leaves isPhone false.
    SignInEvent e;
    e.isSignIn = row.value(QStringLiteral("action")).toString() == QLatin1String("sign_in");
    e.isPhone = row.value(QStringLiteral("device")).toString() == QLatin1String("phone");
    e.deviceName = row.value(QStringLiteral("device_name")).toString();
    // The user name sits in a nested object, because signIns() asks for it as accounts(username)
    // beside the row's own columns. A row without that object gets an empty name.
    e.username = row.value(QStringLiteral("accounts")).toObject().value(QStringLiteral("username")).toString();
    e.appVersion = row.value(QStringLiteral("app_version")).toString();
    e.at = QDateTime::fromString(row.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
    return e;
}

// Reads the log newest first, for one account when accountId is given and across accounts when it
// is not. The answer is a single request cut at 200 rows, so older entries are left out without
// any sign to the caller.
QCoro::Task<QList<SignInEvent>> ManagementCalls::signIns(std::optional<QString> accountId)
{
    // Tested before the try block: inside it, the catch-all would replace the noServer text with
    // the general fetch failure. The other reads with this test keep the same order.
    if (!m_ready)
        throw RepoError(noServer);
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

// The common path of the actions sent to the accounts function. It returns the reply object on
// success and turns each other outcome into a RepoError with a text for the screen, so callers
// need not look at status codes or error fields.
QCoro::Task<QJsonObject> ManagementCalls::accountsCall(QJsonObject body)
{
    if (!m_ready)
        throw RepoError(noServer);
    // Status 0 stands for "no reply". With the empty body it falls through the checks below: no
    // object, so no error field, and not in 200 to 299, which ends in the last throw with 0 in its
    // text.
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
    // A body that is empty or not JSON gives a document that is no object, and error then stays
    // undefined. An "error" key holding null counts as no error too.
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    const QJsonValue error = doc.isObject() ? doc.object().value(QStringLiteral("error")) : QJsonValue(QJsonValue::Undefined);
    const bool refused = !error.isUndefined() && !error.isNull();
    if (status >= 200 && status <= 299) {
        // A success status with a body that is no JSON object did not come from the function in
        // its own form, for example a web page put in the way by a network. It is reported as a
        // missing connection.
        if (!doc.isObject())
            throw RepoError(QStringLiteral("لا يوجد اتصال بالإنترنت"));
        // A refusal can arrive under a success status as well, so the error field is tested here
        // and not just for failing statuses.
        if (refused)
            throw RepoError(wire::text(error));
        co_return doc.object();
    }
    // With a failing status the function's own explanation comes first; the bare status number is
    // shown when it gave none.
    if (refused)
        throw RepoError(wire::text(error));
    throw RepoError(QStringLiteral("تعذّر الاتصال بالخادم (%1)").arg(status));
}

// Sends the bootstrap action through accountsCall() directly. A refusal has already been thrown
// there, so the user name and code are read from an accepted reply.
QCoro::Task<Credentials> ManagementCalls::makeAdmin()
{
    QJsonObject body;
    body.insert(QStringLiteral("action"), QStringLiteral("bootstrap"));
    const QJsonObject o = co_await accountsCall(body);
    co_return Credentials{wire::text(o.value(QStringLiteral("username"))), wire::text(o.value(QStringLiteral("code")))};
}

// ---- the function's actions ------------------------------------------------------------

Credentials ManagementCalls::credentials(const QJsonObject &reply)
{
    // Both values must be JSON strings. A reply lacking either one throws, so a screen does not
    // show half a pair of sign-in details.
    const QJsonValue user = reply.value(QStringLiteral("username"));
    const QJsonValue code = reply.value(QStringLiteral("code"));
    if (!user.isString() || !code.isString())
        throw RepoError(QStringLiteral("لم يُرجع الخادم اسم المستخدم والرمز"));
    return Credentials{user.toString(), code.toString()};
}

// Adds the action's name to the fields the caller prepared, sends them and insists on a user name
// and code in the reply. Actions that return no such pair, like rename_branch or set_disabled,
// must call accountsCall() instead, or a successful reply would be reported as a failure.
QCoro::Task<Credentials> ManagementCalls::accountsAction(QString action, QJsonObject body)
{
    body.insert(QStringLiteral("action"), action);
    const QJsonObject reply = co_await accountsCall(body);
    co_return credentials(reply);
}

QCoro::Task<Credentials> ManagementCalls::createDepartment(QString governorate)
{
    QJsonObject body;
    body.insert(QStringLiteral("governorate"), governorate);
    co_return co_await accountsAction(QStringLiteral("create_department"), body);
}

QCoro::Task<Credentials> ManagementCalls::createBranch(QString name)
{
    QJsonObject body;
    body.insert(QStringLiteral("name"), name);
    co_return co_await accountsAction(QStringLiteral("create_branch"), body);
}

// The reply's content is not used; awaiting the call is still needed, since that is where a
// refusal is thrown.
QCoro::Task<> ManagementCalls::renameBranch(QString accountId, QString name)
{
    QJsonObject body{{QStringLiteral("action"), QStringLiteral("rename_branch")},
                     {QStringLiteral("account_id"), accountId},
                     {QStringLiteral("name"), name}};
    co_await accountsCall(body);
}

QCoro::Task<Credentials> ManagementCalls::makeSysadmin() { co_return co_await accountsAction(QStringLiteral("make_sysadmin")); }

QCoro::Task<Credentials> ManagementCalls::makeDirector() { co_return co_await accountsAction(QStringLiteral("make_director")); }

QCoro::Task<Credentials> ManagementCalls::resetCode(QString accountId)
{
    QJsonObject body;
    body.insert(QStringLiteral("account_id"), accountId);
    co_return co_await accountsAction(QStringLiteral("reset_code"), body);
}

QCoro::Task<> ManagementCalls::setDisabled(QString accountId, bool disabled)
{
    QJsonObject body{{QStringLiteral("action"), QStringLiteral("set_disabled")},
                     {QStringLiteral("account_id"), accountId},
                     {QStringLiteral("disabled"), disabled}};
    co_await accountsCall(body);
    // Reached after the server accepted the change, as a refusal has thrown by now. The hook is
    // optional and may be empty.
    if (m_hooks.changed)
        m_hooks.changed();
}

QCoro::Task<Credentials> ManagementCalls::createReaderAccount(QString readerId)
{
    QJsonObject body;
    body.insert(QStringLiteral("reader_id"), readerId);
    co_return co_await accountsAction(QStringLiteral("create_reader"), body);
}

QCoro::Task<Credentials> ManagementCalls::createAuditorAccount() { co_return co_await accountsAction(QStringLiteral("create_auditor")); }

QCoro::Task<Credentials> ManagementCalls::createBookerAccount() { co_return co_await accountsAction(QStringLiteral("create_booker")); }

// Returns how many codes were renewed. The request is fixed to only_missing; branch_id and
// management are added when the caller gives them, and are left out otherwise instead of being
// sent as null or false.
QCoro::Task<qint64> ManagementCalls::renewCodes(std::optional<QString> branchId, bool management)
{
    QJsonObject body{{QStringLiteral("action"), QStringLiteral("renew_codes")}, {QStringLiteral("only_missing"), true}};
    if (branchId)
        body.insert(QStringLiteral("branch_id"), *branchId);
    if (management)
        body.insert(QStringLiteral("management"), true);
    const QJsonObject reply = co_await accountsCall(body);
    const QJsonValue n = reply.value(QStringLiteral("renewed"));
    // A reply without a whole number in "renewed" counts as 0, so 0 can also mean that the server
    // gave no usable count.
    co_return wire::whole(n).value_or(0);
}

// ---- reads --------------------------------------------------------------------------------

QCoro::Task<QList<BranchAccount>> ManagementCalls::accounts()
{
    if (!m_ready)
        throw RepoError(noServer);
    QList<BranchAccount> out;
    try {
        // The embedded branches(...) brings each account's branch along in the same row, which
        // saves a second read and a match by id.
        QUrlQuery q = selectQuery(
            QStringLiteral("id,username,role,disabled,created_at,governorate,branches(name,governorate)"));
        // The id breaks ties between accounts created at the same moment. Pages are cut by offset,
        // so without a full order a row could appear on two pages or on none.
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("created_at.desc,id"));
        // Thousands of accounts: each page read on a worker as it comes, while
        // the next is fetched, so the last answer leaves little to read.
        QList<QFuture<QList<BranchAccount>>> reading;
        // The callback runs once for each page, in order, and appends to a list in this
        // coroutine's frame, which stays alive while the pages are awaited. Each worker gets its
        // own copy of the page, so it does not depend on that frame.
        auto pages = selectEach(QStringLiteral("accounts"), q, [&reading](const QJsonArray &page) {
            if (page.isEmpty())
                return;
            reading.append(QtConcurrent::run([page] {
                QList<BranchAccount> read;
                read.reserve(page.size());
                for (const QJsonValue &v : page)
                    read.append(BranchAccount::fromMap(v.toObject()));
                return read;
            }));
        });
        co_await std::move(pages);
        // The parts are awaited in the order their pages came, not in the order the workers
        // finish, so the list keeps the server's newest-first order.
        for (QFuture<QList<BranchAccount>> &part : reading) {
            const QList<BranchAccount> read = co_await part;
            out.append(read);
        }
    } catch (...) {
        throw RepoError(kAccountsFailed);
    }
    co_return out;
}

// The flat form of the account list: bare ids for branch and reader instead of embedded rows, read
// in one go on the calling thread. Accounts with no creation time come last.
QCoro::Task<QList<AccountEntry>> ManagementCalls::everyAccount()
{
    if (!m_ready)
        throw RepoError(noServer);
    QList<AccountEntry> out;
    try {
        QUrlQuery q = selectQuery(QStringLiteral("id,username,role,disabled,branch_id,governorate,reader_id"));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("created_at.desc.nullslast,id"));
        const QJsonArray rows = co_await selectAll(QStringLiteral("accounts"), q);
        for (const QJsonValue &v : rows)
            out.append(AccountEntry::fromMap(v.toObject()));
    } catch (...) {
        throw RepoError(kAccountsFailed);
    }
    co_return out;
}

// Asks for the ids alone and never the codes, so a screen can tell which accounts have a kept
// code. Failures of the read pass to the caller as they are, not turned into a RepoError.
QCoro::Task<QSet<QString>> ManagementCalls::keptCodeIds()
{
    if (!m_client)
        throw RepoError(noServer);
    QUrlQuery q = selectQuery(QStringLiteral("account_id"));
    q.addQueryItem(QStringLiteral("order"), QStringLiteral("account_id"));
    const QJsonArray rows = co_await selectAll(QStringLiteral("account_codes"), q);
    QSet<QString> out;
    for (const QJsonValue &v : rows)
        out.insert(wire::text(v.toObject().value(QStringLiteral("account_id"))));
    co_return out;
}

QCoro::Task<QMap<QString, QString>> ManagementCalls::keptCodesOf(QStringList ids)
{
    if (!m_client)
        throw RepoError(noServer);
    // Ids go into the filter's text: only the backend's own id form passes.
    static const QRegularExpression plainId(QStringLiteral("^[0-9A-Za-z-]{1,64}$"));
    // Duplicates and ids that fail the pattern are dropped silently. When nothing is left, the
    // loop below makes no request and the result is empty.
    QStringList wanted;
    for (const QString &id : ids)
        if (plainId.match(id).hasMatch() && !wanted.contains(id))
            wanted << id;
    QMap<QString, QString> out;
    constexpr int kIdsPerRequest = 100;
    // The ids travel in the request's address, so they are sent in groups: 250 ids make three
    // requests of 100, 100 and 50, as mid() returns what is left at the end. An id without a kept
    // code is simply absent from the result.
    for (qsizetype at = 0; at < wanted.size(); at += kIdsPerRequest) {
        QUrlQuery q = selectQuery(QStringLiteral("account_id,code"));
        q.addQueryItem(QStringLiteral("account_id"),
                       QStringLiteral("in.(") + wanted.mid(at, kIdsPerRequest).join(QLatin1Char(',')) + QLatin1Char(')'));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("account_id"));
        const QJsonArray rows = co_await selectAll(QStringLiteral("account_codes"), q);
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            out.insert(wire::text(row.value(QStringLiteral("account_id"))),
                       wire::text(row.value(QStringLiteral("code"))));
        }
    }
    co_return out;
}

// Maps a reader's id to the name and seal number, in that order within the pair. Readers marked as
// deleted are left out.
QCoro::Task<QMap<QString, std::pair<QString, QString>>> ManagementCalls::readerNames()
{
    if (!m_client)
        throw RepoError(noServer);
    QUrlQuery q = selectQuery(QStringLiteral("id,name,seal_no"));
    q.addQueryItem(QStringLiteral("deleted"), QStringLiteral("eq.false"));
    q.addQueryItem(QStringLiteral("order"), QStringLiteral("id"));
    const QJsonArray rows = co_await selectAll(QStringLiteral("readers"), q);
    QMap<QString, std::pair<QString, QString>> out;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        out.insert(wire::text(row.value(QStringLiteral("id"))),
                   {wire::text(row.value(QStringLiteral("name"))), wire::text(row.value(QStringLiteral("seal_no")))});
    }
    co_return out;
}

// Keyed by the reader and not by the account, so a screen can look up the account beside each
// reader. If two accounts named the same reader, the later one by id would replace the other.
QCoro::Task<QMap<QString, BranchAccount>> ManagementCalls::readerAccounts()
{
    if (!m_ready)
        throw RepoError(noServer);
    QMap<QString, BranchAccount> out;
    try {
        QUrlQuery q = selectQuery(QStringLiteral("id,username,role,disabled,reader_id"));
        q.addQueryItem(QStringLiteral("role"), QStringLiteral("eq.reader"));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("id"));
        const QJsonArray rows = co_await selectAll(QStringLiteral("accounts"), q);
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            out.insert(json::text(row, QStringLiteral("reader_id")), plainAccount(row, QStringLiteral("reader")));
        }
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر جلب حسابات قارئي المقياس — تأكّد من الإنترنت"));
    }
    co_return out;
}

// Shared by the auditor and booker lists, which differ in the role and the failure text. The role
// is joined into the filter as it is, so callers should pass a fixed role word. The oldest account
// comes first.
QCoro::Task<QList<BranchAccount>> ManagementCalls::roleAccounts(QString role, QString failure)
{
    if (!m_ready)
        throw RepoError(noServer);
    QList<BranchAccount> out;
    try {
        QUrlQuery q = selectQuery(QStringLiteral("id,username,role,disabled"));
        q.addQueryItem(QStringLiteral("role"), QStringLiteral("eq.") + role);
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("created_at,id"));
        const QJsonArray rows = co_await selectAll(QStringLiteral("accounts"), q);
        for (const QJsonValue &v : rows)
            out.append(plainAccount(v.toObject(), role));
    } catch (...) {
        throw RepoError(failure);
    }
    co_return out;
}

QCoro::Task<QList<BranchAccount>> ManagementCalls::auditorAccounts()
{
    co_return co_await roleAccounts(QStringLiteral("auditor"), QStringLiteral("تعذّر جلب حسابات المدققين — تأكّد من الإنترنت"));
}

QCoro::Task<QList<BranchAccount>> ManagementCalls::bookerAccounts()
{
    co_return co_await roleAccounts(QStringLiteral("booker"), QStringLiteral("تعذّر جلب حساب شعبة الحجز — تأكّد من الإنترنت"));
}

// Three answers: true, false, or none when there is no client, the call failed or the reply was
// not a boolean. It does not throw for these, so a caller has to treat none as "unknown" and not
// as "no director".
QCoro::Task<std::optional<bool>> ManagementCalls::hasDirector()
{
    try {
        if (!m_client)
            co_return std::nullopt;
        const QJsonValue v = co_await m_client->rpc(QStringLiteral("has_director"));
        if (v.isBool())
            co_return v.toBool();
    } catch (const BackendError &e) {
        std::fprintf(stderr, "varnod: has_director: %s\n", e.what());
    } catch (...) {
    }
    co_return std::nullopt;
}
