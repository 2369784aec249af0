// The notice composer: its start, the texts a change of kind carries, and
// what it sends.
#include "management_fixture.h"

#include "ui/management/admin_notices.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

using namespace models;
using namespace ui;
using namespace admintest;

namespace {

// Opens the notice composer in a test window and works it through its own widgets. Form gathers
// the dialog's controls by object name, so a test fills fields and clicks kinds as a user would;
// its pointers are good only while the dialog stands. One test follows title and body through
// changes of kind and up to their length limits. The other goes from a refused save to a sent one
// and reads the JSON handed to the fake server.
struct Form
{
    QWidget *dialog = nullptr;
    QComboBox *to = nullptr;
    QLineEdit *title = nullptr;
    QPlainTextEdit *body = nullptr;
    void kind(const char *name) { dialog->findChild<QPushButton *>(QStringLiteral("kind_") + QLatin1String(name))->click(); }
};

// A timeout is recorded but does not stop the test: the Form then comes back with null pointers,
// so callers assert on them before use.
Form find(QWidget *window)
{
    Form f;
    EXPECT_TRUE(mgmt::waitFor([&] { return (f.dialog = mgmt::openDialog(window)) != nullptr; }));
    if (!f.dialog)
        return f;
    f.to = f.dialog->findChild<QComboBox *>(QStringLiteral("recipient"));
    f.title = f.dialog->findChild<QLineEdit *>(QStringLiteral("title"));
    f.body = f.dialog->findChild<QPlainTextEdit *>(QStringLiteral("body"));
    return f;
}

} // namespace

class Compose : public LiveTest
{
};

TEST_F(Compose, APreparedWarningAndChangesOfKind)
{
    window(1000, 800);
    auto *host = new QWidget(m_window.get());
    hold(host);
    // Both branches show the same governorate, so only the id tells them apart: "b" lands on row
    // 2, after the all-branches row and "a".
    const QList<BranchInfo> branches{mgmt::branch("a", QStringLiteral("ميسان")), mgmt::branch("b", QStringLiteral("ميسان"))};
    admin_notices::composeNotice(host, branches, QStringLiteral("المبالغ المتأخرة: ٣ أيام"), QStringLiteral("b"),
                                 NoticeKind::warning);
    Form f = find(m_window.get());
    ASSERT_TRUE(f.dialog && f.to && f.title && f.body);
    EXPECT_EQ(f.to->count(), 3);
    EXPECT_EQ(f.to->itemText(0), QStringLiteral("جميع الأفرع"));
    EXPECT_EQ(f.to->currentIndex(), 2);
    EXPECT_EQ(f.title->text(), QStringLiteral("تحذير — يرجى الترحيل"));
    // The prepared text, its digits shown (and sent) Latin as every field's.
    EXPECT_EQ(f.body->toPlainText(), QStringLiteral("المبالغ المتأخرة: 3 أيام"));
    // The title is still the untouched template, so the new kind replaces it; the body was handed
    // in by the caller and stays.
    f.kind("summons");
    EXPECT_EQ(f.title->text(), QStringLiteral("استدعاء أمين الصندوق"));
    EXPECT_EQ(f.body->toPlainText(), QStringLiteral("المبالغ المتأخرة: 3 أيام"));
    f.kind("general");
    EXPECT_EQ(f.title->text(), QString());
    EXPECT_EQ(f.body->toPlainText(), QStringLiteral("المبالغ المتأخرة: 3 أيام"));
    // An empty field takes the next template; typed text stays.
    f.kind("report");
    EXPECT_EQ(f.title->text(), QStringLiteral("طلب تقرير ورقي مختوم"));
    f.title->setText(QStringLiteral("عنوان كتبته"));
    f.kind("late");
    EXPECT_EQ(f.title->text(), QStringLiteral("عنوان كتبته"));
    shot(m_window.get(), QStringLiteral("compose"));
    // No more than the backend stores: 200 characters of title, 8000 of body.
    f.title->setText(QString(250, QChar(u'ت')));
    EXPECT_EQ(f.title->text().size(), 200);
    const QString lines = QStringLiteral("سطر تبليغ\n").repeated(799); // 7990 characters
    f.body->setPlainText(lines);
    // setPlainText leaves the cursor at the start. Of the 13 characters inserted at the end 10
    // fit, 7990 + 10 = 8000, and "abc" is dropped.
    f.body->moveCursor(QTextCursor::End);
    f.body->insertPlainText(QStringLiteral("0123456789abc"));
    const QString body = f.body->toPlainText();
    EXPECT_EQ(body.size(), 8000);
    // Compared inside EXPECT_TRUE so that a failure prints the last 20 characters and not two
    // texts of 8000.
    EXPECT_TRUE(body == lines + QStringLiteral("0123456789")) << body.right(20).toStdString();
    mgmt::press(f.dialog, "CancelButton");
}

TEST_F(Compose, SendsTrimmedToTheBookOfTheMode)
{
    startFake();
    QList<QJsonObject> sent;
    // Notices are posted as an array, of which the first object is kept; every request, whatever
    // its path, is answered 201 with an empty array.
    fake->handler = [&](const fake::Request &s) {
        if (s.method == "POST" && s.path.endsWith(QLatin1String("/notices")))
            sent << QJsonDocument::fromJson(s.body).array().first().toObject();
        return fake::Response{201, "[]"};
    };
    // Set before the composer opens: this mode is what the "overruns" flag checked at the end
    // comes from.
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("admin")},
                                   {QStringLiteral("admin_mode"), QStringLiteral("overruns")}});
    window(1000, 800);
    auto *host = new QWidget(m_window.get());
    hold(host);
    std::optional<bool> result;
    // The pointers are passed as parameters, not captured: the lambda is a temporary, and its
    // captures would be gone when the coroutine resumes, while parameters live in the coroutine's
    // frame.
    [](QWidget *h, std::optional<bool> *out) -> QCoro::Task<> {
        auto t = admin_notices::composeNotice(h, {mgmt::branch("a", QStringLiteral("ميسان"))});
        *out = co_await std::move(t);
    }(host, &result);
    Form f = find(m_window.get());
    ASSERT_TRUE(f.dialog);
    f.title->setText(QStringLiteral("   "));
    mgmt::press(f.dialog, "SaveButton");
    auto *error = f.dialog->findChild<QLabel *>(QStringLiteral("FormError"));
    ASSERT_TRUE(mgmt::waitFor([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("اكتب عنوان التبليغ"));
    EXPECT_TRUE(sent.isEmpty());
    f.title->setText(QStringLiteral("  اجتماع  "));
    f.body->setPlainText(QStringLiteral("   "));
    // Row 0 addresses all branches, so row 1 is branch "a".
    f.to->setCurrentIndex(1);
    mgmt::press(f.dialog, "SaveButton");
    // The result is filled only when the awaited composer finishes, so having a value also means
    // that the task has ended.
    ASSERT_TRUE(mgmt::waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value(QStringLiteral("title")).toString(), QStringLiteral("اجتماع"));
    EXPECT_EQ(sent[0].value(QStringLiteral("body")).toString(), QString());
    EXPECT_EQ(sent[0].value(QStringLiteral("branch_id")).toString(), QStringLiteral("a"));
    EXPECT_TRUE(sent[0].value(QStringLiteral("overruns")).toBool());
}
