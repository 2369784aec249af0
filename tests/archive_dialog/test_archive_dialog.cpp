/*
 * The tests drive the archive dialog over a real window while a fake archive and a fake save
 * dialog stand behind it. A test fills the fakes and opens the dialog. A save then builds the
 * bytes, asks the fake for a path and writes into a temporary folder, from which the test reads
 * the file back. The save dialogs, the documents folder and the remembered choices belong to the
 * whole process, so SetUp installs them afresh and TearDown takes the first two away again. A
 * fake's fields have to be set before the step that reads them: the years before opening, the
 * answers before saving.
 */
#include "screen_support.h"
#include "testsupport.h"

#include "core/platform/file_dialogs.h"
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "app/main.h"
#include "printing/archive.h"
#include "ui/frame/dialogs.h"
#include "ui/reports/archive_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <QCoroSignal>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

using testing_support::waitUntil;

namespace {

// A save dialog that answers from a queue (empty: a cancel).
class FakeSaveDialogs : public platform::FileDialogs
{
public:
    QCoro::Task<QString> pickFolder(QString, QString) override { co_return QString(); }
    // Notes what it was asked before it answers, so a cancelled save can still be checked for the
    // path it offered. Each call uses up one answer, and a second question within one save would
    // therefore read as a cancel.
    QCoro::Task<QString> saveFile(QString title, QString suggestedPath, QString filter) override
    {
        titles << title;
        suggestions << suggestedPath;
        filters << filter;
        co_return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers, titles, suggestions, filters;
};

// Years come when the gate opens; builds give fixed bytes or fail.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// Leaves fileName as DataArchive defines it, so suggestions compared with it follow the real
// naming rule.
class FakeArchive : public DataArchive
{
public:
    QCoro::Task<archive::Built> build(std::optional<int> year) override
    {
        // The year is noted before the failure is thrown, so builtYears counts failed builds too.
        builtYears << year;
        if (failure)
            throw RepoError(*failure);
        // The 3 is the record count that comes back in the dialog's saved message.
        co_return archive::Built{bytes, 3};
    }
    QCoro::Task<QList<int>> years() override
    {
        // The list waits here until the signal comes. An emit before this point is missed, so a
        // test has to open the dialog first and emit afterwards. The list itself is read after the
        // wait.
        if (gate)
            co_await qCoro(gate, &Gate::opened);
        if (yearsFail)
            throw RepoError(u"تعذّر"_s);
        co_return yearList;
    }
    QString owner() const override { return u"الكحلاء"_s; }

