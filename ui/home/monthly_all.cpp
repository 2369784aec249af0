/*
 * Shows a month's transferred sums for all listed readers, one table row each, with a strip of the
 * overall sums above and a high-load table below when there is any. The month bar and the side
 * picker call setMonth() and setSide(), which store the choice and reload. setLoad() gives the
 * builder a query for that choice, and build() turns its result into widgets. Printing goes
 * through report(), which uses the same month and side.
 */
#include "ui/home/monthly_all.h"

#include "core/format.h"
#include "data/store/repo.h"
#include "ui/frame/card.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/segments.h"
#include "ui/home/ends_row.h"
#include "ui/home/loads_strip.h"
#include "ui/home/month_bar.h"
#include "ui/home/side_picker.h"
#include "ui/home/side_scroll.h"
#include "ui/home/statement_parts.h"
#include "ui/home/statement_row.h"
#include "ui/home/statements_page.h"
#include "ui/sheets/high_load_table.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using models::LoadSums;
using ::reports::PaySide;
using namespace statement_parts;

MonthlyAll::MonthlyAll(QWidget *parent)
    : StatementTab(parent)
    , m_month(format::monthKey(format::localNow()))
{
    setObjectName(QStringLiteral("MonthlyAll"));
    QVBoxLayout *col = column();
    m_picker = new SidePicker(m_side, [this](PaySide s) { setSide(s); });
    col->addWidget(m_picker);
    space(col, 10);
    m_bar = new MonthBar(m_month, [this](const QString &m) { setMonth(m); });
    m_print = statements_page::printButton(nullptr);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    col->addWidget(new EndsRow(m_bar, m_print, this));
    space(col, 8);
    col->addWidget(mutedLine(u"مجموع ما رُحِّل لكل قارئ مقياس في ترحيلات هذا الشهر"_s, this));
    space(col, 12);
    setBuilder(RepoBuilder::ofSync<QList<models::ReaderTotal>>(
        [] { return QList<models::ReaderTotal>(); },
        [this](QWidget *parent, const QList<models::ReaderTotal> &totals) { return build(parent, totals); }, this));
    // Transferred sums of every listed reader.
    builder()->setTables({QStringLiteral("readers"), QString::fromLatin1(Repo::transferredFigures)});
    // Needs the builder set above. Called from a constructor, the virtual call runs this class's
    // own setLoad().
    setLoad();
}

void MonthlyAll::setLoad()
{
    const auto [from, to] = format::monthRange(m_month);
    const QList<models::TransferScope> scopes = ::reports::scopes(m_side);
    // The query holds copies of the range and scopes, not this, so a later change of month or side
    // cannot alter a load already under way.
    builder()->setLoad<QList<models::ReaderTotal>>([from, to, scopes]() -> QCoro::Task<QList<models::ReaderTotal>> {
        co_return Repo::instance().rangeReaderTotals(from, to, models::TransferScope::cash, scopes);
    });
}

void MonthlyAll::setMonth(const QString &month)
{
    // Stored before reload(), since setLoad() and report() read m_month. The bar is set as well,
    // so that it follows a call from code and not only its own presses.
    m_month = month;
    m_bar->setMonth(month);
    reload();
}

void MonthlyAll::setSide(PaySide side)
{
    m_side = side;
    m_picker->segments()->setSelected(::reports::name(side));
    reload();
}

::reports::Report MonthlyAll::report() const
{
    return ::reports::monthlyReadersReport(m_month, m_side);
}

QWidget *MonthlyAll::build(QWidget *parent, const QList<models::ReaderTotal> &totals)
{
    auto *w = new QWidget(parent);
    QVBoxLayout *col = dataColumn(w);
    QList<LoadSums> all;
    for (const models::ReaderTotal &t : totals)
        all << t.sums;
    col->addWidget(new LoadsStrip(LoadSums::sum(all), w));
    space(col, 12);
    Card *card = tableCard(
        {u"ت"_s, u"اسم قارئ المقياس"_s, u"المنزلي"_s, u"التجاري"_s, u"الزراعي"_s, u"الحكومي"_s, u"الكلي"_s}, w);
    QList<HighLoadTable::Row> highRows;
    for (int i = 0; i < totals.size(); ++i) {
        // Every reader in the list gets a row, also one without any sums; the number in the first
        // cell is the position in the list, from 1.
        const models::ReaderTotal &t = totals[i];
        card->column()->addWidget(
            new StatementRow(QStringList{QString::number(i + 1), t.name} + statements_page::ordinaryCells(t.sums),
                             false, ordinary(t.sums) == 0, card));
        // The two texts of a high row must keep the order of the captions given to highTable()
        // below: name, then seal number.
        if (high(t.sums) != 0)
            highRows << HighLoadTable::Row{{t.name, t.sealNo}, t.sums};
    }
    col->addWidget(new SideScroll(card, w));
    // The card's width is read only here, after all rows are in it, so that it reflects the
    // finished table.
    if (!highRows.isEmpty())
        col->addWidget(highTable(highRows, {u"الاسم"_s, u"رقم الختم"_s}, card->minimumSizeHint().width(), w));
    return w;
}

} // namespace ui
