// The desktop's own pieces, not fakes: the platform plug-ins the Linux entry
// registers, on a real X display, with a Secret Service and a print dialog.
// Run by desktop_session.sh, which gives the program its display, D-Bus
// session, keyring and home folder, and takes them all down afterwards.
#include "backend_fixture.h"
#include "wait_for.h"
#include "devices.h"
#include "fake_http.h"
#include "testsupport.h"
#include "screen_support.h"

#include "app/main.h"
#include "app/plugins.h"
#include "core/format.h"
#include "core/path_text.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/platform.h"
#include "core/platform/secure_store.h"
#include "core/platform/single_program.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "printing/archive.h"
#include "printing/report.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/qt_translations.h"
#include "ui/management/admin_dashboard.h"
#include "ui/reports/archive_dialog.h"
#include "ui/reports/report_preview.h"

#include <QAbstractItemView>
#include <QCoroTask>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QHeaderView>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

using namespace testing_support;
using namespace reports;

namespace {

// The result of a task already over (waitFor then returns at once).
template<class T>
T resultOf(QCoro::Task<T> &task)
{
    return testing_support::waitFor(std::move(task));
}

// Long enough for a loaded machine; a dialog that never hands its answer back
// fails here instead of hanging the program.
constexpr int kBound = 15000;

Report statement()
{
    QList<QStringList> cells;
    for (int i = 1; i <= 12; ++i)
        cells.append(
            {QString::number(i), QStringLiteral("قارئ المقياس ") + QString::number(i), QStringLiteral("125,000")});
    const ReportTable t(QStringLiteral("قارئو المقياس"),
                        {ReportColumn(QStringLiteral("ت"), 0.45, true), ReportColumn(QStringLiteral("الاسم"), 2, false),
                         ReportColumn(QStringLiteral("المبلغ"), 1.5, true)},
                        cells, QStringList{QString(), QStringLiteral("المجموع"), QStringLiteral("1,500,000")});
    return Report(QStringLiteral("الجباية اليومية"), QStringLiteral("varnod_cash_2026-03-05"),
                  QStringLiteral("الكرادة"), QStringLiteral("بغداد"),
                  QStringLiteral("ندرج لكم مبلغ الجباية اليومي لمبيعات الكرادة"), {}, {t},
                  {QStringLiteral("أمين الصندوق"), QStringLiteral("مسؤول المبيعات")});
}

QByteArray head(const QString &path, int n)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// The number of pages pdfinfo reads in a PDF, -1 when it reads none.
int pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return -1;
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

template <class D> D *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

class DesktopTest : public TempSupport
{
protected:
    static void SetUpTestSuite()
    {
        theme::loadFonts();
        // What the Linux entry does first, then its Arabic for Qt's own texts.
        registerPlatformPlugins();
        ui::installQtTranslations();
    }
    void SetUp() override
    {
        TempSupport::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through desktop_session.sh";
        openRepo();
        ASSERT_TRUE(out.isValid());
        platform::setDocumentsDir(out.path());
        look(theme::Brightness::Light);
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("varnod"));
        window->resize(1360, 860);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kBound));
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->close();
        window.reset();
        QApplication::processEvents();
        platform::setDocumentsDir({});
        TempSupport::TearDown();
    }
    static void look(theme::Brightness b) { VarnodApp::applyTheme(theme::buildTheme(b, QString(), false)); }

    // A picture of a dialog in both looks, when VARNOD_SHOTS names a folder.
    static void shots(QWidget *dialog, const QString &name)
    {
        const QString dir = qEnvironmentVariable("VARNOD_SHOTS");
        if (dir.isEmpty() || !dialog || name.isEmpty())
            return;
        for (auto b : {theme::Brightness::Dark, theme::Brightness::Light}) {
            look(b);
            QTest::qWait(150);
            dialog->grab().save(QDir(dir).filePath(
                name + (b == theme::Brightness::Dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png"))));
        }
    }

    // Waits for the program's file dialog, types `path` into its name field
    // and presses Enter, as a person would.
    static QFileDialog *typeIntoFileDialog(const QString &path, const QString &shot = {})
    {
        QFileDialog *d = nullptr;
        if (!waitUntil([&] { return (d = shownDialog<QFileDialog>()) != nullptr; }, kBound))
            return nullptr;
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name)
            return nullptr;
        // Into the folder first, then the name, as a person picks a place.
        d->setDirectory(QFileInfo(path).absolutePath());
        QTest::qWait(300); // the folder is listed by Qt's gatherer thread
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QFileInfo(path).fileName());
        // The completer's list would take the Enter.
        if (QCompleter *c = name->completer(); c && c->popup() && c->popup()->isVisible())
            c->popup()->hide();
        if (!shot.isEmpty())
            shots(d, shot);
        QTest::keyClick(name, Qt::Key_Return);
        return d;
    }

    // The print dialog's printer, its PDF file (where no queue stands in
    // the way) and a press of `button`.
    static bool answerPrintDialog(QDialogButtonBox::StandardButton button, const QString &pdf, const QString &shot = {})
    {
        QPrintDialog *d = nullptr;
        if (!waitUntil([&] { return (d = shownDialog<QPrintDialog>()) != nullptr; }, kBound))
            return false;
        auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *file = d->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (!printers || !file)
            return false;
        // The last entry is Qt's "print to file (PDF)".
        printers->setCurrentIndex(printers->count() - 1);
        QTest::qWait(50);
        offered() = file->text();
        offeredLeftToRight() = file->layoutDirection() == Qt::LeftToRight;
        file->setText(pdf);
        QTest::qWait(100);
        // The whole path shows in its field, not its tail alone.
        EXPECT_LE(file->fontMetrics().horizontalAdvance(pdf) + 8, file->contentsRect().width())
            << "the output path is cut in a field " << file->width() << " wide";
        EXPECT_TRUE(d->rect().contains(QRect(file->mapTo(d, QPoint(0, 0)), file->size())));
        shots(d, shot);
        auto *buttons = d->findChild<QDialogButtonBox *>();
        if (!buttons || !buttons->button(button))
            return false;
        QTest::mouseClick(buttons->button(button), Qt::LeftButton);
        return true;
    }

    // What the print dialog last offered as its output file, and whether
    // its field reads left to right.
    static QString &offered()
    {
        static QString file;
        return file;
    }
    static bool &offeredLeftToRight()
    {
        static bool ltr = false;
        return ltr;
    }

    ReportPreviewPage *openPreview()
    {
        auto *page = new ReportPreviewPage(statement(), {}, window.get());
        page->resize(window->size());
        page->show();
        EXPECT_TRUE(waitUntil([&] { return !page->pages().isEmpty(); }, kBound)) << "the statement's pages";
        return page;
    }

    QTemporaryDir out;
    std::unique_ptr<QWidget> window;
};

} // namespace

