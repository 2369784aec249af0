// Register uploads end to end against the local stand-in: workbooks written
// by openpyxl, chosen through the file dialog, read and checked here,
// confirmed, uploaded one file at a time, and the branch's book built from
// them at its next synchronisation.
#include "core/format.h"
#include "core/platform/platform.h"
#include "sysadmin_fixture.h"
#include "wait_for.h"
#include "core/format.h"
#include "register_workbooks.h"

#include "ui/frame/loaded_view.h"
#include "ui/sysadmin/accounts_data.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

using namespace admintest;
using namespace models;
using namespace sysadmin_test;
using ui::AccountsDataPage;

class Uploads : public LiveTest
{
protected:
    void SetUp() override
    {
        LiveTest::SetUp();
        startReal();
        ASSERT_TRUE(world().error.isEmpty()) << world().error.toStdString();
        auto f = std::make_unique<ChosenFiles>();
        files = f.get();
        platform::setFileDialogs(std::move(f));
        // The platform remembers the folder files were last chosen from. Clearing it makes the
        // first dialog of each test start in the documents folder, whichever test ran before.
        platform::forgetChoices();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        platform::setFileDialogs(nullptr);
        LiveTest::TearDown();
    }

    // Writes the set of workbooks for the given register numbers, and the returned text is empty
    // on success. Tests use numbers of their own so that they do not meet in the database; 250321
    // serves two tests, one of which sends nothing.
    void write(const char *a, const char *b, const char *v)
    {
        const QString failed = writeWorkbooks(dir.path(), QLatin1String(a), QLatin1String(b), QLatin1String(v));
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Signs in and opens the page, returning once both the branches and the upload history have
    // been read. The wait is an EXPECT because GoogleTest's ASSERT cannot be used in a function
    // that returns a value.
    AccountsDataPage *page(int width = 1360)
    {
        signInAs(world().sysadmin);
        window(width, 860);
        auto *p = new AccountsDataPage(m_window.get());
        // Connected before the first load so no text is missed. Empty texts, which clear the line
        // on the page, are left out, so the list holds just what a user would have read. The page
        // is the context object, which ends the connection with it.
        QObject::connect(p, &AccountsDataPage::progressChanged, p, [this](const QString &t) {
            if (!t.isEmpty())
                progress.append(t);
        });
        hold(p);
        EXPECT_TRUE(mgmt::waitFor([p] { return p->view()->state() == ui::LoadedView::State::Data && p->logState() != "loading"; },
                                  20000));
        return p;
    }
    // Needs the branches loaded, as page() makes sure. A missing id is reported as a failure here,
    // and the default value returned lets the test go on to its end.
    BranchInfo branch(AccountsDataPage *p, const QString &id)
    {
        for (const BranchInfo &b : *p->view()->value<QList<BranchInfo>>())
            if (b.id == id)
                return b;
        ADD_FAILURE() << "no branch " << id.toStdString();
        return {};
    }
    // Waits for the overlay named `name`.
    ui::OverlayDialog *waitOverlay(AccountsDataPage *, const QString &name)
    {
        // The result of the wait is not needed: on a timeout the pointer is still null, which
        // callers check before using it.
        ui::OverlayDialog *found = nullptr;
        mgmt::waitFor([&] { return (found = overlay(m_window.get(), name)) != nullptr; }, 20000);
        return found;
    }
    static QString sayText(ui::OverlayDialog *d)
    {
        // The text is read from the label's plainText property rather than its displayed text. A
        // missing label gives an empty string, so the comparison fails instead of crashing.
        auto *body = d->findChild<QLabel *>(QStringLiteral("SayText"));
        return body ? body->property("plainText").toString() : QString();
    }

    // Not owned; it is good from SetUp until TearDown.
    ChosenFiles *files = nullptr;
    QTemporaryDir dir;
    // Progress texts in the order they came. Tests clear it between reading and sending to check
    // the two apart.
    QStringList progress;
};

// Follows one run from the file dialog to the branch's own book. The middle file is not a
// workbook, which shows that one refusal neither stops the others nor changes their order.
TEST_F(Uploads, ThreeChosenOneBadTwoCallsInOrderAndTheBranchBook)
{
    write("250301", "250302", "959301");
    const World &w = world();
    AccountsDataPage *p = page();
    p->setGovernorate(u"ميسان"_s);
    p->setBranch(branch(p, w.b1));
    files->next = {path("سجل أ.xlsx"), path("ملاحظات.xlsx"), path("سجل ب.xlsx")};
    // The upload is not waited for here: it ends after its dialogs are answered, which this test
    // does further down.
    p->upload();
    ASSERT_TRUE(p->busy());
    EXPECT_FALSE(p->uploadButton()->isVisible()) << "a spinner stands in its place";
    // Choices changed meanwhile do not reach the run under way.
    p->setReport(true);
    p->setOverruns(true);
    // Report mode, overruns and another branch are now set on the page. The title, message and
    // database rows below must still show the first choices: a register, ordinary, for b1.
    p->setBranch(branch(p, w.b2));

    ui::OverlayDialog *ask = waitOverlay(p, QStringLiteral("Dialog"));
    ASSERT_NE(ask, nullptr);
    // This is the page's current text, which is empty during the question; the list compared below
    // is the history gathered by the fixture.
    EXPECT_TRUE(p->progress().isEmpty()) << "nothing is read or sent while the question stands";
    EXPECT_EQ(files->asked, QStringList{u"several ملفات إكسل (*.xlsx)"_s});
    // The names from outside stand isolated in every sentence; the stored
    // file name below is the name itself.
    const auto I = [](const char *t) { return format::isolate(QString::fromUtf8(t)); };
    EXPECT_EQ(progress, (QStringList{u"قراءة 1 من 3 — "_s + I("سجل أ.xlsx"), u"قراءة 2 من 3 — "_s + I("ملاحظات.xlsx"),
                                     u"قراءة 3 من 3 — "_s + I("سجل ب.xlsx")}));
    EXPECT_EQ(titleOf(ask), u"رفع ح.ط — "_s + I("فرع مبيعات العمارة"));
    // The accepted files come first and the refused one last with its reason. Strays are shown by
    // eleven digits, register then serial: 25039900007 is serial 7 of 250399. They are kept as
    // exceptions, while the invalid number is merely counted and left out.
    EXPECT_EQ(labelText(ask, QStringLiteral("ConfirmMessage")),
              I("ميسان") + u" — أصولي (مستثمر)\n\n"_s + I("سجل أ.xlsx") + u": 12 حساب، المنجّم 1، السجل "_s + I("250301")
                  + u"\nخارج التسلسل (يُحفظ كاستثناء): "_s + I("25039900007…") + u"، "_s + I("25039900009…")
                  + u"\nأرقام غير صحيحة تُترك: 1\n\n"_s + I("سجل ب.xlsx") + u": 5 حساب، المنجّم 0، السجل "_s
                  + I("250302") + u"\n\nلن تُرفع:\n"_s + I("ملاحظات.xlsx") + u": ليس ملف إكسل"_s);
    shot(m_window.get(), QStringLiteral("sysadmin_upload_confirm_1360_light"));
    // Drops the reading texts so that the next comparison sees the sending alone.
    progress.clear();
    mgmt::press(ask, "ConfirmButton");

    ui::OverlayDialog *said = waitOverlay(p, QStringLiteral("SayDialog"));
    ASSERT_NE(said, nullptr);
    // Reading counted three files, but sending counts the two that were accepted.
    EXPECT_EQ(progress, (QStringList{u"رفع 1 من 2"_s, u"رفع 2 من 2"_s}));
    EXPECT_EQ(titleOf(said), u"نتيجة الرفع — "_s + I("فرع مبيعات العمارة"));
    EXPECT_EQ(sayText(said), I("سجل أ.xlsx") + u" — 12 حساب في 2 مدى، المنجّم 1 (حُجز جديداً 1)، ورقم خارج التسلسل حُفظ كاستثناء: 2\n\n"_s
                                 + I("سجل ب.xlsx") + u" — 5 حساب في 1 مدى، المنجّم 0 (حُجز جديداً 0)"_s);
    shot(m_window.get(), QStringLiteral("sysadmin_upload_result_1360_light"));
    // Two calls, in the order chosen, under the branch and system the run began with.
    EXPECT_EQ(sql(QStringLiteral("select file_name || '|' || overruns || '|' || branch_id from account_uploads "
                                 "where file_name like 'سجل _.xlsx' order by created_at")),
              u"سجل أ.xlsx|0|%1\nسجل ب.xlsx|0|%1"_s.arg(w.b1));
    // The result is dismissed before waiting, as the run ends after its last dialog is closed.
    mgmt::press(said, "OkButton");
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->busy(); }));
    EXPECT_TRUE(p->uploadButton()->isVisible());

    // The history was read again: names only, never the folder they came from.
    // The entries of a read show on the next turn of the event loop.
    ASSERT_TRUE(mgmt::waitFor(
        [p] { return p->logState() == "list" && !labelText(p, QStringLiteral("UploadTitle")).isEmpty(); }, 10000));
    // One read came with opening the page and another after the upload.
    EXPECT_GE(p->logReads(), 2);
    QStringList shown;
    // Labels that are not shown are skipped. isVisibleTo asks whether the label would show if the
    // page did, so the answer does not depend on the window itself.
    for (QLabel *l : p->findChildren<QLabel *>(QStringLiteral("UploadFile")))
        if (l->isVisibleTo(p))
            shown.append(l->text());
    ASSERT_GE(shown.size(), 2);
    // Newest first, so the file sent second leads. The isolating characters U+2068 and U+2069 are
    // written out here, which checks what format::isolate puts on the screen without calling it.
    EXPECT_EQ(shown.at(0), u"أصولي (مستثمر) • \u2068سجل ب.xlsx\u2069"_s);
    EXPECT_EQ(shown.at(1), u"أصولي (مستثمر) • \u2068سجل أ.xlsx\u2069"_s);
    EXPECT_FALSE(shown.join(QString()).contains(dir.path()));
    EXPECT_EQ(labelText(p, QStringLiteral("UploadTitle")), u"ح.ط — فرع مبيعات العمارة (ميسان)"_s);
    // Title and line belong to the top entry, the second file with its 5 accounts.
    EXPECT_EQ(labelText(p, QStringLiteral("UploadLine")), u"5 حساب، المنجّم 0، حُجز جديداً 0"_s);
    shot(m_window.get(), QStringLiteral("sysadmin_accounts_data_1360_light"));

    // The branch's next synchronisation builds its book from the ranges.
    m_window.reset();
    signInAs(w.br1);
    testing_support::waitFor(cloud.sync());
    settle();
    // A register is looked up as its number with the overruns flag; false is the ordinary system
    // these files were sent under.
    const auto registers = Repo::instance().bookRegisters();
    EXPECT_TRUE(registers.contains(std::pair(QStringLiteral("250301"), false)));
    EXPECT_TRUE(registers.contains(std::pair(QStringLiteral("250302"), false)));
    EXPECT_FALSE(registers.contains(std::pair(QStringLiteral("250399"), false))) << "strays make no register";
    const RegisterBook book = Repo::instance().registerBook(QStringLiteral("250301"), false);
    // The book runs from serial 1 to 21, the outer ends of the ranges sent.
    EXPECT_EQ(std::pair(book.from(), book.to()), std::pair(1, 21));
    EXPECT_TRUE(book.isReserved(5)) << "the starred account";
    EXPECT_FALSE(book.isReserved(4));
}

