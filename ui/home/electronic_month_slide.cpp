/*
 * Paints a gradient slide with a title, one big amount and one labelled figure. The builder loads
 * ElectronicFigures and hands them to two callbacks, one making a SlideFigures and the other
 * refilling it; both go through setSlide, so they show the same things. The accessors read from
 * the SlideFigures the builder currently holds.
 */
#include "ui/home/electronic_month_slide.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/repo_builder.h"
#include "ui/home/figure_run.h"
#include "ui/home/mode_card_parts.h"

#include <QPainter>

namespace ui {

namespace {

const QList<QColor> electronicSlide = {mode_cards::rgb(0xFF4677B0), mode_cards::rgb(0xFF1F3F68),
                                       mode_cards::rgb(0xFF3B6BA3)};

} // namespace

// ---- ElectronicMonthSlide ----------------------------------------------------------

ElectronicMonthSlide::ElectronicMonthSlide(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ElectronicMonthSlide"));
    // Captured by value below, because the callbacks outlive this constructor's locals.
    const auto lines = [](const ElectronicFigures &f) {
        return QList<QPair<QString, QString>>{{QStringLiteral("غير مرحّلة"), format::moneyIqd(f.pending)}};
    };
    m_builder = RepoBuilder::ofSync<ElectronicFigures>(
        &ElectronicFigures::load,
        [lines](QWidget *parent, const ElectronicFigures &f) -> QWidget * {
            auto *s = new mode_cards::SlideFigures(parent, 10);
            mode_cards::setSlide(s, format::moneyIqd(f.transferred), lines(f));
            return s;
        },
        [lines](QWidget *content, const ElectronicFigures &f) {
            mode_cards::setSlide(static_cast<mode_cards::SlideFigures *>(content), format::moneyIqd(f.transferred),
                                 lines(f));
            return true;
        },
        this);
    mode_cards::slideColumn(
        this, QStringLiteral("الجباية الإلكترونية — ") + format::monthLabel(mode_cards::thisMonth()), m_builder);
}

FigureRun *ElectronicMonthSlide::figures() const
{
    // Checked at run time, as the builder may hold no content or some other widget; the caller
    // then gets null.
    auto *s = dynamic_cast<mode_cards::SlideFigures *>(m_builder->content());
    return s ? s->lines : nullptr;
}

QString ElectronicMonthSlide::bigText() const
{
    auto *s = dynamic_cast<mode_cards::SlideFigures *>(m_builder->content());
    return s ? s->big->text() : QString();
}

void ElectronicMonthSlide::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Fills the full rect; the title and figures appear over it, since a parent is painted before
    // its children.
    mode_cards::paintGradientBox(p, QRectF(rect()), electronicSlide, theme::rr(26));
}

} // namespace ui