// The statement's "حفظ PDF" through the real save dialog: the PDF is written,
// the page is free again, and the same press works a second time.
TEST_F(DesktopTest, AStatementIsSavedAsPdfThroughTheSaveDialog)
{
    ReportPreviewPage *page = openPreview();
    for (const QString &name : {QStringLiteral("first.pdf"), QStringLiteral("second.pdf")}) {
        const QString saved = QDir(out.path()).filePath(name);
        auto sharing = page->share();
        ASSERT_TRUE(typeIntoFileDialog(saved, name == QStringLiteral("first.pdf") ? "file_dialog_save" : QString()));
        ASSERT_TRUE(waitUntil([&] { return sharing.isReady(); }, kBound)) << "the save dialog's answer never came back";
        EXPECT_EQ(head(saved, 5), QByteArray("%PDF-"));
        EXPECT_GE(pdfPages(saved), 1);
    }
}

// A fresh home has no Documents folder: the save dialog still opens in it,
// with the suggested name, and accepting both as they are saves the PDF
// there, and the preview says where it went.
TEST_F(DesktopTest, AStatementIsSavedUnderTheSuggestedNameOnAFreshHome)
{
    const QString root = qEnvironmentVariable("VARNOD_DESKTOP_ROOT");
    platform::setDocumentsDir({});
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (root.isEmpty() || !docs.startsWith(root + QLatin1Char('/')))
        GTEST_SKIP() << "only inside the home desktop_session.sh makes";
    ASSERT_TRUE(QDir(docs).removeRecursively());
    ASSERT_FALSE(QFileInfo::exists(docs));
    ReportPreviewPage *page = openPreview();
    auto sharing = page->share();
    QFileDialog *d = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (d = shownDialog<QFileDialog>()) != nullptr; }, kBound));
    EXPECT_EQ(QDir(d->directory().absolutePath()).canonicalPath(), QDir(docs).canonicalPath())
        << "the dialog lists " << d->directory().absolutePath().toStdString();
    auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("varnod_cash_2026-03-05.pdf"));
    QTest::qWait(300); // the folder is listed by Qt's gatherer thread
    if (QCompleter *c = name->completer(); c && c->popup() && c->popup()->isVisible())
        c->popup()->hide();
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sharing.isReady(); }, kBound)) << "the save dialog's answer never came back";
    const QString saved = QDir(docs).filePath(QStringLiteral("varnod_cash_2026-03-05.pdf"));
    EXPECT_EQ(head(saved, 5), QByteArray("%PDF-"));
    QString told;
    for (QWidget *bar : window->findChildren<QWidget *>(QStringLiteral("SnackBar")))
        told = bar->property("snackText").toString();
    EXPECT_EQ(told, QStringLiteral("حُفظ الملف في ") + QChar(0x2066) + saved + QChar(0x2069));
    QDir(docs).removeRecursively();
}

