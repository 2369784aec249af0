/*
 * Builds and paints the dashboard's header: titles and buttons in one half, amounts in the other,
 * over a gradient that depends on the mode. The constructor makes the widgets once, and apply then
 * refills them from each overview without rebuilding anything. The title runs on its own path: the
 * first showEvent starts m_typing, whose ticks lengthen the visible text and record progress in
 * m_typed. The reload callback is shared by the refresh button and the holiday toggle. Whether the
 * user is a director is read during construction and decides if the compose button and the toggle
 * exist at all.
 */
#include "ui/management/dashboard_hero.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "ui/frame/count_up.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/scroll_hint.h"
#include "ui/frame/widgets.h"
#include "ui/management/holiday_toggle.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/shared.h"
#include "ui/management/dashboard_drawing.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_select.h"
#include "ui/management/holidays.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

using namespace models;

namespace ui::dashboard {

Hero::Hero(LoadedView *view, std::function<void()> compose, std::function<void()> reload, QWidget *parent)
    : QWidget(parent)
    , m_fullTitle(heroTitle())
    , m_typing(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Hero"));
    // The horizontal size hint is ignored, so long texts inside cannot force the header wider than
    // its parent allows.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_logo = new LiveLogo(0.08, this);
    // The logo lies under the other children and outside the layout; letting mouse events through
    // keeps it from catching clicks.
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_logo->setFixedSize(150, 150);
    m_logo->lower();
    m_outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_outer->setContentsMargins(22, 20, 22, 20);
    m_outer->setSpacing(18);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_title = textLabel(QString(), 22, 800, this);
    m_title->setObjectName(QStringLiteral("HeroTitle"));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    top->addWidget(m_title, 1);
    m_refresh = refreshAction(view, this, reload);
    // The colour is appended, not set alone, so the style that refreshAction gave the button
    // survives.
    m_refresh->setStyleSheet(m_refresh->styleSheet() + QStringLiteral(" color: rgba(255,255,255,220);"));
    top->addWidget(m_refresh, 0, Qt::AlignTop);
    titles->addLayout(top);
    m_count = textLabel(QString(), 14, QFont::DemiBold, this);
    m_count->setObjectName(QStringLiteral("HeroCount"));
    m_count->setStyleSheet(QStringLiteral("color: rgba(255,255,255,200);"));
    titles->addWidget(m_count);
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 8, 8);
    m_date = textLabel(format::dayLabel(format::todayKey()), 13, QFont::Bold, chips);
    m_date->setObjectName(QStringLiteral("HeroDate"));
    m_date->setStyleSheet(QStringLiteral("color: rgba(255,255,255,230); background: rgba(255,255,255,26); "
                                         "border: 1px solid rgba(255,255,255,41); border-radius: %1px; padding: 6px 12px;")
                              .arg(qRound(theme::rr(18))));
    m_chip = new GovChip(true, chips);
    flow->addWidget(m_date);
    flow->addWidget(m_chip);
    titles->addWidget(chips);
    titles->addSpacing(4);
    // For a director this block is skipped and m_compose and m_toggle stay null, so users of
    // compose() and toggle() must test the pointer.
    if (!GovScope::director()) {
        auto *buttons = new QWidget(this);
        auto *bflow = new FlowLayout(buttons, 10, 8);
        m_compose = new QPushButton(QStringLiteral("تبليغ جديد"), buttons);
        m_compose->setObjectName(QStringLiteral("composeAll"));
        m_compose->setIcon(icons::icon(QStringLiteral("campaign"), QColor(0x0B, 0x1F, 0x3A), 18));
        m_compose->setCursor(Qt::PointingHandCursor);
        m_compose->setMinimumHeight(44);
        m_compose->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #0B1F3A; border: none; "
                                                "border-radius: %1px; padding: 8px 16px; font-weight: 700; }"
                                                "QPushButton:focus { border: 2px solid #7FB2FF; }")
                                     .arg(qRound(theme::rr(14))));
        // The callback is copied into the handler and may be empty, in which case a click does
        // nothing.
        connect(m_compose, &QPushButton::clicked, this, [compose] {
            if (compose)
                compose();
        });
        m_toggle = new HolidayToggle(reload, buttons);
        bflow->addWidget(m_compose);
        bflow->addWidget(m_toggle);
        titles->addWidget(buttons);
    }
    titles->addStretch(1);

    auto *amounts = new QVBoxLayout;
    amounts->setSpacing(4);
    m_line = textLabel(QString(), 14, QFont::DemiBold, this);
    m_line->setObjectName(QStringLiteral("HeroLine"));
    m_line->setWordWrap(true);
    m_line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,210);"));
    m_month = new CountUp(0, sized(36, 900), Qt::white, dinar, this);
    m_month->setObjectName(QStringLiteral("HeroMonth"));
    auto *yearRow = new QHBoxLayout;
    yearRow->setSpacing(0);
    m_yearCaption = textLabel(QStringLiteral("السنة لغاية اليوم  "), 14, QFont::DemiBold, this);
    m_yearCaption->setStyleSheet(QStringLiteral("color: rgba(255,255,255,190);"));
    m_year = new CountUp(0, sized(16, QFont::Bold), Qt::white, dinar, this);
    m_year->setObjectName(QStringLiteral("HeroYear"));
    yearRow->addWidget(m_yearCaption);
    yearRow->addWidget(m_year);
    yearRow->addStretch(1);
    amounts->addWidget(m_line);
    amounts->addWidget(m_month);
    amounts->addLayout(yearRow);
    amounts->addStretch(1);

    m_outer->addLayout(titles, 1);
    m_outer->addLayout(amounts, 1);

    // The animated value is the number of characters shown, at 45 ms each: a title of 20
    // characters takes 900 ms.
    m_typing->setStartValue(0);
    m_typing->setEndValue(int(m_fullTitle.size()));
    m_typing->setDuration(int(m_fullTitle.size()) * 45);
    connect(m_typing, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_typed = v.toInt();
        m_title->setText(m_fullTitle.left(m_typed));
    });
    // With reduced motion the whole title is set at once. Setting m_typed to its length also keeps
    // showEvent, which starts the typing only at 0, from running the animation.
    if (reducedMotion()) {
        m_typed = int(m_fullTitle.size());
        m_title->setText(m_fullTitle);
    }
    // Assistive tools get the full title from the start, not the part typed so far.
    m_title->setAccessibleName(m_fullTitle);
    // Measured from the full title because the label may still be empty here. A title 300 px wide
    // reserves at least 150 px.
    m_title->setMinimumWidth(QFontMetrics(m_title->font()).horizontalAdvance(m_fullTitle) / 2);
}

