/*
 * Drives the report preview page as a user would, with fakes in place of the printing and sharing
 * services. A test opens a page in a window of its own, waits for its pages to be drawn, presses
 * buttons, then compares what the fakes recorded and which snack bar appeared. The fakes and the
 * test share one Calls record: results flow out through it, and the failure or file to answer with
 * flows in. Work runs in coroutines on the event loop, so checks after a press wait for a state
 * and do not read it at once. The window has to go before the services do.
 */
#include "testsupport.h"

#include "core/platform/platform.h"
#include "core/platform/printing.h"
#include "core/platform/sharing.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/report_printer.h"
#include "ui/frame/app_bar.h"
#include "ui/reports/page_viewer.h"
#include "ui/reports/report_preview.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <optional>

using namespace reports;

namespace {

// Shared by both fakes, so an overlap between a print and a share shows in the same counters.
struct Calls
{
    QStringList jobs;
    QStringList offered;            // the file each print offered
    std::optional<QString> printTo; // the file a print went to, none for a printer
    // Sizes from prints and shares together, in the order they finished.
    QList<int> pdfSizes;
    QList<int> pageCounts;
    QStringList files;
    int running = 0;
    int most = 0; // most runs at once
    // When set, both fakes throw it as a PlatformError. The call is recorded first, so a failed
    // job still appears in the lists.
    std::optional<QString> fail;
};

// Both fakes take a little while, so a second press lands while one runs.
class FakePrinting final : public platform::Printing
{
public:
    // The record is borrowed, not owned, and has to outlive the fake.
    explicit FakePrinting(Calls *calls)
        : m_calls(calls)
    {
    }
    QCoro::Task<platform::Printed> print(platform::PrintJob job) override
    {
        // Copied into the coroutine before it first pauses, so the code after the pause no longer
        // needs the fake itself.
        Calls *c = m_calls;
        // The run counts itself before the comparison: a lone run makes the peak 1, and a second
        // one started during the pause would make it 2.
        c->most = std::max(c->most, ++c->running);
        const auto pause = std::chrono::milliseconds(80);
        // Control returns to the event loop here, so the test goes on and can press again while
        // this job is open.
        co_await QCoro::sleepFor(pause);
        --c->running;
        c->jobs.append(job.name);
        c->pdfSizes.append(int(job.pdf.size()));
        c->pageCounts.append(int(job.pages.size()));
        c->offered.append(job.suggestedFile);
        if (c->fail)
            throw platform::PlatformError(*c->fail);
        // An empty path stands for a job that went to a printer, and any other for the file it was
        // saved to.
        co_return platform::Printed(true, c->printTo.value_or(QString()));
    }

private:
    Calls *m_calls;
};

class FakeSharing final : public platform::Sharing
{
public:
    explicit FakeSharing(Calls *calls)
        : m_calls(calls)
    {
    }
    QCoro::Task<QString> share(QByteArray bytes, QString fileName) override
    {
        Calls *c = m_calls;
        c->most = std::max(c->most, ++c->running);
        const auto pause = std::chrono::milliseconds(80);
        co_await QCoro::sleepFor(pause);
        --c->running;
        c->files.append(fileName);
        c->pdfSizes.append(int(bytes.size()));
        if (c->fail)
            throw platform::PlatformError(*c->fail);
        // A made-up path, as nothing is written. Its Arabic folder between Latin parts gives the
        // confirmation a path of mixed direction to show.
        co_return QStringLiteral("/home/كاتب/Documents/") + fileName;
    }

private:
    Calls *m_calls;
};

// Builds a daily cash report with the given number of rows. Forty rows run to two pages, which the
// tests rely on. The total is fixed text and does not follow the rows.
Report sample(int rows, const QString &fileName = QStringLiteral("varnod_cash_2026-03-05"))
{
    QList<QStringList> cells;
    for (int i = 1; i <= rows; ++i)
        cells.append({QString::number(i), QStringLiteral("قارئ المقياس ") + QString::number(i),
                      QStringLiteral("125,000")});
    const ReportTable t(QStringLiteral("قارئو المقياس"),
                        {ReportColumn(QStringLiteral("ت"), 0.45, true), ReportColumn(QStringLiteral("الاسم"), 2, false),
                         ReportColumn(QStringLiteral("المبلغ"), 1.5, true)},
                        cells, QStringList{QString(), QStringLiteral("المجموع"), QStringLiteral("1,250,000")});
    return Report(QStringLiteral("الجباية اليومية"), fileName, QStringLiteral("الكرادة"), QStringLiteral("بغداد"),
                  QStringLiteral("ندرج لكم مبلغ الجباية اليومي لمبيعات الكرادة"), {}, {t},
                  {QStringLiteral("أمين الصندوق"), QStringLiteral("مسؤول المبيعات")});
}

// The red snack bar's text, or empty.
QString snack(QWidget *root)
{
    for (QWidget *bar : root->findChildren<QWidget *>(QStringLiteral("SnackBar")))
        if (bar->property("snackError").toBool())
            return bar->property("snackText").toString();
    return {};
}

} // namespace