// The day picker's month arrows as the display shows them: in right to left
// the previous month's arrow stands on the right pointing right, the next
// month's on the left pointing left, one the other's mirror.
TEST_F(DesktopTest, TheDayPickersArrowsPointOppositeOnTheDisplay)
{
    window->setLayoutDirection(Qt::RightToLeft);
    auto *cal = new ui::DayCalendar(ui::pickDayRange(QDate(2026, 3, 9)), QDate(2026, 3, 9), window.get());
    cal->resize(420, 420);
    cal->show();
    cal->showMonth(QDate(2026, 2, 1)); // both arrows enabled
    QTest::qWait(200);
    auto *prev = cal->findChild<QPushButton *>(QStringLiteral("PrevMonth"));
    auto *next = cal->findChild<QPushButton *>(QStringLiteral("NextMonth"));
    ASSERT_TRUE(prev && next);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kBound));
    EXPECT_GT(prev->mapTo(cal, QPoint()).x(), next->mapTo(cal, QPoint()).x());
    // What the X server holds, not a rendering of our own.
    const QImage screen = window->screen()->grabWindow(window->winId()).toImage();
    const qreal dpr = screen.devicePixelRatio();
    const auto onScreen = [&](QWidget *b) {
        const QRect r(b->mapTo(window.get(), QPoint()) * dpr, b->size() * dpr);
        return screen.copy(r).convertToFormat(QImage::Format_RGB32);
    };
    const QImage p = onScreen(prev), n = onScreen(next);
    if (const QString dir = qEnvironmentVariable("VARNOD_SHOTS"); !dir.isEmpty()) {
        p.save(QDir(dir).filePath(QStringLiteral("arrow_prev.png")));
        n.save(QDir(dir).filePath(QStringLiteral("arrow_next.png")));
    }
    EXPECT_EQ(pointing(p), 1) << "the previous month's arrow";
    EXPECT_EQ(pointing(n), -1) << "the next month's arrow";
    // Mirrored, the one is the other: ink where the other has ink.
    ASSERT_EQ(p.size(), n.size());
    const QImage mirrored = p.mirrored(true, false);
    const auto ink = [](const QImage &im, int x, int y) {
        return qAbs(qGray(im.pixel(x, y)) - qGray(im.pixel(0, 0))) > 60;
    };
    int inked = 0, apart = 0;
    for (int y = 0; y < n.height(); ++y)
        for (int x = 0; x < n.width(); ++x) {
            inked += ink(n, x, y);
            // A pixel's slack either way: the glyph may sit half a pixel off.
            if (ink(n, x, y) && !ink(mirrored, x, y) && !(x > 0 && ink(mirrored, x - 1, y))
                && !(x + 1 < n.width() && ink(mirrored, x + 1, y)))
                ++apart;
        }
    EXPECT_GT(inked, 10) << "no arrow drawn";
    EXPECT_LE(apart, inked / 10) << "the arrows are not each other's mirror";
}

// Qt's own dialog in Arabic: the buttons, the columns and the dates.
TEST_F(DesktopTest, TheFileDialogSpeaksArabic)
{
    QDir(out.path()).mkdir(QStringLiteral("مجلد"));
    QFile f(QDir(out.path()).filePath(QStringLiteral("كشف.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();
    auto picking =
        platform::fileDialogs().openFile(QStringLiteral("اختر ملفاً"), {QStringLiteral("PDF"), {"pdf"}}, out.path());
    QFileDialog *d = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (d = shownDialog<QFileDialog>()) != nullptr; }, kBound));
    // It lists the folder it was asked to start in, not the working folder.
    EXPECT_EQ(d->directory().canonicalPath(), QDir(out.path()).canonicalPath());
    // Paths read left to right inside the Arabic dialog.
    for (const char *name : {"lookInCombo", "fileNameEdit"}) {
        QWidget *field = d->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_TRUE(field) << name;
        EXPECT_EQ(field->layoutDirection(), Qt::LeftToRight) << name;
    }
    auto *tree = d->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_TRUE(tree);
    QAbstractItemModel *model = tree->model();
    ASSERT_TRUE(waitUntil([&] { return model->rowCount(tree->rootIndex()) == 2; }, kBound));
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (int col = 0; col < model->columnCount(tree->rootIndex()); ++col)
        EXPECT_FALSE(model->headerData(col, Qt::Horizontal).toString().contains(latin))
            << model->headerData(col, Qt::Horizontal).toString().toStdString();
    for (int row = 0; row < 2; ++row) {
        const QModelIndex kind = model->index(row, 2, tree->rootIndex());
        const QModelIndex date = model->index(row, 3, tree->rootIndex());
        const QString name = model->index(row, 0, tree->rootIndex()).data().toString();
        EXPECT_EQ(kind.data().toString(),
                  name == QStringLiteral("مجلد") ? QStringLiteral("مجلد") : QStringLiteral("ملف PDF"));
        EXPECT_FALSE(date.data().toString().contains(latin)) << date.data().toString().toStdString();
        EXPECT_TRUE(date.data().toString().contains(format::monthName(QDate::currentDate().month())));
        // The whole date in its cell, inside the cell's own margins.
        const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
        EXPECT_LE(tree->fontMetrics().horizontalAdvance(date.data().toString()) + margins, tree->visualRect(date).width())
            << "the date is cut: " << date.data().toString().toStdString();
    }
    // Whatever the month: the longest month's date fits the column too.
    for (const QString &month : format::monthNames()) {
        const QString longest = QStringLiteral("28 %1 2026  22:22").arg(month);
        EXPECT_LE(tree->fontMetrics().horizontalAdvance(longest), tree->header()->sectionSize(3)) << month.toStdString();
    }
    for (auto *b : d->findChildren<QPushButton *>()) {
        if (b->isVisible()) {
            EXPECT_FALSE(b->text().contains(latin)) << b->text().toStdString();
        }
    }
    d->reject();
    ASSERT_TRUE(waitUntil([&] { return picking.isReady(); }, kBound));
}

// "حفظ" in the archive dialog: the save dialog, then the whole archive.
TEST_F(DesktopTest, AnArchiveIsMadeThroughTheSaveDialog)
{
    auto archive = std::make_shared<BranchArchive>(Repo::instance());
    auto showing = archive_dialog::showArchiveDialog(window.get(), archive);
    ArchiveDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window->findChild<ArchiveDialog *>()) != nullptr; }, kBound));
    auto *save = dialog->findChild<QPushButton *>(QStringLiteral("SaveArchive"));
    ASSERT_TRUE(save) << "the archive dialog's save button";
    QTest::mouseClick(save, Qt::LeftButton);
    const QString saved = QDir(out.path()).filePath(QStringLiteral("archive.zip"));
    ASSERT_TRUE(typeIntoFileDialog(saved));
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy() && !dialog->message().isEmpty(); }, kBound))
        << "the archive stays on its saving state";
    EXPECT_EQ(head(saved, 2), QByteArray("PK"));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), saved});
    if (unzip.waitForStarted(5000)) {
        ASSERT_TRUE(unzip.waitForFinished(20000));
        EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
    }
}