// When no file is acceptable the run skips the question and goes straight to a result naming each
// refusal.
TEST_F(Uploads, NothingGoodNothingSent)
{
    write("250311", "250312", "959311");
    const World &w = world();
    AccountsDataPage *p = page();
    p->setGovernorate(u"البصرة"_s);
    p->setBranch(branch(p, w.b3));
    // Compared as a difference, since other tests may have left uploads in the table.
    const QString before = sql(QStringLiteral("select count(*) from account_uploads"));
    files->next = {path("مخالفات.xlsx"), path("بلا أوراق.xlsx"), path("بلا أرقام.xlsx"), path("ملاحظات.xlsx"),
                   path("فجوات.xlsx")};
    p->upload();
    ui::OverlayDialog *said = waitOverlay(p, QStringLiteral("SayDialog"));
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(titleOf(said), u"لم يُرفع شيء"_s);
    const auto I = [](const QString &t) { return format::isolate(t); };
    // Reasons follow the order of choosing. The first file holds overrun accounts while the
    // ordinary system is chosen, and one is quoted as an example. The last has one range more than
    // a single upload takes, just past the limit.
    EXPECT_EQ(sayText(said), I(u"مخالفات.xlsx"_s) + u": 3 حساب تجاوز (959) — اخترت «أصولي (مستثمر)» (مثال: "_s +
                                 I(account(QStringLiteral("959311"), 1)) + u")\n"_s + I(u"بلا أوراق.xlsx"_s) +
                                 u": ليس ملف إكسل\n"_s + I(u"بلا أرقام.xlsx"_s) +
                                 u": لا توجد أرقام حسابات في الملف\n"_s + I(u"ملاحظات.xlsx"_s) + u": ليس ملف إكسل\n"_s +
                                 I(u"فجوات.xlsx"_s) + u": "_s + ManagementCalls::tooManyRanges(ManagementCalls::kRangesPerUpload + 1));
    mgmt::press(said, "OkButton");
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->busy(); }));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from account_uploads")), before);
    EXPECT_EQ(p->logReads(), 1) << "nothing confirmed, the history stays";

    // Report 01 asks for one file; cancelling the dialog does nothing at all.
    p->setReport(true);
    // An empty list stands for a cancelled dialog. The earlier question is cleared so the
    // single-file one is compared alone, but startedIn is kept because both starting folders are
    // checked.
    files->next.clear();
    files->asked.clear();
    // Here the upload can be waited for directly: a cancelled dialog leaves nothing to answer.
    testing_support::waitFor(p->upload());
    EXPECT_EQ(files->asked, QStringList{u"one ملفات إكسل (*.xlsx)"_s});
    // The first picker lists the documents folder, never the working one;
    // the next the folder the files were chosen from.
    EXPECT_EQ(files->startedIn, (QStringList{platform::documentsDir(), dir.path()}));
    // Called without a name, this looks for an overlay of whatever kind.
    EXPECT_EQ(overlay(m_window.get()), nullptr);
    EXPECT_FALSE(p->busy());
}