class PreviewTest : public testing_support::TempSupport
{
protected:
    // The fonts are loaded before the look is set, as the theme names one of them. The fakes
    // receive the address of the fixture's own record, so each test starts with an empty one.
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
        theme::loadFonts();
        look(false);
        platform::setPrinting(std::make_unique<FakePrinting>(&calls));
        platform::setSharing(std::make_unique<FakeSharing>(&calls));
        // Fixed headings, so that the pages do not depend on the client texts of the machine.
        ReportPrinter::setClientTextsForTests(ClientTexts{
            QStringLiteral("وزارة الكهرباء"), QStringLiteral("Ministry of Electricity"),
            QStringLiteral("الشركة العامة لتوزيع الكهرباء"), QStringLiteral("General Company for Distribution")});
    }
    void TearDown() override
    {
        // The window goes first, and posted deletions are carried out at once, so no page is left
        // when the services it may call are taken away.
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::setPrinting(nullptr);
        platform::setSharing(nullptr);
        ReportPrinter::setClientTextsForTests(std::nullopt);
        TempSupport::TearDown();
    }
    // Applies the theme to everything that draws from it: the current theme, the font, the palette
    // and the style sheet. Listeners are told last, so they find all of it already in place.
    void look(bool dark)
    {
        const theme::Theme t =
            theme::buildTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light, QStringLiteral("Tajawal"), false);
        theme::setCurrent(t);
        QFont f(QStringLiteral("Tajawal"));
        f.setPixelSize(14);
        QApplication::setFont(f);
        QApplication::setPalette(t.qpalette);
        qApp->setStyleSheet(t.styleSheet);
        Q_EMIT theme::Notifier::instance().changed();
    }
    // The page is a child of the window, and the window belongs to the fixture. Opening another
    // page destroys the previous window, so a pointer from an earlier call is dead after the next
    // one.
    ReportPreviewPage *open(Report report, PreviewOptions options = {}, QSize size = {1000, 800})
    {
        m_window = std::make_unique<QWidget>();
        m_window->setLayoutDirection(Qt::RightToLeft);
        m_window->resize(size);
        auto *preview = new ReportPreviewPage(std::move(report), std::move(options), m_window.get());
        // The window has no layout to stretch the page, so the page is given its size by hand.
        preview->resize(size);
        // Shown because several tests ask isVisible, which is false for the children of a hidden
        // window.
        m_window->show();
        return preview;
    }
    // Waits up to 20 seconds for the pages. If none come, the page's own error text goes into the
    // failure, which tells more than a timeout.
    static bool ready(ReportPreviewPage *p)
    {
        const bool ok = testing_support::waitUntil([p] { return !p->pages().isEmpty(); }, 20000);
        if (!ok)
            ADD_FAILURE() << p->errorLabel()->text().toStdString();
        return ok;
    }
    static void shot(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("VARNOD_SHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // Gives pending painting and any transition time to settle before the picture is taken.
        QTest::qWait(300);
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    Calls calls;
    std::unique_ptr<QWidget> m_window;
};

TEST(PreviewLayout, PagesFitTheHeightUnlessTheViewIsNarrower)
{
    struct Case
    {
        QSizeF view;
        double w, h;
    };
    // The view loses 32 in each direction and the page keeps A4's 210 to 297. At 1000 by 800 the
    // height decides: 768, and 768 * 210 / 297 = 543.03. At 500 by 800 the width does: 468, and
    // 468 * 297 / 210 = 661.89. At 20 by 20 nothing is left, and the size is 0 instead of
    // negative.
    const Case cases[] = {{{1000, 800}, 543.03, 768}, {{500, 800}, 468, 661.89}, {{20, 20}, 0, 0}};
    for (const Case &c : cases) {
        const QSizeF s = PageViewer::pageSize(c.view);
        EXPECT_NEAR(s.width(), c.w, 0.005) << c.view.width();
        EXPECT_NEAR(s.height(), c.h, 0.005) << c.view.width();
    }
}

TEST_F(PreviewTest, ZoomStepsAboutTheCentreWithinTheirBounds)
{
    ReportPreviewPage *p = open(sample(3));
    ASSERT_TRUE(ready(p));
    PageViewer *v = p->viewer();
    const QPointF centre(v->width() / 2.0, v->height() / 2.0);
    // The point of the content that lies under the middle of the view before any zoom. Mapping the
    // middle back again after the steps must give the same point.
    const QPointF under = v->transform().inverted().map(centre);

    QStringList in, out;
    for (int i = 0; i < 9; ++i) {
        v->zoom(1.25);
        in.append(p->zoomLabel()->text());
    }
    // The labels round a scale that itself stays exact: 1.25 cubed is 1.953, shown as 195%, and
    // the next step gives 2.441, shown as 244%. The eighth step would reach 596%, so it stops at
    // 500%, and the ninth changes nothing.
    EXPECT_EQ(in, (QStringList{"125%", "156%", "195%", "244%", "305%", "381%", "477%", "500%", "500%"}));
    // Checked after the steps at the limit too, where a view that moved without scaling would
    // drift.
    EXPECT_NEAR(v->transform().inverted().map(centre).x(), under.x(), 1e-6);
    EXPECT_NEAR(v->transform().inverted().map(centre).y(), under.y(), 1e-6);

    v->reset();
    EXPECT_EQ(p->zoomLabel()->text(), QStringLiteral("100%"));
    for (int i = 0; i < 5; ++i) {
        v->zoom(0.8);
        out.append(p->zoomLabel()->text());
    }
    // The fourth step would give 41% and is held at 50%.
    EXPECT_EQ(out, (QStringList{"80%", "64%", "51%", "50%", "50%"}));
}

TEST_F(PreviewTest, BarShowsTheCountOrTheNoteWhenNotPrintable)
{
    ReportPreviewPage *p = open(sample(40));
    ASSERT_TRUE(ready(p));
    EXPECT_EQ(p->countLabel()->text(), QStringLiteral("2 صفحة"));
    EXPECT_EQ(p->appBar()->title(), QStringLiteral("معاينة: الجباية اليومية"));
    ASSERT_NE(p->printButton(), nullptr);
    // Compared by its ending, which leaves room for whatever the button puts before the words.
    EXPECT_TRUE(p->printButton()->text().endsWith(QStringLiteral("طباعة")));
    EXPECT_TRUE(p->shareButton()->text().endsWith(QStringLiteral("مشاركة / حفظ PDF")));
    EXPECT_EQ(p->paper(), Paper::a4);

    struct Case
    {
        std::optional<QString> note;
        QString shown;
    };
    // Without a note of its own, a page that may not be printed shows the general words for
    // preview only.
    for (const Case &c : {Case{std::nullopt, QStringLiteral("معاينة فقط")},
                          Case{QStringLiteral("يُطبع بعد التدقيق"), QStringLiteral("يُطبع بعد التدقيق")}}) {
        PreviewOptions options;
        options.printable = false;
        options.note = c.note;
        ReportPreviewPage *q = open(sample(3), options);
        ASSERT_TRUE(ready(q));
        // The buttons are not made at all, so code that uses them must expect null on such a page.
        EXPECT_EQ(q->printButton(), nullptr);
        EXPECT_EQ(q->shareButton(), nullptr);
        ASSERT_NE(q->noteLabel(), nullptr);
        EXPECT_EQ(q->noteLabel()->text(), c.shown);
    }
}

TEST_F(PreviewTest, AFailureToMakeThePagesIsShownWithoutTheBar)
{
    PreviewOptions options;
    // The co_return is never reached, but it makes the lambda a coroutine. Without it the error
    // would be thrown by the call itself, and not handed on through the task to whoever awaits it.
    options.pages = []() -> QCoro::Task<QList<QByteArray>> {
        throw RepoError(QStringLiteral("تعذّر قراءة شعار الكشف"));
        co_return {};
    };
    ReportPreviewPage *p = open(sample(3), options);
    ASSERT_TRUE(testing_support::waitUntil([p] { return p->errorLabel()->isVisible(); }));
    // The page puts its own words before the message of the RepoError.
    EXPECT_EQ(p->errorLabel()->text(), QStringLiteral("تعذّر تجهيز الكشف: تعذّر قراءة شعار الكشف"));
    EXPECT_FALSE(p->countLabel()->isVisible());
}

TEST_F(PreviewTest, PrintAndShareReachTheServicesOnceAtATime)
{
    // A name with characters that do not belong in a file name, to show where it is used as it is
    // and where it is cleaned.
    ReportPreviewPage *p = open(sample(40, QStringLiteral("varnod_reader_12/7: \"أحمد\"?.")));
    ASSERT_TRUE(ready(p));

    // The three presses follow each other without a pause, so the page must be marked busy within
    // the first click for the others to be dropped.
    p->printButton()->click();
    p->printButton()->click(); // while the first runs: nothing
    p->shareButton()->click(); // the same busy flag
    ASSERT_TRUE(testing_support::waitUntil([&] { return !p->busy(); }));
    // The printer's job keeps the report's name unchanged.
    EXPECT_EQ(calls.jobs, QStringList{QStringLiteral("varnod_reader_12/7: \"أحمد\"?.")});
    EXPECT_EQ(calls.pageCounts, QList<int>{2});
    EXPECT_TRUE(calls.files.isEmpty());

    // The same in the other order: the share runs and the print is dropped, so the number of jobs
    // stays at 1.
    p->shareButton()->click();
    p->printButton()->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !p->busy(); }));
    // The slash, colon, quotes, question mark and full stop each become an underscore, while the
    // space and the Arabic letters stay. The extension is added afterwards, so its own dot is
    // kept.
    EXPECT_EQ(calls.files, QStringList{QStringLiteral("varnod_reader_12_7_ _أحمد___.pdf")});
    // The saved file is confirmed with where it went, the path left to right.
    QString told;
    for (QWidget *bar : m_window->findChildren<QWidget *>(QStringLiteral("SnackBar")))
        if (!bar->property("snackError").toBool())
            told = bar->property("snackText").toString();
    EXPECT_EQ(told, QStringLiteral("حُفظ الملف في \u2066/home/كاتب/Documents/varnod_reader_12_7_ _أحمد___.pdf\u2069"));
    EXPECT_EQ(calls.jobs.size(), 1);
    EXPECT_EQ(calls.most, 1);
    // Far more than an empty result would have, so both services were handed a document with
    // content.
    for (int size : calls.pdfSizes)
        EXPECT_GT(size, 1000);
}

