// Account administration: the actions of the hosted accounts function and
// the account reads of the management screens.
#include "data/cloud/cloud.h"
#include "data/cloud/cloud_management.h"

#include <QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

using namespace models;
using namespace cloud_io;

namespace {

const QString kAccountsFailed = QStringLiteral("تعذّر جلب الحسابات — تأكّد من الإنترنت");

// An account of a branch's own lists: id, user name, role and the flag.
BranchAccount plainAccount(const QJsonObject &row, const QString &role)
{
    BranchAccount a;
    a.id = json::text(row, QStringLiteral("id"));
    a.username = json::text(row, QStringLiteral("username"));
    a.role = role;
    a.disabled = json::isTrue(row, QStringLiteral("disabled"));
    return a;
}

} // namespace

// ---- the function's actions ------------------------------------------------------------

Credentials Cloud::credentials(const QJsonObject &reply)
{
    const QJsonValue user = reply.value(QStringLiteral("username"));
    const QJsonValue code = reply.value(QStringLiteral("code"));
    if (!user.isString() || !code.isString())
        throw RepoError(QStringLiteral("لم يُرجع الخادم اسم المستخدم والرمز"));
    return Credentials{user.toString(), code.toString()};
}

QCoro::Task<Credentials> Cloud::accountsAction(QString action, QJsonObject body)
{
    body.insert(QStringLiteral("action"), action);
    const QJsonObject reply = co_await accountsCall(body);
    co_return credentials(reply);
}

QCoro::Task<Credentials> Cloud::createDepartment(QString governorate)
{
    QJsonObject body;
    body.insert(QStringLiteral("governorate"), governorate);
    co_return co_await accountsAction(QStringLiteral("create_department"), body);
}

QCoro::Task<Credentials> Cloud::createBranch(QString name)
{
    QJsonObject body;
    body.insert(QStringLiteral("name"), name);
    co_return co_await accountsAction(QStringLiteral("create_branch"), body);
}

QCoro::Task<> Cloud::renameBranch(QString accountId, QString name)
{
    QJsonObject body{{QStringLiteral("action"), QStringLiteral("rename_branch")},
                     {QStringLiteral("account_id"), accountId},
                     {QStringLiteral("name"), name}};
    co_await accountsCall(body);
}

QCoro::Task<Credentials> Cloud::makeSysadmin() { co_return co_await accountsAction(QStringLiteral("make_sysadmin")); }

QCoro::Task<Credentials> Cloud::makeDirector() { co_return co_await accountsAction(QStringLiteral("make_director")); }

QCoro::Task<Credentials> Cloud::resetCode(QString accountId)
{
    QJsonObject body;
    body.insert(QStringLiteral("account_id"), accountId);
    co_return co_await accountsAction(QStringLiteral("reset_code"), body);
}

QCoro::Task<> Cloud::setDisabled(QString accountId, bool disabled)
{
    QJsonObject body{{QStringLiteral("action"), QStringLiteral("set_disabled")},
                     {QStringLiteral("account_id"), accountId},
                     {QStringLiteral("disabled"), disabled}};
    co_await accountsCall(body);
    Q_EMIT changed();
}

QCoro::Task<Credentials> Cloud::createReaderAccount(QString readerId)
{
    QJsonObject body;
    body.insert(QStringLiteral("reader_id"), readerId);
    co_return co_await accountsAction(QStringLiteral("create_reader"), body);
}

QCoro::Task<Credentials> Cloud::createAuditorAccount() { co_return co_await accountsAction(QStringLiteral("create_auditor")); }

QCoro::Task<Credentials> Cloud::createBookerAccount() { co_return co_await accountsAction(QStringLiteral("create_booker")); }

QCoro::Task<qint64> Cloud::renewCodes(std::optional<QString> branchId, bool management)
{
    QJsonObject body{{QStringLiteral("action"), QStringLiteral("renew_codes")}, {QStringLiteral("only_missing"), true}};
    if (branchId)
        body.insert(QStringLiteral("branch_id"), *branchId);
    if (management)
        body.insert(QStringLiteral("management"), true);
    const QJsonObject reply = co_await accountsCall(body);
    const QJsonValue n = reply.value(QStringLiteral("renewed"));
    co_return n.isDouble() ? qint64(std::llround(n.toDouble())) : 0;
}

