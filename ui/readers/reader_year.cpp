/*
 * Draws the year as one card: twelve month rows in calendar order, a divider and a total. The
 * repo's month sums go into a hash by month key, and the build walks months 1 to 12 rather than
 * the results, so a month without bills still gets its row. The total is added up during that
 * walk, which is why its row must come last.
 */
#include "ui/readers/reader_year.h"
#include "data/records/models.h"
#include "ui/readers/reader_page_parts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/floating_button.h"
#include "ui/frame/motion.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/edit_tile.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_day_tile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using namespace reader_page_parts;

// ---- ReaderYear -------------------------------------------------------------------------------

ReaderYear::ReaderYear(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReaderYear"));
    // Read once and shared by the title, the query and the month keys, so the three agree; a page
    // left open over New Year stays on its first year.
    const int year = format::localNow().date().year();
    const QString title = u"السجل السنوي — "_s + QString::number(year);
    setWindowTitle(title);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new PageAppBar(title, this));
    using Months = QList<std::pair<QString, models::BillSums>>;
    m_builder = RepoBuilder::ofSync<Months>(
        [year] { return Repo::instance().billMonths(year, readerId()); },
        [this, year](QWidget *parent, const Months &months) -> QWidget * {
            QVBoxLayout *col = nullptr;
            QScrollArea *scroll = scrollColumn(parent, this, &col);
            QWidget *column = scroll->widget();
            auto *card = new Card(0, column);
            card->setObjectName(QStringLiteral("YearCard"));
            card->column()->setContentsMargins(16, 8, 16, 8);
            card->column()->setSpacing(0);
            // Lets the loop below look months up by key, whatever their order in the result and
            // however many are absent.
            QHash<QString, models::BillSums> byKey;
            for (const auto &[key, sums] : months)
                byKey.insert(key, sums);
            models::BillSums all;
            // Captures by reference, which holds because it is called only while this build runs.
            // An empty sub leaves out the second line, as for months without bills.
            const auto row = [&](const QString &label, const QString &sub, const QString &amount, const char *role,
                                 bool bold) {
                auto *r = new QWidget(card);
                r->setObjectName(QStringLiteral("YearRow"));
                auto *h = new QHBoxLayout(r);
                h->setContentsMargins(0, 6, 0, 6);
                auto *c = new QVBoxLayout;
                c->setSpacing(0);
                auto *l = line(label, 14.5, bold ? QFont::Bold : QFont::DemiBold, "ink", r);
                l->setObjectName(QStringLiteral("YearLabel"));
                c->addWidget(l);
                if (!sub.isEmpty()) {
                    auto *s = line(sub, 12.5, QFont::Normal, "muted", r);
                    s->setObjectName(QStringLiteral("YearSub"));
                    c->addWidget(s);
                }
                h->addLayout(c, 1);
                auto *a = line(amount, 15, QFont::Bold, role, r);
                a->setObjectName(QStringLiteral("YearAmount"));
                a->setWordWrap(false);
                h->addWidget(a);
                card->column()->addWidget(r);
            };
            for (int m = 1; m <= 12; ++m) {
                // The month is padded to two digits to match the repo's keys: March 2025 gives
                // "2025-03", where "2025-3" would find nothing.
                const QString key = QStringLiteral("%1-%2").arg(year).arg(m, 2, 10, QLatin1Char('0'));
                // An absent month yields a default value instead of an error.
                const models::BillSums s = byKey.value(key);
                all.count += s.count;
                all.sums = all.sums + s.sums;
                // Tests the count and not the amount, so a month whose bills add up to zero still
                // shows its figures; the dash means no bills at all.
                if (s.count > 0)
                    row(format::monthLabel(key), QString::number(s.count) + u" قائمة"_s,
                        QChar(0x200F) + format::moneyIqd(s.total()), "ink", false);
                else
                    row(format::monthLabel(key), QString(), u"—"_s, "muted", false);
            }
            card->column()->addWidget(divider(card));
            // Stands even when the whole year is empty, with the sums gathered above.
            row(u"مجموع السنة"_s, QString::number(all.count) + u" قائمة"_s, QChar(0x200F) + format::moneyIqd(all.total()),
                "accent", true);
            col->addWidget(card);
            col->addStretch(1);
            restyle(column);
            return scroll;
        },
        this);
    m_builder->setTables({QStringLiteral("bills")});
    col->addWidget(m_builder, 1);
}

} // namespace ui