// Typing waits for the first show so that it is not spent while the header is hidden. Once
// characters have appeared, later shows leave the title alone, and the state test prevents a
// second start while it runs.
void Hero::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_typed == 0 && m_typing->state() == QAbstractAnimation::Stopped)
        m_typing->start();
}

QString Hero::shownTitle() const { return m_title->text(); }
QString Hero::line() const { return m_line->text(); }
QString Hero::countText() const { return m_count->text(); }

void Hero::apply(const AdminOverview &view)
{
    // Must be worked out before the two flags are overwritten below, or a change of mode would go
    // unnoticed and the old gradient would stay.
    const bool newLook = m_electronic != view.forElectronic || m_overruns != view.forOverruns;
    m_electronic = view.forElectronic;
    m_overruns = view.forOverruns;
    m_count->setText(QString::number(view.branches.size()) + QStringLiteral(" فرع مبيعات"));
    m_line->setText(modeWord(view) + QLatin1Char(' ') + format::monthLabel(AdminOverview::currentMonth())
                    + QStringLiteral(" — ") + (GovScope::director() ? GovScope::label() : QStringLiteral("كل الأفرع")));
    m_month->setValue(view.monthTotal());
    m_year->setValue(view.yearTotal());
    // The toggle is null for a director.
    if (m_toggle)
        m_toggle->setHoliday(view.holiday);
    // Set again on each apply, so a header left open past midnight shows the new day at the next
    // refresh.
    m_date->setText(format::dayLabel(format::todayKey()));
    if (newLook)
        update(); // the gradient tells the mode
}

// Only the direction of the outer layout changes: narrow puts the titles above the amounts, wide
// puts them side by side.
void Hero::setNarrow(bool narrow)
{
    m_outer->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void Hero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Faint, in the far corner from the title.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Placed by hand, as no layout manages the logo. It overhangs the edge by 20 px at the side
    // and 24 px below, and the widget clips it. Left to right at 800 by 240, the 150 px logo goes
    // to x 670, y 114; right to left, x is -20.
    m_logo->move(rtl ? -20 : width() - m_logo->width() + 20, height() - m_logo->height() + 24);
}

void Hero::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    // Overruns are tested first, so their red wins when both flags are set; the last branch is the
    // look with neither.
    if (m_overruns) {
        g.setColorAt(0, QColor(0x7A, 0x12, 0x19));
        g.setColorAt(1, QColor(0x3E, 0x08, 0x0C));
    } else if (m_electronic) {
        g.setColorAt(0, QColor(0x1A, 0x66, 0xCC));
        g.setColorAt(1, QColor(0x0B, 0x3B, 0x8C));
    } else {
        g.setColorAt(0, QColor(0x16, 0x33, 0x5C));
        g.setColorAt(1, QColor(0x0A, 0x18, 0x30));
    }
    const qreal r = theme::current().cardRadius + 4;
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), r, r);
}

} // namespace ui::dashboard