// A print accepted is confirmed: sent to the printer, or saved where the file
// went; a print to a file is offered in the documents folder, as the save is.
TEST_F(PreviewTest, APrintIsConfirmedAndOffersTheSavesFolder)
{
    const QString documents = QStringLiteral("/home/كاتب/Documents");
    platform::setDocumentsDir(documents);
    const struct
    {
        std::optional<QString> to;
        QString told;
    } cases[] = {
        {std::nullopt, QStringLiteral("أُرسل التقرير إلى الطابعة")},
        {documents + QStringLiteral("/كشف.pdf"),
         QStringLiteral("حُفظ الملف في \u2066/home/كاتب/Documents/كشف.pdf\u2069")},
    };
    for (const auto &c : cases) {
        ReportPreviewPage *p = open(sample(3, QStringLiteral("varnod_cash/2026-03-05")));
        ASSERT_TRUE(ready(p));
        // Set before the press, because the fake reads it when its pause is over.
        calls.printTo = c.to;
        p->printButton()->click();
        QString told;
        // Waits for the idle state and the text together. The last text seen is kept outside the
        // lambda, so a timeout can say what was shown instead.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            for (QWidget *bar : m_window->findChildren<QWidget *>(QStringLiteral("SnackBar")))
                if (!bar->property("snackError").toBool() && bar->isVisible())
                    told = bar->property("snackText").toString();
            return !p->busy() && told == c.told;
        })) << told.toStdString();
        // The slash in the report's name is replaced before the folder is joined on; left in, it
        // would name a subfolder.
        EXPECT_EQ(calls.offered.last(), documents + QStringLiteral("/varnod_cash_2026-03-05.pdf"));
    }
    // TearDown does not put the folder back, so the test does it here.
    platform::setDocumentsDir({});
}