// The register's workbook ("اختر ملف 01").
TEST_F(DesktopTest, AWorkbookIsOpenedThroughTheOpenDialog)
{
    const QString workbook = QDir(out.path()).filePath(QStringLiteral("01.xlsx"));
    QFile f(workbook);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK");
    f.close();
    auto opening = platform::fileDialogs().openFile(
        QStringLiteral("اختر ملف 01"), {QStringLiteral("ملفات إكسل"), {QStringLiteral("xlsx")}}, out.path());
    ASSERT_TRUE(typeIntoFileDialog(workbook, "file_dialog_open"));
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }, kBound)) << "the open dialog's answer never came back";
    EXPECT_EQ(resultOf(opening), workbook);
}

// The data folder's new place ("اختيار").
TEST_F(DesktopTest, AFolderIsPickedThroughTheFolderDialog)
{
    const QString folder = QDir(out.path()).filePath(QStringLiteral("D"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto picking = platform::fileDialogs().pickFolder(QStringLiteral("اختيار"), out.path());
    QFileDialog *d = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (d = shownDialog<QFileDialog>()) != nullptr; }, kBound));
    d->setDirectory(folder);
    QTest::qWait(200);
    auto *buttons = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(buttons);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picking.isReady(); }, kBound)) << "the folder dialog's answer never came back";
    EXPECT_EQ(QDir(resultOf(picking)).canonicalPath(), QDir(folder).canonicalPath());
}

// "طباعة": accepted, the pages reach the printer; cancelled, nothing is
// printed and the page takes the next press.
TEST_F(DesktopTest, APrintIsAcceptedAndCancelled)
{
    ReportPreviewPage *page = openPreview();
    const QString printed = QDir(out.path()).filePath(QStringLiteral("printed.pdf"));
    auto printing = page->print();
    ASSERT_TRUE(answerPrintDialog(QDialogButtonBox::Ok, printed, "print_dialog"));
    ASSERT_TRUE(waitUntil([&] { return printing.isReady(); }, kBound)) << "the print dialog's answer never came back";
    EXPECT_GE(pdfPages(printed), 1);
    // Offered where the save goes, the path left to right; and said where
    // the file went.
    EXPECT_EQ(QFileInfo(offered()).absolutePath(), QDir(out.path()).absolutePath()) << offered().toStdString();
    EXPECT_TRUE(offeredLeftToRight());
    EXPECT_TRUE(waitUntil([&] { return !firstSnack(window.get()).isEmpty(); }, kBound));
    EXPECT_EQ(firstSnack(window.get()), QStringLiteral("حُفظ الملف في ") + format::isolatePath(printed));

    const QString cancelled = QDir(out.path()).filePath(QStringLiteral("cancelled.pdf"));
    auto again = page->print();
    ASSERT_TRUE(answerPrintDialog(QDialogButtonBox::Cancel, cancelled));
    ASSERT_TRUE(waitUntil([&] { return again.isReady(); }, kBound)) << "a cancelled print never came back";
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    // Not left busy: the next press opens the dialog again.
    auto third = page->print();
    ASSERT_TRUE(answerPrintDialog(QDialogButtonBox::Cancel, cancelled));
    EXPECT_TRUE(waitUntil([&] { return third.isReady(); }, kBound));
}

// The session kept in the desktop's keyring comes back, here and in a new
// program (secret-tool reads what the Secret Service holds).
TEST_F(DesktopTest, TheSecureStoreKeepsASecretInTheKeyring)
{
    auto &store = platform::secureStore();
    auto writing = store.write(QStringLiteral("desktop-test"), QStringLiteral("سر"));
    ASSERT_TRUE(waitUntil([&] { return writing.isReady(); }, kBound)) << "the keyring's write never came back";
    auto reading = store.read(QStringLiteral("desktop-test"));
    ASSERT_TRUE(waitUntil([&] { return reading.isReady(); }, kBound)) << "the keyring's read never came back";
    EXPECT_EQ(resultOf(reading), std::optional<QString>(QStringLiteral("سر")));
    auto removing = store.remove(QStringLiteral("desktop-test"));
    ASSERT_TRUE(waitUntil([&] { return removing.isReady(); }, kBound));
    auto gone = store.read(QStringLiteral("desktop-test"));
    ASSERT_TRUE(waitUntil([&] { return gone.isReady(); }, kBound));
    EXPECT_EQ(resultOf(gone), std::nullopt);
}

// ---- the main window on the screen -----------------------------------------

// Every role's first screen on this display (a laptop's 1366×768, an office
// screen's 1280×720) under its window manager: the framed window lies inside
// the screen's available area, and the screen's main button (the sign-in's
// "دخول", a home's first destination and its last, where sign-out lives) shows
// whole, the last once the side bar has scrolled to it.
class DesktopWindow : public TempSupport
{
};

