// What the screens show when the server or SQLite says no is the system's
// Arabic, never their English: the limits form, a sign-out held by refused
// rows, a throttled sign-in, a damaged store file and a full disk.
#include "cloud_fixture.h"
#include "testsupport.h"
#include "wait_for.h"

#include "app/main.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "data/store/store_failure.h"
#include "ui/frame/dialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>

#include <memory>

using namespace cloudtest;

namespace {

bool hasLatin(const QString &s)
{
    for (const QChar c : s)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return true;
    return false;
}

// What a screen shows for the failure of `task`: the form's or the snack
// bar's text (ui::failureText).
std::optional<QString> shownFor(QCoro::Task<> task)
{
    try {
        testing_support::waitFor(std::move(task));
    } catch (...) {
        return ui::failureText(std::current_exception());
    }
    return std::nullopt;
}

class ArabicOnly : public CloudTest
{
};

TEST_F(ArabicOnly, TheServersRefusalsReachTheScreensInArabic)
{
    start();
    const QString limitsFailed = QStringLiteral("تعذّر حفظ الإعداد — تأكّد من الإنترنت");
    struct Walk
    {
        const char *what;
        QByteArray path;
        int status;
        QByteArray body;
    };
    const QList<Walk> limits = {
        {"a function the server lacks", "/rest/v1/rpc/set_app_settings", 404,
         R"({"code":"PGRST202","message":"Could not find the function public.set_app_settings(good, late, minimum, warn) in the schema cache"})"},
        {"a value it cannot read", "/rest/v1/rpc/set_app_settings", 400,
         R"({"code":"22P02","message":"invalid input syntax for type integer: \"x\""})"},
        {"no right", "/rest/v1/rpc/set_app_settings", 403,
         R"({"code":"42501","message":"permission denied for function set_app_settings"})"},
    };
    signInAs(QStringLiteral("AD000001"), QStringLiteral("11111111"));
    for (const Walk &w : limits) {
        SCOPED_TRACE(w.what);
        backend->intercept = [&w](const fake::Request &r) -> std::optional<fake::Response> {
            if (r.path.toUtf8() == w.path)
                return fake::Response::json(w.status, w.body);
            return std::nullopt;
        };
        const std::optional<QString> shown = shownFor(cloud.management().setLimits(models::AdminLimits{}));
        ASSERT_TRUE(shown);
        EXPECT_EQ(*shown, limitsFailed);
    }
    // The backend's own refusal passes as it is said.
    backend->intercept = [](const fake::Request &r) -> std::optional<fake::Response> {
        if (r.path == QLatin1String("/rest/v1/rpc/set_app_settings"))
            return fake::Response::json(400, R"({"code":"22023","message":"قيم الإعداد غير صحيحة"})");
        return std::nullopt;
    };
    EXPECT_EQ(shownFor(cloud.management().setLimits(models::AdminLimits{})), QStringLiteral("قيم الإعداد غير صحيحة"));
    backend->intercept = nullptr;
    EXPECT_FALSE(shownFor(cloud.signOut()));

    // A sign-out held by rows the server refused in its English.
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    backend->refuse = [](const QString &table, const QJsonObject &) -> std::optional<std::pair<int, QString>> {
        if (table == QLatin1String("readers"))
            return std::pair{400, QStringLiteral("23514")};
        return std::nullopt;
    };
    Repo::instance().saveReader({}, QStringLiteral("قارئ"), QStringLiteral("7"), models::PersonRole::reader, true);
    const std::optional<QString> held = shownFor(cloud.signOut());
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->startsWith(QStringLiteral("توجد بيانات لم يقبلها الخادم بعد"))) << held->toStdString();
    EXPECT_FALSE(hasLatin(*held)) << held->toStdString();
    EXPECT_FALSE(hasLatin(cloud.lastError())) << cloud.lastError().toStdString();
    EXPECT_TRUE(Cloud::isBranch());
    backend->refuse = nullptr;
    EXPECT_FALSE(shownFor(cloud.signOut()));

    // A throttled sign-in, in the hosted service's words and in the stand-in's.
    for (
        const QByteArray &said :
        {QByteArray(R"({"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})"),
         QByteArray(
             R"({"error_code":"over_request_rate_limit","msg":"Too many failed sign-ins. Try again in 30 seconds"})")}) {
        SCOPED_TRACE(said.constData());
        backend->intercept = [&said](const fake::Request &r) -> std::optional<fake::Response> {
            if (r.path == QLatin1String("/auth/v1/token"))
                return fake::Response::json(429, said);
            return std::nullopt;
        };
        const std::optional<QString> refused =
            shownFor(cloud.signIn(QStringLiteral("BR000001"), QStringLiteral("22222222")));
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->startsWith(QStringLiteral("تعذّر الدخول: "))) << refused->toStdString();
        EXPECT_FALSE(hasLatin(*refused)) << refused->toStdString();
    }
    backend->intercept = nullptr;
}

// A save that meets a full disk says so, and what to do; the saves before it
// stay.
TEST_F(ArabicOnly, AFullDiskIsNamedWithWhatToDo)
{
    auto &repo = Repo::instance();
    repo.saveReader({}, QStringLiteral("قبل"), QStringLiteral("1"), models::PersonRole::reader, true);
    const qint64 pages = repo.sum(QStringLiteral("PRAGMA page_count"));
    // The file may grow no more, as on a full disk (the pragma answers the new limit).
    repo.sum(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    const QString big(200000, QLatin1Char('x'));
    const std::optional<QString> shown = shownFor([](QString name) -> QCoro::Task<> {
        Repo::instance().saveReader({}, name, QStringLiteral("2"), models::PersonRole::reader, true);
        co_return;
    }(big));
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, store_failure::diskFull);
    EXPECT_FALSE(hasLatin(*shown));
    repo.sum(QStringLiteral("PRAGMA max_page_count = 1073741823"));
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM readers WHERE name = 'قبل'")), 1);
}

class DamagedStore : public testing_support::TempSupport
{
};

// A store file that is no database, or one whose pages are damaged, is
// named as damaged in the start's window, and left as it was.
TEST_F(DamagedStore, IsNamedAsDamagedAndLeftAsItWas)
{
    const QString file = QDir(platform::supportDir()).filePath(QStringLiteral("varnod.db"));
    // A good store to damage, made and closed first.
    openRepo(file);
    for (int i = 0; i < 200; ++i)
        Repo::instance().saveReader({}, QStringLiteral("قارئ %1").arg(i), QString::number(i),
                                    models::PersonRole::reader, true);
    Repo::instance().resetForTests();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    ASSERT_GT(good.size(), 8192);

    QByteArray pages = good;
    for (int i = 100; i < 4096; ++i)
        pages[i] = char(0xA5); // the schema's page overwritten past the header
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    const QList<Case> cases = {
        {"not a database", QByteArray(32768, 'z')},
        {"damaged pages", pages},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Cloud::instance().resetForTests();
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        QFile w(file);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(c.bytes);
        w.close();
        const std::unique_ptr<QWidget> failure(prepareApplication());
        auto *label = qobject_cast<QLabel *>(failure.get());
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), QStringLiteral("تعذّر فتح قاعدة البيانات:\n") + store_failure::damaged);
        EXPECT_FALSE(hasLatin(label->text())) << label->text().toStdString();
        EXPECT_FALSE(Repo::instance().isOpen());
        QFile r(file);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        EXPECT_EQ(r.readAll(), c.bytes) << "the damaged file is left as it was";
    }
}

} // namespace