TEST_F(PreviewTest, FailuresShowARedSnackAndKeepThePreview)
{
    ReportPreviewPage *p = open(sample(3));
    ASSERT_TRUE(ready(p));
    calls.fail = QStringLiteral("القرص ممتلئ");

    p->printButton()->click();
    // A failed print is told in general words, while a failed save below adds the reason the
    // service gave.
    ASSERT_TRUE(testing_support::waitUntil([&] { return snack(m_window.get()) == QStringLiteral("تعذّرت الطباعة"); }));
    EXPECT_FALSE(p->busy());

    p->shareButton()->click();
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return snack(m_window.get()) == QStringLiteral("تعذّر حفظ الملف: القرص ممتلئ"); }));
    EXPECT_TRUE(p->viewer()->isVisible());

    // A PDF that cannot be made: its RepoError is shown as it is.
    PreviewOptions broken;
    // The list is not empty, so the preview counts as ready. The bytes are no image, and that
    // comes out when the share builds the PDF from them.
    broken.pages = []() -> QCoro::Task<QList<QByteArray>> { co_return QList<QByteArray>{QByteArray("not a png")}; };
    ReportPreviewPage *q = open(sample(3), broken);
    ASSERT_TRUE(ready(q));
    // The fake would succeed from here on, so the error shown next must come from making the PDF.
    calls.fail.reset();
    const qsizetype shared = calls.files.size();
    q->shareButton()->click();
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return snack(m_window.get()) == QStringLiteral("تعذّر قراءة الصفحة 1 من الكشف"); }))
        << snack(m_window.get()).toStdString();
    // The count has not moved: the failure came before the sharing service was called.
    EXPECT_EQ(calls.files.size(), shared);
}

TEST_F(PreviewTest, Shots)
{
    // The pictures are for looking at and check nothing, so the test runs on request alone.
    if (qEnvironmentVariableIsEmpty("VARNOD_SHOTS"))
        GTEST_SKIP() << "VARNOD_SHOTS names no folder";
    for (bool dark : {false, true}) {
        look(dark);
        // A wide window and a narrow one, where the height and then the width decides the size of
        // the page.
        for (QSize size : {QSize(1360, 860), QSize(420, 860)}) {
            ReportPreviewPage *p = open(sample(40), {}, size);
            ASSERT_TRUE(ready(p));
            const QString name = QStringLiteral("preview-%1-%2").arg(dark ? "dark" : "light").arg(size.width());
            shot(m_window.get(), name);
            // Two steps take the zoom to 156%.
            p->viewer()->zoom(1.25);
            p->viewer()->zoom(1.25);
            shot(m_window.get(), name + QStringLiteral("-zoomed"));
        }
    }
}
