/*
 * Shows a dark card with an icon, two lines of text and a total, the whole of it acting as one
 * button. The constructor lays out the parts and hooks up the input; after that setTotal() changes
 * the figure in place. Clicks and direct calls both pass through tap() to the callback given at
 * construction.
 */
#include "ui/home/year_so_far_card.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/count_up.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/home/dark_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

// ---- YearSoFarCard -----------------------------------------------------------------

YearSoFarCard::YearSoFarCard(qint64 total, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_tap(std::move(onTap))
{
    setObjectName(QStringLiteral("YearSoFarCard"));
    // Goes through tap() and not straight to the callback, so the test for an empty callback sits
    // in one place.
    tapWith(this, [this] { tap(); });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    new Pressable(this);
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(0);
    auto *iconBox = new QLabel(icons::glyph(QStringLiteral("inventory_2_outlined")), this);
    iconBox->setFont(icons::font(QStringLiteral("inventory_2_outlined"), 21));
    iconBox->setAlignment(Qt::AlignCenter);
    iconBox->setFixedSize(40, 40);
    iconBox->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: %2px;")
                               .arg(theme::alpha(Qt::white, 0.10).name(QColor::HexArgb))
                               .arg(theme::rr(13)));
    row->addWidget(iconBox);
    row->addSpacing(12);
    auto *col = new QVBoxLayout;
    col->setSpacing(0);
    col->addWidget(
        label(QStringLiteral("الجرد السنوي"), t.font(15.5, QFont::ExtraBold), Qt::white, this, LabelFit::elide));
    QLabel *sub =
        label(QStringLiteral("من 1/1 لغاية اليوم"), t.font(12), theme::alpha(Qt::white, 0.72), this, LabelFit::elide);
    // Ignored takes the label's own width out of the layout's reckoning, so a long caption is
    // elided instead of pushing the total aside.
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(sub);
    // The text column alone has a stretch, so it takes the spare width and leaves the total and
    // the chevron at the far end.
    row->addLayout(col, 1);
    m_total = new CountUp(total, t.font(19, QFont::ExtraBold), Qt::white, QStringLiteral(" د.ع"), this);
    row->addWidget(m_total);
    row->addSpacing(4);
    auto *chev = new QLabel(icons::glyph(QStringLiteral("chevron_left")), this);
    chev->setFont(icons::font(QStringLiteral("chevron_left"), 22));
    chev->setStyleSheet(colorSheet(theme::alpha(Qt::white, 0.72)));
    row->addWidget(chev);
}

void YearSoFarCard::setTotal(qint64 total) { m_total->setValue(total); }

void YearSoFarCard::tap()
{
    if (m_tap)
        m_tap();
}

void YearSoFarCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    dark_card::paintDarkCard(this, p, dark_card::ordinaryCard, 20, 0.28, 10, 20);
}

} // namespace ui