// Covers the two ways a run ends early: no branch chosen, which stops before the file dialog, and
// a cancelled confirmation, which stops before sending. The narrow window gives the small
// screenshots along the way.
TEST_F(Uploads, ReportCancelledAndNoBranch)
{
    write("250321", "250322", "959321");
    const World &w = world();
    AccountsDataPage *p = page(420);
    files->next = {path("سجل ب.xlsx")};
    testing_support::waitFor(p->upload());
    EXPECT_TRUE(files->asked.isEmpty()) << "no branch: no dialog";
    EXPECT_EQ(snack(m_window.get()), u"اختر المحافظة ثم الفرع"_s);
    shot(m_window.get(), QStringLiteral("sysadmin_accounts_data_420_light"));
    applyLook(true);
    shot(m_window.get(), QStringLiteral("sysadmin_accounts_data_420_dark"));
    applyLook(false);

    p->setGovernorate(u"ميسان"_s);
    p->setBranch(branch(p, w.b2));
    p->setReport(true);
    p->upload();
    ui::OverlayDialog *ask = waitOverlay(p, QStringLiteral("Dialog"));
    ASSERT_NE(ask, nullptr);
    // In report mode the title changes and the message gives the account count alone, without the
    // starred count and register a register upload states for the same file.
    EXPECT_EQ(titleOf(ask), u"رفع تقرير 01 — "_s + format::isolate(u"فرع مبيعات المجر"_s));
    EXPECT_EQ(labelText(ask, QStringLiteral("ConfirmMessage")),
              format::isolate(u"ميسان"_s) + u" — أصولي (مستثمر)\n\n"_s + format::isolate(u"سجل ب.xlsx"_s) + u": 5 حساب"_s);
    shot(m_window.get(), QStringLiteral("sysadmin_upload_confirm_420_light"));
    const QString before = sql(QStringLiteral("select count(*) from account_uploads"));
    mgmt::press(ask, "CancelButton");
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->busy(); }));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from account_uploads")), before);
    // The history was read once, on opening; a cancelled run gives no reason to read it again.
    EXPECT_EQ(p->logReads(), 1);
}