// ---- reads --------------------------------------------------------------------------------

QCoro::Task<QList<BranchAccount>> Cloud::accounts()
{
    if (!m_ready)
        throw RepoError(noServer);
    QList<BranchAccount> out;
    try {
        QUrlQuery q = selectQuery(
            QStringLiteral("id,username,role,disabled,created_at,governorate,branches(name,governorate)"));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("created_at.desc,id"));
        QJsonArray rows = co_await selectAll(QStringLiteral("accounts"), q);
        // Thousands of accounts: read on a worker, not in the event loop.
        QFuture<QList<BranchAccount>> reading = QtConcurrent::run([rows = std::move(rows)] {
            QList<BranchAccount> read;
            read.reserve(rows.size());
            for (const QJsonValue &v : rows)
                read.append(BranchAccount::fromMap(v.toObject()));
            return read;
        });
        out = co_await reading;
    } catch (...) {
        throw RepoError(kAccountsFailed);
    }
    co_return out;
}

QCoro::Task<QList<AccountEntry>> Cloud::everyAccount()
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

QCoro::Task<QSet<QString>> Cloud::keptCodeIds()
{
    if (!m_client)
        throw RepoError(noServer);
    QUrlQuery q = selectQuery(QStringLiteral("account_id"));
    q.addQueryItem(QStringLiteral("order"), QStringLiteral("account_id"));
    const QJsonArray rows = co_await selectAll(QStringLiteral("account_codes"), q);
    QSet<QString> out;
    for (const QJsonValue &v : rows)
        out.insert(plainText(v.toObject().value(QStringLiteral("account_id"))));
    co_return out;
}

QCoro::Task<QMap<QString, QString>> Cloud::keptCodesOf(QStringList ids)
{
    if (!m_client)
        throw RepoError(noServer);
    // Ids go into the filter's text: only the backend's own id form passes.
    static const QRegularExpression plainId(QStringLiteral("^[0-9A-Za-z-]{1,64}$"));
    QStringList wanted;
    for (const QString &id : ids)
        if (plainId.match(id).hasMatch() && !wanted.contains(id))
            wanted << id;
    QMap<QString, QString> out;
    constexpr int kIdsPerRequest = 100;
    for (qsizetype at = 0; at < wanted.size(); at += kIdsPerRequest) {
        QUrlQuery q = selectQuery(QStringLiteral("account_id,code"));
        q.addQueryItem(QStringLiteral("account_id"),
                       QStringLiteral("in.(") + wanted.mid(at, kIdsPerRequest).join(QLatin1Char(',')) + QLatin1Char(')'));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("account_id"));
        const QJsonArray rows = co_await selectAll(QStringLiteral("account_codes"), q);
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            out.insert(plainText(row.value(QStringLiteral("account_id"))), plainText(row.value(QStringLiteral("code"))));
        }
    }
    co_return out;
}

QCoro::Task<QMap<QString, std::pair<QString, QString>>> Cloud::readerNames()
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
        out.insert(plainText(row.value(QStringLiteral("id"))),
                   {plainText(row.value(QStringLiteral("name"))), plainText(row.value(QStringLiteral("seal_no")))});
    }
    co_return out;
}

QCoro::Task<QMap<QString, BranchAccount>> Cloud::readerAccounts()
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

QCoro::Task<QList<BranchAccount>> Cloud::roleAccounts(QString role, QString failure)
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

QCoro::Task<QList<BranchAccount>> Cloud::auditorAccounts()
{
    co_return co_await roleAccounts(QStringLiteral("auditor"), QStringLiteral("تعذّر جلب حسابات المدققين — تأكّد من الإنترنت"));
}

QCoro::Task<QList<BranchAccount>> Cloud::bookerAccounts()
{
    co_return co_await roleAccounts(QStringLiteral("booker"), QStringLiteral("تعذّر جلب حساب شعبة الحجز — تأكّد من الإنترنت"));
}

QCoro::Task<bool> Cloud::hasDirector()
{
    try {
        if (!m_client)
            co_return true;
        const QJsonValue v = co_await m_client->rpc(QStringLiteral("has_director"));
        co_return v.isBool() && v.toBool();
    } catch (...) {
        co_return true;
    }
}