TEST_F(DesktopWindow, EveryRolesFirstScreenLiesInsideTheScreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through desktop_session.sh";
    theme::loadFonts();
    openRepo();
    // The intro plays once per start; eight starts need it not.
    platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
    const bool framed = !qEnvironmentVariable("VARNOD_DESKTOP_WM").isEmpty();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (framed) {
        EXPECT_LT(area.height(), QGuiApplication::primaryScreen()->geometry().height()) << "the panel's strip is kept";
    }
    for (const char *role : {"", "branch", "reader", "auditor", "booker", "director", "admin", "sysadmin"}) {
        const std::string where = std::string(role[0] ? role : "signed out") + " at " +
                                  qEnvironmentVariable("VARNOD_DESKTOP_SIZE").toStdString();
        Repo::instance().saveSettings({{QStringLiteral("account_role"), QString::fromLatin1(role)}});
        auto root = std::make_unique<VarnodApp>();
        placeMainWindow(*root);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get(), kBound)) << where;
        QWidget *home = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (home = root->home()) && home->isVisible(); }, kBound)) << where;
        ASSERT_TRUE(waitUntil([&] { return !root->intro() || !root->intro()->isVisible(); }, kBound)) << where;
        // The frame comes from the window manager after the window shows.
        QTest::qWait(framed ? 800 : 150);
        if (framed) {
            EXPECT_NE(root->frameGeometry(), root->geometry()) << where << ": no frame";
        }
        EXPECT_TRUE(area.contains(root->frameGeometry()))
            << where << ": the window " << root->frameGeometry().x() << "," << root->frameGeometry().y() << " "
            << root->frameGeometry().width() << "×" << root->frameGeometry().height() << " outside the available "
            << area.width() << "×" << area.height() << " (content " << root->geometry().x() << ","
            << root->geometry().y() << " " << root->width() << "×" << root->height() << ", at least "
            << root->minimumWidth() << "×" << root->minimumHeight() << ")";
        QList<QWidget *> mains;
        if (auto *signIn = home->findChild<QWidget *>(QStringLiteral("signIn")))
            mains << signIn;
        QList<QWidget *> side;
        for (QWidget *w : home->findChildren<QWidget *>())
            if (w->inherits("ui::SideButton") && w->isVisibleTo(home))
                side << w;
        if (!side.isEmpty())
            mains << side.first() << side.last();
        ASSERT_FALSE(mains.isEmpty()) << where << ": no main button";
        for (QWidget *button : mains) {
            for (QWidget *p = button->parentWidget(); p; p = p->parentWidget())
                if (auto *scroll = qobject_cast<QScrollArea *>(p);
                    scroll && scroll->widget() && scroll->widget()->isAncestorOf(button)) {
                    scroll->ensureWidgetVisible(button, 0, 0);
                    break;
                }
            QTest::qWait(50);
            EXPECT_EQ(button->visibleRegion(), QRegion(button->rect()))
                << where << ": " << button->objectName().toStdString() << " not whole";
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(area.contains(onScreen))
                << where << ": " << button->objectName().toStdString() << " off the screen";
        }
        if (const QString dir = qEnvironmentVariable("VARNOD_SHOTS"); !dir.isEmpty())
            root->grab().save(QDir(dir).filePath(QStringLiteral("window_%1_%2.png")
                                                     .arg(QString::fromLatin1(role[0] ? role : "signedout"),
                                                          qEnvironmentVariable("VARNOD_DESKTOP_SIZE"))));
        root->close();
        root.reset();
        QApplication::processEvents();
    }
}

// ---- the program started, quit, started twice and killed ------------------