// A ZIP bomb and a file whose sheet fails its checksum, chosen with a good
// register: each is refused with what is wrong with it, the good one still
// goes to the confirmation, and nothing is sent when it is cancelled.
TEST_F(Uploads, HostileFilesAreRefusedWithTheirReasonsAndTheOthersGoOn)
{
    write("250351", "250352", "959351");
    using namespace register_workbooks;
    // The sheet holds a proper account number, and flipping one bit of the stored checksum is the
    // one thing wrong with the part. The refusal must therefore come from the CRC check, not from
    // the contents.
    Raw damaged = deflated("xl/worksheets/sheet1.xml",
                           worksheet("<row r=\"1\"><c r=\"A1\"><v>" + account("250352", 1) + "</v></c></row>"));
    damaged.crc ^= 1;
    // The first archive holds a sheet that unpacks beyond the 384 megabytes named in the message
    // below.
    const QList<std::pair<const char *, QByteArray>> hostile{
        {"قنبلة.xlsx", rawZip({blankSheet("xl/worksheets/sheet1.xml", 1500)})},
        {"تالف.xlsx", rawZip({damaged})},
    };
    for (const auto &[name, bytes] : hostile) {
        // The file object lives for one pass of the loop, so the bytes are flushed and the file
        // closed before the page reads it.
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const World &w = world();
    AccountsDataPage *p = page();
    p->setGovernorate(u"ميسان"_s);
    p->setBranch(branch(p, w.b2));
    // The good file stands between the two bad ones, so a refusal before it and one after it are
    // both covered.
    files->next = {path("قنبلة.xlsx"), path("سجل ب.xlsx"), path("تالف.xlsx")};
    p->upload();
    ui::OverlayDialog *ask = waitOverlay(p, QStringLiteral("Dialog"));
    ASSERT_NE(ask, nullptr);
    const auto I = [](const char *t) { return format::isolate(QString::fromUtf8(t)); };
    // The part name comes from inside the archive, so it is isolated like the file names.
    const QString part = format::isolate(u"xl/worksheets/sheet1.xml"_s);
    EXPECT_EQ(labelText(ask, QStringLiteral("ConfirmMessage")),
              I("ميسان") + u" — أصولي (مستثمر)\n\n"_s + I("سجل ب.xlsx") + u": 5 حساب، المنجّم 0، السجل "_s + I("250352")
                  + u"\n\nلن تُرفع:\n"_s + I("قنبلة.xlsx") + u": تعذّرت قراءته (الجزء "_s + part
                  + u" أكبر بعد فك ضغطه مما تحتاجه ورقة إكسل حقيقية (أكثر من 384 ميغابايت))\n"_s + I("تالف.xlsx")
                  + u": تعذّرت قراءته (الجزء "_s + part + u" تالف: مجموع التحقق (CRC) لا يطابق محتواه)"_s);
    const QString before = sql(QStringLiteral("select count(*) from account_uploads"));
    mgmt::press(ask, "CancelButton");
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->busy(); }));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from account_uploads")), before);
}

