/*
 * Shows the electronic book's month figures on a tappable card. The builder loads an
 * ElectronicFigures; one callback makes a FigureRun from it, another feeds new figures into an
 * existing run, and the card itself keeps just the builder. A tap changes the branch mode and
 * opens no page.
 */
#include "ui/home/electronic_mode_card.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/branch_modes.h"
#include "ui/frame/repo_builder.h"
#include "ui/home/figure_run.h"
#include "ui/home/mode_card_parts.h"

namespace ui {

using models::HomeMode;
using mode_cards::cardRun;
using mode_cards::rgb;

namespace {

// Both callbacks below use this, so a built run and a refreshed one have the same two pairs, which
// lets FigureRun keep its labels.
QList<QPair<QString, QString>> electronicCardFigures(const ElectronicFigures &f)
{
    return {{QStringLiteral("الجباية الإلكترونية — ") + format::monthLabel(f.month), format::moneyIqd(f.transferred)},
            {QStringLiteral("غير مرحّلة"), format::money(f.pending)}};
}

} // namespace

// ---- ElectronicModeCard ------------------------------------------------------------

ElectronicModeCard::ElectronicModeCard(QWidget *parent)
    : ModeCardFrame({rgb(0xFF4272AB), rgb(0xFF213F66)}, QStringLiteral("credit_card"), parent)
{
    setObjectName(QStringLiteral("ElectronicModeCard"));
    setAccessibleName(QStringLiteral("الجباية الإلكترونية"));
    m_builder = RepoBuilder::ofSync<ElectronicFigures>(
        &ElectronicFigures::load,
        [](QWidget *parent, const ElectronicFigures &f) -> QWidget * {
            FigureRun *run = cardRun(parent);
            run->setFigures(electronicCardFigures(f));
            return run;
        },
        [](QWidget *content, const ElectronicFigures &f) {
            // The cast is unchecked: it relies on the build callback above returning a FigureRun.
            static_cast<FigureRun *>(content)->setFigures(electronicCardFigures(f));
            return true;
        },
        this);
    setContent(m_builder);
    setOnTap([] { home_page::setBranchMode(HomeMode::electronic); });
}

// Null whenever the builder's content is absent or not a FigureRun.
FigureRun *ElectronicModeCard::figures() const { return qobject_cast<FigureRun *>(m_builder->content()); }

} // namespace ui