namespace {

constexpr const char *kStep = "VARNOD_DESKTOP_STEP";
constexpr const char *kUser = "VARNOD_DESKTOP_USER";
constexpr const char *kCode = "VARNOD_DESKTOP_CODE";
constexpr const char *kReady = "varnod-desktop: running";

// A start of the program over `device` in a process of its own: this program
// again, running DesktopChild.Step. The device's data folder is its
// XDG_DATA_HOME, as a second device on one machine is.
void prepareStep(QProcess &child, const e2e::Device &device, const QString &step, const Credentials &who)
{
    QProcessEnvironment env = e2e::childEnvironment(device);
    env.insert(QString::fromLatin1(kStep), step);
    env.insert(QString::fromLatin1(kUser), who.username);
    env.insert(QString::fromLatin1(kCode), who.code);
    env.insert(QStringLiteral("XDG_DATA_HOME"), device.folder + QStringLiteral("/data"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_filter=DesktopChild.Step")});
}

// Runs a start to its end; its exit code (-1 when it did not end by itself),
// its output in `log`.
int runStep(const e2e::Device &device, const QString &step, const Credentials &who, QString *log)
{
    QProcess child;
    prepareStep(child, device, step, who);
    child.start();
    if (!child.waitForFinished(40000)) {
        child.kill();
        child.waitForFinished(5000);
        *log = QString::fromUtf8(child.readAll()) + QStringLiteral("\n(killed: no end in 40 s)");
        return -1;
    }
    *log = QString::fromUtf8(child.readAll());
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

// The program's first start where no keyring answers, over a backend that
// has no administrator yet: at the window sizes of a laptop and an office
// screen, in both looks, the note that nothing is kept shows, and "دخول" and
// the bootstrap's button lie whole inside the card and show whole once
// scrolled to.
void firstStartWithoutAKeyring()
{
    fake::Http server;
    server.keepAlive = true;
    server.handler = [](const fake::Request &seen) {
        if (seen.path == QLatin1String("/rest/v1/rpc/has_admin"))
            return fake::Response{200, "false"};
        return fake::Response{200, "[]"};
    };
    BackendConfig config;
    config.url = server.url();
    config.key = QStringLiteral("anon");
    config.signInDomain = qEnvironmentVariable(e2e::kChildDomain);
    Cloud &cloud = Cloud::instance();
    cloud.init(config);
    auto root = std::make_unique<VarnodApp>();
    placeMainWindow(*root);
    root->show();
    QWidget *login = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (login = root->findChild<QWidget *>(QStringLiteral("LoginPage"))) && login->isVisible(); },
        kBound));
    const auto child = [&](const char *name) { return login->findChild<QWidget *>(QString::fromLatin1(name)); };
    ASSERT_TRUE(waitUntil(
        [&] {
            QWidget *note = child("storeNote");
            QWidget *boot = child("makeAdmin");
            return note && note->isVisible() && boot && boot->isVisible();
        },
        kBound))
        << "the keyring's note and the bootstrap";
    // The intro lies over the first screen until it has played.
    ASSERT_TRUE(waitUntil([&] { return !root->intro() || !root->intro()->isVisible(); }, kBound)) << "the intro stays";
    auto *scroll = qobject_cast<QScrollArea *>(child("scroll"));
    QWidget *card = child("card");
    QWidget *title = child("title");
    QWidget *logo = child("logo");
    ASSERT_TRUE(scroll && card && title && logo);
    const QSize sizes[] = {{1360, 860}, {1366, 768}};
    for (const auto b : {theme::Brightness::Light, theme::Brightness::Dark}) {
        // The installation's own font, in either look.
        VarnodApp::applyTheme(theme::buildTheme(b, Repo::instance().fontFamily(), Repo::instance().formalLook()));
        for (const QSize &size : sizes) {
            const std::string where = QStringLiteral("%1×%2 %3")
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(b == theme::Brightness::Dark ? QStringLiteral("dark")
                                                                            : QStringLiteral("light"))
                                          .toStdString();
            root->resize(size);
            EXPECT_TRUE(waitUntil([&] { return root->size() == size; }, kBound)) << where;
            QTest::qWait(200);
            for (const char *name : {"signIn", "makeAdmin"}) {
                QWidget *button = child(name);
                ASSERT_TRUE(button) << name;
                const QRect inCard(button->mapTo(card, QPoint(0, 0)), button->size());
                EXPECT_TRUE(card->rect().contains(inCard)) << where << ": " << name << " cut by the card";
                EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry()))
                    << where << ": " << name << " cut by its parent";
                scroll->ensureWidgetVisible(button, 0, 0);
                QTest::qWait(50);
                EXPECT_EQ(button->visibleRegion(), QRegion(button->rect())) << where << ": " << name << " not whole";
            }
            EXPECT_GE(title->mapTo(card, QPoint(0, 0)).y() - logo->mapTo(card, QPoint(0, logo->height())).y(), 8)
                << where << ": the title touches the logo";
            if (const QString dir = qEnvironmentVariable("VARNOD_SHOTS"); !dir.isEmpty())
                root->grab().save(QDir(dir).filePath(QStringLiteral("first_start_no_keyring_%1x%2_%3.png")
                                                         .arg(size.width())
                                                         .arg(size.height())
                                                         .arg(b == theme::Brightness::Dark ? "dark" : "light")));
        }
    }
    root->close();
    root.reset();
    cloud.resetForTests();
}

} // namespace

// A branch device on the real desktop: signs in through the sign-in screen,
// quits, starts again and synchronises with the session the keyring kept
// (no code asked); a second start beside a running one is refused and
// brings it forward; a start after the running one was killed takes the
// folder over and synchronises.
TEST(DesktopSession, SignInRestartSecondStartAndAKill)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through desktop_session.sh";
    ASSERT_TRUE(LocalBackend::instance().ok()) << LocalBackend::instance().error().toStdString();
    const Credentials who = e2e::Office::instance().newBranch(QStringLiteral("فرع سطح المكتب"));
    e2e::leave();
    platform::setSecureStore(nullptr);
    const e2e::Device device = e2e::newDevice(QStringLiteral("desktop"));
    QString log;
    ASSERT_EQ(runStep(device, QStringLiteral("signin"), who, &log), 0) << log.toStdString();
    ASSERT_EQ(runStep(device, QStringLiteral("again"), who, &log), 0) << log.toStdString();

    QProcess running;
    prepareStep(running, device, QStringLiteral("hold"), who);
    running.start();
    QByteArray said;
    ASSERT_TRUE(waitUntil(
        [&] {
            said += running.readAll();
            return said.contains(kReady) || running.state() == QProcess::NotRunning;
        },
        30000));
    ASSERT_TRUE(said.contains(kReady)) << said.toStdString();
    EXPECT_EQ(runStep(device, QStringLiteral("second"), who, &log), 0) << log.toStdString();
    EXPECT_TRUE(waitUntil([&] { return (said += running.readAll()).contains("brought forward"); }, 10000))
        << "the running program was not asked forward: " << said.toStdString();
    // The program itself, started a second time as a person would, says so
    // and ends by itself, and the running one comes forward again.
    said.clear();
    QProcess program;
    QProcess setup;
    prepareStep(setup, device, QString(), who);
    program.setProcessEnvironment(setup.processEnvironment());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(qEnvironmentVariable("VARNOD_BUILD_DIR") + QStringLiteral("/varnod"), {});
    ASSERT_TRUE(program.waitForStarted(kBound)) << program.errorString().toStdString();
    const bool ended = program.waitForFinished(30000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    EXPECT_TRUE(ended) << "a second start of the program did not end by itself";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    EXPECT_TRUE(waitUntil([&] { return (said += running.readAll()).contains("brought forward"); }, 10000))
        << "the running program was not asked forward by the second program";

    // Killed mid-session: its lock stays behind, naming a process gone.
    running.kill();
    ASSERT_TRUE(running.waitForFinished(5000));
    ASSERT_EQ(runStep(device, QStringLiteral("again"), who, &log), 0) << log.toStdString();
}