// A report 01 bigger than one call goes up in parts, the page saying how far
// it is; its result counts every part.
TEST_F(Uploads, AReportInPartsShowsHowFarItIs)
{
    write("250341", "250342", "959341");
    const World &w = world();
    AccountsDataPage *p = page();
    p->setGovernorate(u"ميسان"_s);
    p->setBranch(branch(p, w.b2));
    p->setReport(true);
    // Five accounts at two per call go up as 2, 2 and 1, which gives the running totals 2, 4 and 5
    // checked below.
    cloud.management().setAccountsPerCall(2);
    files->next = {path("سجل ب.xlsx")};
    p->upload();
    ui::OverlayDialog *ask = waitOverlay(p, QStringLiteral("Dialog"));
    ASSERT_NE(ask, nullptr);
    progress.clear();
    mgmt::press(ask, "ConfirmButton");
    ui::OverlayDialog *said = waitOverlay(p, QStringLiteral("SayDialog"));
    ASSERT_NE(said, nullptr);
    // The first text comes before a part has been sent; the three after it report the parts.
    EXPECT_EQ(progress, (QStringList{u"رفع 1 من 1"_s, u"رفع 1 من 1 — 2 من 5 حساب في التقرير"_s,
                                     u"رفع 1 من 1 — 4 من 5 حساب في التقرير"_s, u"رفع 1 من 1 — 5 من 5 حساب في التقرير"_s}));
    QStringList outside;
    // The five accounts lie outside the branch's registers, so the result lists them one by one: 0
    // newly reserved, 0 reserved before and 5 outside add up to the 5 in the report.
    for (int s = 1; s <= 5; ++s)
        outside.append(format::isolate(account(QStringLiteral("250342"), s)));
    EXPECT_EQ(sayText(said), format::isolate(u"سجل ب.xlsx"_s) + u" — في التقرير 5 حساب، حُجز منها جديداً 0 (0 محجوز "
                                                                  u"مسبقاً)، و 5 خارج سجلات الفرع: "_s
                                 + outside.join(u"، "_s));
    mgmt::press(said, "OkButton");
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->busy(); }));
    // Three calls must leave one history entry. The query counts the reports of b2 as a whole, so
    // another test sending a report for that branch to the same database would change the expected
    // number.
    EXPECT_EQ(sql(QStringLiteral("select count(*) from account_uploads where branch_id = '%1' and kind = 'report'")
                      .arg(w.b2)),
              u"1"_s)
        << "one entry for the whole report";
}