    QByteArray bytes = "PK-archive-bytes";
    std::optional<QString> failure;
    QList<int> yearList;
    bool yearsFail = false;
    Gate *gate = nullptr;
    QList<std::optional<int>> builtYears;
};

class ArchiveDialogTest : public testing_support::TempSupport
{
protected:
    static void SetUpTestSuite() { theme::loadFonts(); }
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
        auto d = std::make_unique<FakeSaveDialogs>();
        // The platform layer takes the object over in the next line. This plain pointer is for
        // filling and reading the fake, and is good only until TearDown replaces it.
        dialogs = d.get();
        platform::setFileDialogs(std::move(d));
        VarnodApp::applyTheme(theme::buildTheme(theme::Brightness::Light, QString(), false));
        window = std::make_unique<QWidget>();
        window->resize(1360, 860);
        window->show();
        archive = std::make_shared<FakeArchive>();
        platform::setDocumentsDir(docs.path());
        // One test expects the second suggestion in the folder of the last save. A folder
        // remembered from an earlier test would likewise move the first suggestion away from docs.
        platform::forgetChoices();
    }
    void TearDown() override
    {
        // The window goes first and its pending events run while the fake dialogs are still
        // installed, so nothing left of the dialog meets the cleared platform state.
        window.reset();
        QApplication::processEvents();
        platform::setFileDialogs(nullptr);
        platform::setDocumentsDir({});
        TempSupport::TearDown();
    }
    // Opens the dialog; returns its content once shown.
    ArchiveDialog *open(std::optional<QString> what = std::nullopt)
    {
        // The coroutine runs at once up to its first wait, and the member keeps its task so that a
        // test can see it finish when the dialog closes.
        task.emplace(archive_dialog::showArchiveDialog(window.get(), archive, what));
        ArchiveDialog *d = nullptr;
        // Each poll assigns d again, so it is still null if the wait times out. Callers assert on
        // the result before using it.
        waitUntil([&] { return (d = window->findChild<ArchiveDialog *>()) != nullptr; });
        return d;
    }
    // Writes the chips in child order and marks the checked one with a star, so one list
    // comparison covers order, text and choice.
    QStringList chips(ArchiveDialog *d)
    {
        QStringList out;
        for (auto *b : d->findChild<QWidget *>("YearChips")->findChildren<QPushButton *>())
            out << (b->isChecked() ? "*" : "") + b->text();
        return out;
    }
    void saveAndWait(ArchiveDialog *d)
    {
        // Calls save() directly, not through the button. A timeout ends only this helper, since
        // ASSERT returns from the function it stands in, and the test goes on to its own checks.
        auto t = d->save();
        ASSERT_TRUE(waitUntil([&] { return t.isReady(); }));
        QApplication::processEvents();
    }
    QString snack(bool *error = nullptr) { return testing_support::firstSnack(window.get(), error); }
    // Answers the open question (the replace question) and says its title.
    QString answer(bool yes)
    {
        // Asking for a ConfirmButton picks out the question among the open overlays. If none comes
        // in time the title is empty, which fails the caller's comparison.
        ui::OverlayDialog *q = nullptr;
        waitUntil([&] {
            for (auto *o : window->findChildren<ui::OverlayDialog *>())
                if (!o->isFinished() && o->isVisible() && o->findChild<QPushButton *>("ConfirmButton"))
                    q = o;
            return q != nullptr;
        });
        if (!q)
            return {};
        const QString title = q->findChild<QLabel *>("OverlayTitle")->text();
        q->findChild<QPushButton *>(yes ? "ConfirmButton" : "CancelButton")->click();
        return title;
    }
    // A missing file and an empty one both read as empty bytes.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void shot(const QString &name)
    {
        // Pictures are written only when the variable names a folder, so an ordinary run leaves no
        // files behind.
        const QString dir = qEnvironmentVariable("VARNOD_SHOTS");
        if (dir.isEmpty())
            return;
        QApplication::processEvents();
        window->grab().save(QDir(dir).filePath(name + ".png"));
    }

    FakeSaveDialogs *dialogs = nullptr;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<FakeArchive> archive;
    std::optional<QCoro::Task<>> task;
    // Two separate folders, so that a suggested path shows whether it came from the documents
    // folder or from the last save.
    QTemporaryDir out;
    QTemporaryDir docs;
};

} // namespace

TEST_F(ArchiveDialogTest, ThisYearComesFirstEvenWithDataOnlyInEarlierYears)
{
    archive->yearList = {2024, 2023};
    ArchiveDialog *d = open();
    ASSERT_TRUE(d);
    // Four chips: 2026, which the list does not hold, the two listed years, and all data. The
    // expected texts take 2026 as the current year.
    ASSERT_TRUE(waitUntil([&] { return chips(d).size() == 4; }));
    EXPECT_EQ(chips(d), (QStringList{u"*سنة 2026"_s, u"سنة 2024"_s, u"سنة 2023"_s, u"كل البيانات"_s}));
    EXPECT_EQ(d->description(),
              u"ملف واحد فيه كل بيانات الفرع: الكشوفات اليومية، مبالغ قارئي المقياس، القوائم، الكلف، الترحيلات "
               "والغلق، كشوفات الحاسبة وسجل التعديلات — كل جدول يُفتح ببرنامج Excel. اختر مكان الحفظ: الحاسبة أو "
               "الفلاش."_s);
    // These two looks are for the pictures alone; nothing is compared in the loop.
    for (const auto &[look, width] : {std::pair{theme::Brightness::Light, 1360}, {theme::Brightness::Dark, 420}}) {
        VarnodApp::applyTheme(theme::buildTheme(look, QString(), false));
        window->resize(width, 860);
        shot(QStringLiteral("archive_dialog_%1_%2").arg(width).arg(look == theme::Brightness::Dark ? "dark" : "light"));
    }
}