// The management roles on the real desktop: the director (made by the
// system's administrator) and a department's administrator (made by the
// director) each sign in through the sign-in screen, quit and start again;
// the home's first load waits for the session the keyring gives back, so it
// shows its figures and no connection fault, in a window inside the screen.
TEST(DesktopSession, AManagementRoleRestartedWithItsKeptSessionOpensItsHome)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through desktop_session.sh";
    ASSERT_TRUE(LocalBackend::instance().ok()) << LocalBackend::instance().error().toStdString();
    const Credentials director =
        e2e::Office::instance().call({{QStringLiteral("action"), QStringLiteral("make_director")}});
    ASSERT_FALSE(director.username.isEmpty());
    e2e::use(e2e::newDevice(QStringLiteral("director-office")));
    e2e::signIn(director);
    const Credentials admin = e2e::accountsCall({{QStringLiteral("action"), QStringLiteral("create_department")},
                                                 {QStringLiteral("governorate"), QStringLiteral("البصرة")}});
    e2e::leave();
    platform::setSecureStore(nullptr);
    ASSERT_FALSE(admin.username.isEmpty());
    for (const auto &[role, who] : {std::pair{"admin", admin}, std::pair{"director", director}}) {
        const e2e::Device device = e2e::newDevice(QStringLiteral("desktop-") + QLatin1String(role));
        QString log;
        ASSERT_EQ(runStep(device, QStringLiteral("signin"), who, &log), 0) << role << ": " << log.toStdString();
        EXPECT_EQ(runStep(device, QStringLiteral("management"), who, &log), 0) << role << ": " << log.toStdString();
    }
}

// The first start of a new installation on a desktop whose session has no
// Secret Service: the sign-in screen says nothing is kept on this device and
// still shows its buttons, the bootstrap's too, whole in the window.
TEST(DesktopSession, TheFirstStartWithoutASecretServiceShowsItsButtonsWhole)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through desktop_session.sh";
    const e2e::Device device = e2e::newDevice(QStringLiteral("nokeyring"));
    QProcess child;
    prepareStep(child, device, QStringLiteral("nokeyring"), Credentials{});
    // A session bus nobody listens on: no keyring answers.
    QProcessEnvironment env = child.processEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + device.folder + QStringLiteral("/no-bus"));
    child.setProcessEnvironment(env);
    child.start();
    const bool ended = child.waitForFinished(40000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    const QString log = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(ended) << "no end in 40 s: " << log.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << log.toStdString();
}

