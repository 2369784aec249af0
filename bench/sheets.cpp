// A reader sheet of 200 readers, each with a row: the time from building
// the page to its first paint, and from one saveReaderRow to the repaint of
// the updated sheet, against a 16 ms frame. Also checks that typing in the
// row form starts no load.
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/frame/repo_builder.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/sheets/reader_row_editor.h"
#include "ui/sheets/reader_sheet_content.h"
#include "ui/sheets/reader_sheet_page.h"

#include "screen_bench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using screen_bench::median;
using screen_bench::PaintWatch;
using screen_bench::waitFor;

} // namespace

// The store is filled once, and each of the five rounds then opens a new window on the same sheet.
// Times run to the paint that watch reports, so they take in queued events, loading and layout as
// well as the calls themselves.
int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    QTemporaryDir dir;
    Repo &repo = screen_bench::openStore(dir);
    screen_bench::programLook();

    const models::Sheet sheet = repo.openSheet(models::Channel::cash, QStringLiteral("2026-03-05"));
    QList<QString> rowIds;
    // Filled in step with rowIds, so index 100 in both lists is the same reader; the later save
    // needs the pair to update that row instead of adding one.
    QList<models::Reader> people;
    for (int i = 0; i < 200; ++i) {
        const QString id = repo.saveReader({}, QStringLiteral("قارئ %1").arg(i + 1), QString::number(i + 1),
                                           models::PersonRole::reader, true);
        models::Reader r;
        r.id = id;
        r.name = QStringLiteral("قارئ %1").arg(i + 1);
        r.sealNo = QString::number(i + 1);
        people << r;
        rowIds << repo.saveReaderRow(sheet.id, {}, r, models::LoadSums::of(models::AccountType::home, 1000 + i), i % 9);
    }

    std::vector<double> opens, reloads;
    // Stays -1 until round 0 has done the typing check, so a true count of zero can be told from
    // no result.
    int typedLoads = -1;
    for (int round = 0; round < 5; ++round) {
        QWidget win;
        win.setLayoutDirection(Qt::RightToLeft);
        win.resize(1360, 860);
        auto *col = new QVBoxLayout(&win);
        col->setContentsMargins(0, 0, 0, 0);
        win.show();
        QCoreApplication::processEvents();

        QElapsedTimer t;
        t.start();
        auto *page = new ui::ReaderSheetPage(sheet.id);
        // The layout makes win the page's parent, so the page goes with its window at the end of
        // the round.
        col->addWidget(page);
        PaintWatch watch;
        waitFor([&] { return page->builder()->state() == ui::RepoBuilder::State::Data; });
        auto *content = page->findChild<ui::ReaderSheetContent *>();
        // No events run between the two waits, so a paint queued meanwhile still reaches the
        // filter.
        content->installEventFilter(&watch);
        waitFor([&] { return watch.painted; });
        opens.push_back(t.nsecsElapsed() / 1e6);
        // Lets leftover paints of the opening finish, so that they are not taken for the repaint
        // after the save.
        QTest::qWait(50);

        QWidget *line = content->readerLine(100);
        // Still true from the first paint; without clearing it the next wait would end at once.
        watch.painted = false;
        line->installEventFilter(&watch);
        t.restart();
        // The amount changes with the round, 5000 in the first and 5004 in the fifth, so each save
        // alters the stored row.
        repo.saveReaderRow(sheet.id, rowIds.at(100), people.at(100),
                           models::LoadSums::of(models::AccountType::home, 5000 + round), 3);
        waitFor([&] { return watch.painted; });
        reloads.push_back(t.nsecsElapsed() / 1e6);

        // Once is enough, and it comes after this round's two timings, so the open form weighs on
        // neither.
        if (round == 0) {
            models::ReaderTotal total;
            total.readerId = people.at(5).id;
            total.name = people.at(5).name;
            total.sealNo = people.at(5).sealNo;
            ui::ReaderSheetPage::editRow(page, repo.sheet(sheet.id), total, std::nullopt);
            waitFor([&] { return win.findChild<ui::ReaderRowForm *>() != nullptr; });
            // Read once the form is there, so loads caused by opening it are not counted as caused
            // by typing.
            const int before = page->builder()->loadsStarted();
            auto *form = win.findChild<ui::ReaderRowForm *>();
            QTest::keyClicks(form->field(QStringLiteral("المبلغ المنزلي"))->edit(), QStringLiteral("123456"));
            QCoreApplication::processEvents();
            typedLoads = page->builder()->loadsStarted() - before;
        }
    }
    std::printf("reader sheet, 200 readers with rows (median of %zu)\n", opens.size());
    std::printf("  opened (construction to first paint): %.1f ms (%.1f frames of 16 ms)\n", median(opens),
                median(opens) / 16.0);
    std::printf("  reloaded after one saveReaderRow (notification to repaint): %.1f ms (%.1f frames)\n",
                median(reloads), median(reloads) / 16.0);
    std::printf("  loads started while typing six digits in the row form: %d\n", typedLoads);
    return 0;
}