// The event loop keeps running while a big workbook is read and parsed.
TEST_F(Uploads, TheScreenKeepsDrawingWhileABigWorkbookParses)
{
    write("250331", "250332", "959331");
    const World &w = world();
    AccountsDataPage *p = page();
    p->setGovernorate(u"ميسان"_s);
    p->setBranch(branch(p, w.b1));
    files->next = {path("كبير.xlsx")};
    int ticksWhileReading = 0;
    QTimer timer;
    timer.setInterval(2);
    // A timer fires just when the event loop turns, so a parse that blocked the loop would give no
    // ticks. Ticks are counted while the page shows its reading text, which leaves out those
    // before and after.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (p->progress().startsWith(u"قراءة"_s))
            ++ticksWhileReading;
    });
    timer.start();
    p->upload();
    ui::OverlayDialog *ask = waitOverlay(p, QStringLiteral("Dialog"));
    timer.stop();
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(labelText(ask, QStringLiteral("ConfirmMessage")).contains(format::isolate(u"كبير.xlsx"_s) + u": 40000 حساب"_s));
    // The bound is low on purpose of the check: it tells a running loop from a blocked one without
    // depending on the machine's speed.
    EXPECT_GE(ticksWhileReading, 3);
    mgmt::press(ask, "CancelButton");
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->busy(); }));
}

