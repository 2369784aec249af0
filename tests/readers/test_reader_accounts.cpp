// A reader added on the readers page asks the server for his account, or says
// at once why it was not made.
#include "cloud_fixture.h"
#include "wait_for.h"
#include "screen_support.h"

#include "core/theme.h"
#include "data/records/models.h"
#include "ui/frame/dialogs.h"
#include "ui/readers/readers_page.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace cloudtest;
using testing_support::waitUntil;

// A reader added while the server cannot be reached: the synchronisation
// before his account finds no server, and the page says at once that the
// reader is kept without an account, with the reason, instead of sending the
// account call to wait out its own time-out.
TEST_F(CloudTest, AReaderAddedWithoutTheServerIsToldHisAccountWasNotMade)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    settle();
    backend->http.requests.clear();
    backend->intercept = [](const fake::Request &) -> std::optional<fake::Response> {
        return fake::Response::json(503, R"({"message":"down"})");
    };
    theme::loadFonts();
    const auto window = testing_support::showWindow(1000, 760, {.column = true});
    auto *page = new ui::ReadersPage;
    window->layout()->addWidget(page);
    page->show();
    QApplication::processEvents();
    ui::readers_page::editReader(page, std::nullopt, models::PersonRole::reader);
    QWidget *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = ui::OverlayDialog::topMost(window.get())) != nullptr; }));
    form->findChild<QLineEdit *>(QStringLiteral("NameField"))->setText(QStringLiteral("حسن"));
    form->findChild<QLineEdit *>(QStringLiteral("NumberField"))->setText(QStringLiteral("20"));
    form->findChild<QPushButton *>(QStringLiteral("SaveButton"))->click();
    const auto snack = [&window](bool *error = nullptr) { return testing_support::firstSnack(window.get(), error); };
    ASSERT_TRUE(waitUntil([&] { return snack().startsWith(QStringLiteral("حُفظ القارئ")); }, 20000)) << snack().toStdString();
    bool error = false;
    EXPECT_EQ(snack(&error), QStringLiteral("حُفظ القارئ، ولم يُنشأ حسابه: لا يوجد اتصال بالخادم — أنشئه لاحقاً من قائمته"));
    EXPECT_TRUE(error);
    EXPECT_TRUE(backend->http.to(QStringLiteral("/functions/v1/accounts")).isEmpty())
        << "no account call after the synchronisation found no server";
    EXPECT_EQ(Repo::instance().readers().size(), 1);
}

// A reader added while the server answers but refuses something of the
// run: the server is there, so the account call is made all the same.
TEST_F(CloudTest, AReaderAddedBesideARefusalStillAsksForHisAccount)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    settle();
    backend->http.requests.clear();
    backend->intercept = [](const fake::Request &r) -> std::optional<fake::Response> {
        if (r.method == "GET" && r.path == QLatin1String("/rest/v1/transfers"))
            return fake::Response::json(400, R"({"code":"22023","message":"طلب مرفوض"})");
        return std::nullopt;
    };
    theme::loadFonts();
    const std::unique_ptr<QWidget> window = testing_support::showWindow(1000, 760, {.column = true});
    auto *page = new ui::ReadersPage;
    window->layout()->addWidget(page);
    QApplication::processEvents();
    ui::readers_page::editReader(page, std::nullopt, models::PersonRole::reader);
    QWidget *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = ui::OverlayDialog::topMost(window.get())) != nullptr; }));
    form->findChild<QLineEdit *>(QStringLiteral("NameField"))->setText(QStringLiteral("حسن"));
    form->findChild<QLineEdit *>(QStringLiteral("NumberField"))->setText(QStringLiteral("21"));
    form->findChild<QPushButton *>(QStringLiteral("SaveButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !backend->http.to(QStringLiteral("/functions/v1/accounts")).isEmpty(); }, 20000))
        << "the account call was not made: " << testing_support::lastSnackText(window.get()).toStdString();
    EXPECT_FALSE(cloud.foundNoServer());
    EXPECT_FALSE(testing_support::lastSnackText(window.get()).contains(QStringLiteral("لا يوجد اتصال بالخادم"))) << testing_support::lastSnackText(window.get()).toStdString();
}