// One start of the program as the Linux entry makes it (its plug-ins, its
// preparation, the root window), over the device of DesktopSession; skipped
// unless that test runs it. The build names no backend, so the client is
// started here against the test's own.
TEST(DesktopChild, Step)
{
    const QString step = qEnvironmentVariable(kStep);
    if (step.isEmpty())
        GTEST_SKIP() << "a start of the program for DesktopSession";
    theme::loadFonts();
    registerPlatformPlugins();
    QWidget *refused = prepareApplication();
    if (step == QStringLiteral("second")) {
        ASSERT_TRUE(refused) << "a second start over the folder went on";
        EXPECT_EQ(refused->objectName(), QStringLiteral("SecondStart"));
        EXPECT_TRUE(refused->property("forwarded").toBool());
        refused->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(refused, kBound));
        if (const QString dir = qEnvironmentVariable("VARNOD_SHOTS"); !dir.isEmpty())
            for (auto b : {theme::Brightness::Light, theme::Brightness::Dark}) {
                VarnodApp::applyTheme(theme::buildTheme(b, QString(), false));
                QTest::qWait(150);
                refused->grab().save(QDir(dir).filePath(b == theme::Brightness::Dark ? "second_start_dark.png"
                                                                                       : "second_start_light.png"));
            }
        // In the middle of the screen, and gone by itself a little later.
        const QPoint middle = refused->screen()->availableGeometry().center();
        EXPECT_LE((refused->frameGeometry().center() - middle).manhattanLength(), 40)
            << "the window stands at " << refused->x() << "," << refused->y();
        QPointer<QWidget> shown(refused);
        EXPECT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }, 20000))
            << "the second start's window stays";
        if (shown)
            shown->close();
        QApplication::processEvents();
        return;
    }
    ASSERT_FALSE(refused) << refused->objectName().toStdString();
    if (step == QStringLiteral("nokeyring")) {
        firstStartWithoutAKeyring();
        return;
    }
    BackendConfig config;
    config.url = qEnvironmentVariable(e2e::kChildUrl);
    config.key = qEnvironmentVariable(e2e::kChildKey);
    config.signInDomain = qEnvironmentVariable(e2e::kChildDomain);
    // A desktop that asks for reduced motion: no intro to wait out, and the
    // home's first load starts at once, as early as it can race the keyring.
    if (step == QStringLiteral("management"))
        platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
    Cloud &cloud = Cloud::instance();
    cloud.init(config);
    auto root = std::make_unique<VarnodApp>();
    placeMainWindow(*root);
    root->show();
    // The first home is built after the intro's first frame.
    const auto home = [&] { return root->findChild<QWidget *>(VarnodApp::homeName()); };
    if (step == QStringLiteral("signin")) {
        QWidget *login = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (login = root->findChild<QWidget *>(QStringLiteral("LoginPage"))) && login->isVisible(); },
            kBound));
        auto *user = login->findChild<QLineEdit *>(QStringLiteral("user"));
        auto *code = login->findChild<QLineEdit *>(QStringLiteral("code"));
        auto *signIn = login->findChild<QPushButton *>(QStringLiteral("signIn"));
        ASSERT_TRUE(user && code && signIn);
        QTest::keyClicks(user, qEnvironmentVariable(kUser));
        QTest::keyClicks(code, qEnvironmentVariable(kCode));
        QTest::mouseClick(signIn, Qt::LeftButton);
        ASSERT_TRUE(waitUntil(
            [&] { return cloud.hasSession() && VarnodApp::homeName() != QStringLiteral("LoginPage"); }, kBound))
            << "no sign-in: " << login->findChild<QLabel *>(QStringLiteral("error"))->text().toStdString();
        ASSERT_TRUE(waitUntil([&] { return home() && home()->isVisible(); }, kBound));
        // The session is in the keyring before the program quits.
        ASSERT_TRUE(waitUntil(
            [&] {
                auto read = platform::secureStore().read(QStringLiteral("varnod_session"));
                return waitUntil([&] { return read.isReady(); }, kBound) && resultOf(read).has_value();
            },
            kBound))
            << "the session never reached the keyring";
    } else if (step == QStringLiteral("management")) {
        // No sign-in asked: the management home's first load settles with
        // the kept session, not before it.
        ui::AdminDashboard *dashboard = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dashboard = root->findChild<ui::AdminDashboard *>()) != nullptr; }, kBound))
            << "no management home for " << VarnodApp::homeName().toStdString();
        ASSERT_TRUE(waitUntil(
            [&] {
                return dashboard->view()->state() != ui::ScreenLoader::State::Waiting && !dashboard->view()->busy();
            },
            kBound))
            << "the home's first load never settled";
        EXPECT_TRUE(cloud.hasSession()) << "the kept session did not come back";
        // What a person sees once the intro has played.
        ASSERT_TRUE(waitUntil([&] { return !root->intro() || !root->intro()->isVisible(); }, kBound))
            << "the intro stays";
        EXPECT_TRUE(dashboard->view()->failure().isEmpty()) << dashboard->view()->failure().toStdString();
        EXPECT_NE(dashboard->body(), nullptr) << "the home shows no figures";
        const QStringList faults{QStringLiteral("تأكّد من الاتصال"), QStringLiteral("تأكّد من الإنترنت"),
                                 QStringLiteral("تعذّر الجلب"), QStringLiteral("انتهت جلسة الدخول")};
        for (QWidget *w : root->findChildren<QWidget *>()) {
            const QString text = w->property("text").toString();
            for (const QString &fault : faults)
                EXPECT_FALSE(w->isVisible() && text.contains(fault))
                    << w->metaObject()->className() << " says " << text.toStdString();
        }
        // The frame comes from the window manager after the window shows.
        QTest::qWait(qEnvironmentVariable("VARNOD_DESKTOP_WM").isEmpty() ? 150 : 800);
        const QRect area = root->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(root->frameGeometry()))
            << "the window " << root->frameGeometry().x() << "," << root->frameGeometry().y() << " "
            << root->frameGeometry().width() << "×" << root->frameGeometry().height() << " outside the available "
            << area.width() << "×" << area.height();
        if (const QString dir = qEnvironmentVariable("VARNOD_SHOTS"); !dir.isEmpty())
            root->grab().save(QDir(dir).filePath(QStringLiteral("restart_%1.png").arg(VarnodApp::homeName())));
    } else {
        // No sign-in asked: the kept session is read back and the run goes up.
        ASSERT_TRUE(waitUntil([&] { return home() && home()->isVisible(); }, kBound));
        EXPECT_NE(VarnodApp::homeName(), QStringLiteral("LoginPage"));
        ASSERT_TRUE(waitUntil([&] { return cloud.hasSession(); }, kBound)) << "the kept session did not come back";
        ASSERT_TRUE(waitUntil([&] { return !cloud.syncing(); }, kBound));
        auto run = cloud.sync();
        ASSERT_TRUE(waitUntil([&] { return run.isReady() && !cloud.syncing(); }, kBound));
        EXPECT_TRUE(cloud.lastSyncAt().isValid());
        EXPECT_EQ(cloud.lastError(), QString());
        if (step == QStringLiteral("hold")) {
            // Running until killed; says when a second start asks it forward.
            auto *channel = QCoreApplication::instance()->findChild<platform::ProgramChannel *>();
            ASSERT_TRUE(channel && channel->listening());
            QObject::connect(channel, &platform::ProgramChannel::asked, [] {
                std::printf("brought forward\n");
                std::fflush(stdout);
            });
            std::printf("%s\n", kReady);
            std::fflush(stdout);
            QTest::qWait(60000);
        }
    }
    root->close();
    root.reset();
    cloud.resetForTests();
}
