/*
 * Paints a gradient slide with the current month's overrun total, its lists amount and its costs.
 * A repo builder reads the sums, makes the figures widget and later refills that same widget. The
 * accessors look into the builder's current content, so what they return depends on what it holds
 * at that moment.
 */
#include "ui/home/overruns_month_slide.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/repo_builder.h"
#include "ui/home/figure_run.h"
#include "ui/home/mode_card_parts.h"

#include <QPainter>

namespace ui {

namespace {

const QList<QColor> overrunsSlide = {mode_cards::rgb(0xFFB3261E), mode_cards::rgb(0xFF4A0D0A),
                                     mode_cards::rgb(0xFF8C1D18)};

} // namespace

// ---- OverrunsMonthSlide ------------------------------------------------------------

OverrunsMonthSlide::OverrunsMonthSlide(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OverrunsMonthSlide"));
    const QString month = mode_cards::thisMonth();
    // Captured by both functions below, so the first build and the updates give the same two rows
    // in the same order.
    const auto lines = [](const models::OverrunsMonthSums &s) {
        return QList<QPair<QString, QString>>{{QStringLiteral("مبالغ القوائم"), format::moneyIqd(s.lists().total())},
                                              {QStringLiteral("مجموع الكلف"), format::moneyIqd(s.costTotal())}};
    };
    m_builder = RepoBuilder::ofSync<models::OverrunsMonthSums>(
        [month] { return Repo::instance().overrunsMonth(month); },
        [lines](QWidget *parent, const models::OverrunsMonthSums &s) -> QWidget * {
            auto *w = new mode_cards::SlideFigures(parent, 6);
            mode_cards::setSlide(w, format::moneyIqd(s.total()), lines(s));
            return w;
        },
        [lines](QWidget *content, const models::OverrunsMonthSums &s) {
            // A static cast is enough here, since the content handed back is the SlideFigures made
            // by the build function.
            mode_cards::setSlide(static_cast<mode_cards::SlideFigures *>(content), format::moneyIqd(s.total()),
                                 lines(s));
            return true;
        },
        this);
    mode_cards::slideColumn(this, QStringLiteral("تجاوزات ") + format::monthLabel(month), m_builder);
}

FigureRun *OverrunsMonthSlide::figures() const
{
    // The content may be absent or another widget, for instance before the figures are built; the
    // dynamic cast then gives null and so does this method.
    auto *s = dynamic_cast<mode_cards::SlideFigures *>(m_builder->content());
    return s ? s->lines : nullptr;
}

QString OverrunsMonthSlide::bigText() const
{
    auto *s = dynamic_cast<mode_cards::SlideFigures *>(m_builder->content());
    return s ? s->big->text() : QString();
}

void OverrunsMonthSlide::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A parent paints before its children, so the gradient lies behind the title and figures.
    mode_cards::paintGradientBox(p, QRectF(rect()), overrunsSlide, theme::rr(26));
}

} // namespace ui