TEST_F(ArchiveDialogTest, AYearChosenWhileTheYearsLoadStays)
{
    Gate gate;
    archive->gate = &gate;
    archive->yearList = {2026, 2025};
    ArchiveDialog *d = open(u"ملف واحد فيه قوائمك وكشوفاتك وسجل التعديلات عليها"_s);
    ASSERT_TRUE(d);
    EXPECT_EQ(chips(d), (QStringList{u"*سنة 2026"_s, u"كل البيانات"_s}));
    // The choice falls while years() still waits at the gate and only two chips exist. When the
    // list arrives the chips grow to three, 2026 is not doubled, and the star must still be on all
    // data.
    d->findChild<QPushButton *>("year-all")->click();
    Q_EMIT gate.opened();
    ASSERT_TRUE(waitUntil([&] { return chips(d).size() == 3; }));
    EXPECT_EQ(chips(d), (QStringList{u"سنة 2026"_s, u"سنة 2025"_s, u"*كل البيانات"_s}));
    EXPECT_EQ(d->selectedYear(), std::nullopt);
    EXPECT_TRUE(d->description().startsWith(u"ملف واحد فيه قوائمك وكشوفاتك وسجل التعديلات عليها — "_s));
}

// The same two chips as while the years are loading: a failed list takes nothing away.
TEST_F(ArchiveDialogTest, YearsThatFailLeaveThisYearAndAllData)
{
    archive->yearsFail = true;
    ArchiveDialog *d = open();
    QApplication::processEvents();
    EXPECT_EQ(chips(d), (QStringList{u"*سنة 2026"_s, u"كل البيانات"_s}));
}

TEST_F(ArchiveDialogTest, SavesUnderTheChosenNameWithZip)
{
    ArchiveDialog *d = open();
    // A bare name gains .zip, while a name that already ends so, in capitals too, is kept as
    // typed.
    const struct
    {
        const char *typed, *saved;
    } cases[] = {{"archive", "archive.zip"}, {"upper.ZIP", "upper.ZIP"}, {"done.zip", "done.zip"}};
    for (const auto &c : cases) {
        dialogs->answers = {out.filePath(c.typed)};
        saveAndWait(d);
        const QString saved = out.filePath(c.saved);
        EXPECT_EQ(read(saved), archive->bytes) << c.typed;
        // The path left to right on its line, its pieces in their order.
        EXPECT_EQ(d->message(), u"حُفظ الأرشيف (3 سجل) في:\n\u2066"_s + saved + u"\u2069"_s);
        EXPECT_FALSE(d->busy());
    }
    EXPECT_FALSE(QFileInfo::exists(out.filePath("upper.ZIP.zip")));
    // Offered in the documents folder under the archive's own name.
    EXPECT_EQ(dialogs->suggestions.first(), QDir(docs.path()).filePath(archive->fileName(2026)));
    // The next save starts where the last one was put.
    EXPECT_EQ(dialogs->suggestions.value(1), QDir(out.path()).filePath(archive->fileName(2026)));
    EXPECT_EQ(dialogs->titles.first(), u"حفظ"_s);
    // Without a click on a chip the current year is the one built.
    EXPECT_EQ(archive->builtYears.first(), 2026);
    auto *box = d->findChild<QLabel *>("ArchiveMessage");
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    shot("archive_dialog_saved");
}

