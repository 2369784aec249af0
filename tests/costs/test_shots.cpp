/*
 * Fills a repository with sample costs and draws the costs page, editor, picker, settings and
 * ready costs at two widths, each in light and dark. SetUp stores the data and keeps two cost ids
 * that the first test uses to select tiles. For pages, host sets the look and window and must run
 * before place, which needs the layout host installs; the dialogs open over that same window. The
 * tests make no checks of their own: each settled state is handed to shot under a name ending in
 * suffix.
 */
#include "costs_fixture.h"

#include "ui/costs/cost_editor.h"
#include "ui/costs/cost_settings_page.h"
#include "ui/costs/cost_type_picker.h"
#include "ui/costs/cost_tile.h"
#include "ui/costs/costs_page.h"
#include "ui/costs/ready_costs_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The costs screens rendered offscreen for a person to look at; runs only
// when VARNOD_SHOTS names a folder.
namespace {

class Shots : public CostsTest
{
protected:
    void SetUp() override
    {
        CostsTest::SetUp();
        // The skip returns from SetUp here, so no sample data is stored and GoogleTest does not
        // run the test body.
        if (!shotsWanted())
            GTEST_SKIP() << "VARNOD_SHOTS not set";
        registers();
        // The two reservations use the same accounts as costs c and e below.
        reservation(acc("595555", 3), "cost", QStringLiteral("x"));
        reservation(acc("595555", 5), "book", QStringLiteral("y"));
        const QString a = addCost(1, acc("595555", 1), "2026-03-10", models::TransferScope::cash, u"علي حسين كاظم"_s);
        addCost(10, acc("595555", 2), "2026-03-09", models::TransferScope::cash, u"مصطفى عبد الرزاق الجبوري"_s);
        const QString c = addCost(5, acc("595555", 3), "2026-03-08", models::TransferScope::cash);
        const QString d = addCost(18, acc("595555", 4), "2026-03-07", models::TransferScope::cash, u"شركة النور"_s);
        const QString e = addCost(6, acc("595555", 5), "2026-03-02", models::TransferScope::cash, u"حيدر سالم"_s);
        // This leaves the costs in three states: a and the type 10 one as added, c and d ready,
        // and e transferred two days after its own date.
        repo.setCostsReady({c, d}, true);
        setTransferred(e, "2026-03-04");
        m_first = a;
        m_ready = c;
    }
    // Must get a window that has no layout yet, since Qt refuses a second layout on one widget.
    // The look is applied before the window is set up.
    QWidget *host(int width, bool dark)
    {
        applyLook(dark);
        window(width, 860);
        auto *col = new QVBoxLayout(m_window.get());
        col->setContentsMargins(0, 0, 0, 0);
        return m_window.get();
    }
    // Takes a page without a parent; the window's layout adopts it. It settles before returning,
    // so a caller can take the picture at once, and it hands back the page's own type so calls
    // such as tiles() need no cast.
    template<class P>
    P *place(P *page)
    {
        m_window->layout()->addWidget(page);
        page->show();
        settle();
        return page;
    }
    // Width 1360 in dark gives "_1360_dark", which keeps the four variants of one picture under
    // separate names.
    static QString suffix(int width, bool dark)
    {
        return QStringLiteral("_%1_%2").arg(width).arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }
    QString m_first, m_ready;
};

const int kWidths[] = {1360, 420};

} // namespace

TEST_F(Shots, CostsPage)
{
    for (int width : kWidths) {
        for (bool dark : {false, true}) {
            host(width, dark);
            auto *page = place(new ui::CostsPage(models::TransferScope::cash));
            // Ticks one cost that is not ready and one that is, so the selection is mixed.
            for (ui::CostTile *t : page->tiles())
                if (t->cost().id == m_first || t->cost().id == m_ready)
                    t->checkBox()->click();
            settle();
            shot(m_window.get(), QStringLiteral("costs_page_selection") + suffix(width, dark));
            page->setFilter(ui::CostsFilter::done);
            settle();
            shot(m_window.get(), QStringLiteral("costs_page_done") + suffix(width, dark));
        }
    }
}

TEST_F(Shots, EditorAndPicker)
{
    for (int width : kWidths) {
        for (bool dark : {false, true}) {
            host(width, dark);
            // This is a copy: the new account number goes to the editor only, and the stored cost
            // keeps its own.
            models::Cost fixed = repo.costs(models::TransferScope::cash).first();
            fixed.accountNo = acc("595555", 9);
            auto t1 = ui::costs_page::editCost(m_window.get(), fixed);
            settle();
            shot(m_window.get(), QStringLiteral("editor_fixed_good") + suffix(width, dark));
            // Closes the editor, and the settle after it lets the waiting coroutine finish before
            // the next dialog opens in the same window.
            overlay()->finish(false);
            settle();

            models::Cost diff;
            diff.type = 10;
            diff.date = QStringLiteral("2026-03-09");
            // The account starts with 959555, where the sample costs use 595555.
            diff.accountNo = acc("959555", 4);
            diff.name = u"مصطفى"_s;
            diff.amount = 7000;
            // The parts add up to the amount, 5000 + 2000 = 7000, so the sum is not what sets this
            // picture apart.
            diff.parts = {{models::CostPart::labor, 5000}, {models::CostPart::inspection, 2000}};
            auto t2 = ui::costs_page::editCost(m_window.get(), diff);
            settle();
            shot(m_window.get(), QStringLiteral("editor_type10_bad") + suffix(width, dark));
            overlay()->finish(false);
            settle();

            auto t3 = ui::costs_page::pickCostType(m_window.get());
            settle();
            shot(m_window.get(), QStringLiteral("picker") + suffix(width, dark));
            auto *field = m_window->findChild<ui::CostTypePicker *>()->field();
            typeText(field, u"تجاري ثلاثي"_s);
            settle();
            shot(m_window.get(), QStringLiteral("picker_query") + suffix(width, dark));
            // setText replaces the earlier query whole, so the field needs no clearing first.
            field->setText(u"غاز"_s);
            settle();
            shot(m_window.get(), QStringLiteral("picker_nomatch") + suffix(width, dark));
            overlay()->finish(false);
            settle();
        }
    }
}

TEST_F(Shots, SettingsAndReadyCosts)
{
    // Stored once before the loops, so the settings page is drawn with some types switched off in
    // all four variants.
    repo.saveSettings({{QStringLiteral("hidden_costs"), QStringLiteral("11,12,19,20")}});
    for (int width : kWidths) {
        for (bool dark : {false, true}) {
            host(width, dark);
            place(new ui::CostSettingsPage);
            shot(m_window.get(), QStringLiteral("cost_settings") + suffix(width, dark));
            // A second host call gives the ready costs their own window setup; placed straight
            // away, the page would share the layout with the settings page.
            host(width, dark);
            place(new ui::ReadyCostsPage(models::TransferScope::cash));
            shot(m_window.get(), QStringLiteral("ready_costs") + suffix(width, dark));
        }
    }
}