// Uploads of the chosen branch left half-way are shown with what they hold;
// the next upload of the same file takes one over (the confirmation says
// so) and "تحرير" releases the other after asking, withdrawing what it held.
TEST_F(Uploads, AnUploadLeftHalfWayIsShownTakenOverOrReleased)
{
    write("250321", "250322", "959321");
    const World &w = world();
    AccountsDataPage *p = page(900);
    // Leaves an upload unfinished by calling the server directly: one part goes up, holding a
    // single starred account, and nothing more follows. The call is waited for, so both uploads
    // exist before the branch is chosen.
    const auto cut = [&](const char *upload, const QString &held, const char *file) {
        const QJsonObject args{{"p_upload", QString::fromLatin1(upload)}, {"p_branch", w.b1}, {"p_overruns", 0},
                               {"p_starred", QJsonArray{held}}, {"p_file", QString::fromUtf8(file)}};
        testing_support::waitFor(cloud.management().rpcMap(QStringLiteral("upload_register_part"), args));
    };
    cut("5a1e0000-0000-4000-8000-0000000000a1", account(QStringLiteral("250321"), 3), "سجل أ.xlsx");
    // Serial 40 under another file name gives the upload that will not be taken over; the last
    // checks look for this same serial.
    cut("5a1e0000-0000-4000-8000-0000000000a2", account(QStringLiteral("250321"), 40), "قديم.xlsx");
    p->setGovernorate(u"ميسان"_s);
    p->setBranch(branch(p, w.b1));
    ASSERT_TRUE(mgmt::waitFor([p] { return p->halfway().size() == 2; }, 20000));
    settle();
    QStringList lines;
    for (QLabel *l : p->findChildren<QLabel *>(QStringLiteral("HalfwayTitle")))
        lines.append(l->text());
    // Sorted because the check is about which uploads are listed, not their order.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{u"ح.ط — أصولي (مستثمر) • "_s + format::isolate(u"سجل أ.xlsx"_s),
                                  u"ح.ط — أصولي (مستثمر) • "_s + format::isolate(u"قديم.xlsx"_s)}));
    EXPECT_TRUE(AccountsDataPage::holdsLine(p->halfway().first()).endsWith(u" — يحجز 1 حساب"_s));
    // Two widths in two looks give four pictures of the list; the window and the look are then put
    // back for the rest of the test.
    for (int width : {1360, 420})
        for (bool dark : {false, true}) {
            m_window->resize(width, 860);
            applyLook(dark);
            settle();
            shot(m_window.get(), QStringLiteral("sysadmin_halfway_%1_%2").arg(width).arg(dark ? "dark" : "light"));
        }
    m_window->resize(900, 860);
    applyLook(false);

    // The same file again takes its upload over and ends it.
    files->next = {path("سجل أ.xlsx")};
    p->upload();
    ui::OverlayDialog *ask = waitOverlay(p, QStringLiteral("Dialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(labelText(ask, QStringLiteral("ConfirmMessage")).contains(u"\nيُكمل رفعاً سابقاً له توقّف قبل آخره: بدأ "_s));
    mgmt::press(ask, "ConfirmButton");
    ui::OverlayDialog *said = waitOverlay(p, QStringLiteral("SayDialog"));
    ASSERT_NE(said, nullptr);
    // Two starred accounts: serial 3, held by the unfinished part, and the workbook's own. Both
    // count as new because the run carries on the earlier upload.
    EXPECT_TRUE(sayText(said).contains(u"، المنجّم 2 (حُجز جديداً 2)"_s)) << sayText(said).toStdString();
    mgmt::press(said, "OkButton");
    // The run must be over and the list read again, going from two unfinished uploads to one.
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->busy() && p->halfway().size() == 1; }, 20000));
    EXPECT_EQ(p->halfway().first().fileName, u"قديم.xlsx"_s);

    // The other is released after asking.
    settle();
    QPushButton *release = nullptr;
    // Buttons of entries no longer shown may still exist under the page, so a visible one is
    // looked for; with one upload left it belongs to that entry.
    for (QPushButton *b : p->findChildren<QPushButton *>(QStringLiteral("ReleaseButton")))
        if (b->isVisibleTo(p))
            release = b;
    ASSERT_NE(release, nullptr);
    EXPECT_TRUE(release->isEnabled()) << "enabled again once the run ended";
    release->click();
    ask = waitOverlay(p, QStringLiteral("Dialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(titleOf(ask), u"تحرير رفع لم يكتمل — "_s + format::isolate(u"قديم.xlsx"_s));
    mgmt::press(ask, "ConfirmButton");
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->busy() && p->halfway().isEmpty(); }, 20000));
    // The one account released is serial 40.
    EXPECT_EQ(snack(m_window.get()), u"حُرّر 1 حساب"_s);
    // Rows marked deleted are not counted, so the check holds whether the release removes the
    // reservation or marks it.
    EXPECT_EQ(sql(QStringLiteral("select count(*) from reserved_accounts where account_no = '%1' and not deleted")
                      .arg(account(QStringLiteral("250321"), 40))),
              "0");
    // With nothing left half-way the whole section is hidden, not shown empty.
    EXPECT_FALSE(p->findChild<QWidget *>(QStringLiteral("HalfwayUploads"))->isVisible());
}