TEST_F(ArchiveDialogTest, ACancelLeavesNoMessageAndNoFile)
{
    ArchiveDialog *d = open();
    d->findChild<QPushButton *>("year-all")->click();
    dialogs->answers = {QString()};
    saveAndWait(d);
    EXPECT_EQ(archive->builtYears, (QList<std::optional<int>>{std::nullopt})); // built before the question
    EXPECT_EQ(d->message(), QString());
    EXPECT_TRUE(snack().isEmpty());
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(d->busy());
}

TEST_F(ArchiveDialogTest, AnExistingFileUnderTheAddedNameIsReplacedOnlyWhenConfirmed)
{
    ArchiveDialog *d = open();
    const QString existing = out.filePath("old.zip");
    write(existing, "old archive");
    // The refusal has to come first: the confirmed round overwrites the old bytes that the refused
    // round checks for.
    for (bool yes : {false, true}) {
        dialogs->answers = {out.filePath("old")};
        // The save stops at the replace question, so it is answered before the task is waited for;
        // saveAndWait would only time out here. The answered path was "old" and the file is
        // "old.zip", so it is the dialog that has to notice the clash.
        auto t = d->save();
        EXPECT_EQ(answer(yes), u"الملف موجود"_s);
        ASSERT_TRUE(waitUntil([&] { return t.isReady(); }));
        EXPECT_EQ(read(existing), yes ? archive->bytes : QByteArray("old archive"));
        EXPECT_EQ(d->message().isEmpty(), !yes);
        EXPECT_FALSE(d->busy());
    }
}

TEST_F(ArchiveDialogTest, AFailedWriteKeepsTheOldFile)
{
    ArchiveDialog *d = open();
    const QString existing = out.filePath("kept.zip");
    write(existing, "old");
    // 64 KiB against a limit of 1 KiB, so the write has to fail part of the way through.
    archive->bytes = QByteArray(64 * 1024, 'x');
    // Files may not grow beyond 1 KiB while the archive is written.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // returns an error, which the dialog can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered; with the hard limit untouched the old value can be set back
    // without privileges.
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    dialogs->answers = {existing};
    saveAndWait(d);
    // Put back before the checks, so that no later write of the process falls under the limit.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(read(existing), QByteArray("old"));
    bool error = false;
    EXPECT_EQ(snack(&error), u"تعذّر حفظ الأرشيف: تعذّر كتابة الملف: \u2066"_s + existing + u"\u2069"_s);
    EXPECT_TRUE(error);
    // The old file alone in the folder: the failed write left no partial or temporary file beside
    // it.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"kept.zip"});
    EXPECT_EQ(d->message(), QString());
}

TEST_F(ArchiveDialogTest, AFailedBuildShowsTheErrorAndAsksNothing)
{
    archive->failure = u"لا يوجد اتصال بالخادم"_s;
    ArchiveDialog *d = open();
    saveAndWait(d);
    bool error = false;
    EXPECT_EQ(snack(&error), u"تعذّر حفظ الأرشيف: لا يوجد اتصال بالخادم"_s);
    EXPECT_TRUE(error);
    // The build runs before the place is asked for, so a failed build never reaches the save
    // dialog.
    EXPECT_TRUE(dialogs->suggestions.isEmpty());
    EXPECT_FALSE(d->busy());
    EXPECT_TRUE(d->findChild<QPushButton *>("SaveArchive")->isEnabled());
}

TEST_F(ArchiveDialogTest, CloseEndsTheDialog)
{
    ArchiveDialog *d = open();
    d->findChild<QPushButton *>("CloseButton")->click();
    // Closing must also let the waiting coroutine of showArchiveDialog run to its end, not merely
    // hide the widget.
    ASSERT_TRUE(waitUntil([&] { return task->isReady(); }));
}

#include "test_archive_dialog.moc"
