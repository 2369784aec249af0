/*
 * Builds a home card whose tap flips the branch's overrun mode. The state passed to the
 * constructor fixes the gradient, icon and content for the card's life: two fixed lines of text
 * when on, a repo-backed run of the month's figures when off. The first build and later updates of
 * that run take their rows from one helper, so they cannot drift apart.
 */
#include "ui/home/overruns_mode_card.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/branch_modes.h"
#include "ui/frame/repo_builder.h"
#include "ui/home/figure_run.h"
#include "ui/home/mode_card_parts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

using mode_cards::cardRun;
using mode_cards::rgb;
using mode_cards::thisMonth;
using mode_cards::whiteText;

namespace {

QList<QPair<QString, QString>> overrunsCardFigures(const QString &month, const models::OverrunsMonthSums &s)
{
    return {{QStringLiteral("نظام المتجاوزين — ") + format::monthLabel(month), format::moneyIqd(s.total())},
            {QStringLiteral("مبالغ القوائم"), format::money(s.lists().total())},
            {QStringLiteral("مجموع الكلف"), format::money(s.costTotal())}};
}

} // namespace

// ---- OverrunsModeCard --------------------------------------------------------------

OverrunsModeCard::OverrunsModeCard(bool on, QWidget *parent)
    : ModeCardFrame(on ? QList<QColor>{rgb(0xFF15263B), rgb(0xFF0F1A28), rgb(0xFF1A3150)}
                       : QList<QColor>{rgb(0xFF8E1F27), rgb(0xFF3B0C12)},
                    on ? QStringLiteral("undo") : QStringLiteral("report"), parent)
    , m_on(on)
{
    setObjectName(QStringLiteral("OverrunsModeCard"));
    if (on) {
        setAccessibleName(QStringLiteral("الأصولي"));
        const theme::Theme &t = theme::current();
        auto *box = new QWidget(this);
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        col->addWidget(whiteText(QStringLiteral("الأصولي"), t.font(17, QFont::ExtraBold), 1, box));
        col->addWidget(whiteText(QStringLiteral("العودة إلى الجباية الأصولية"), t.font(12.5), 0.74, box));
        setContent(box);
    } else {
        setAccessibleName(QStringLiteral("التجاوزات"));
        // The query and the heading share this one captured month, so the label matches the sums
        // it stands over.
        const QString month = thisMonth();
        m_builder = RepoBuilder::ofSync<models::OverrunsMonthSums>(
            [month] { return Repo::instance().overrunsMonth(month); },
            [month](QWidget *parent, const models::OverrunsMonthSums &s) -> QWidget * {
                FigureRun *run = cardRun(parent);
                run->setFigures(overrunsCardFigures(month, s));
                return run;
            },
            [month](QWidget *content, const models::OverrunsMonthSums &s) {
                // The cast holds because the build function above returns a FigureRun. The run is
                // refilled in place instead of being replaced.
                static_cast<FigureRun *>(content)->setFigures(overrunsCardFigures(month, s));
                return true;
            },
            this);
        setContent(m_builder);
    }
    // The flag is captured by value: a card built with on = true asks for false, one built with
    // false asks for true.
    setOnTap([on] { home_page::setBranchOverrun(!on); });
}

FigureRun *OverrunsModeCard::figures() const
{
    // Null for the on card, which has no builder, and also while the builder's content is missing
    // or is not a FigureRun.
    return m_builder ? qobject_cast<FigureRun *>(m_builder->content()) : nullptr;
}

} // namespace ui
