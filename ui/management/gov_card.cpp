/*
 * Draws the card of one governorate: a percent ring, title, state line, rank chip, four figures
 * and two buttons. GovCard::set() is the single path for data: it stores the inputs, derives the
 * grade and its colour, and passes them to the ring and the labels; the constructor calls it once
 * the child widgets exist. GovRing animates from the fraction now drawn to the new one and paints
 * it as one or two arcs. The buttons lead to chooseScope(), which stores the governorate as the
 * scope and then opens Dest::home, and to openInventory().
 */
#include "ui/management/gov_card.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/names.h"
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/records/standings.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/frame/shell.h"
#include "ui/frame/widgets.h"
#include "ui/management/shared.h"
#include "ui/management/branch_page.h"
#include "ui/management/gov_scope.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/tint_chip.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariant>
#include <QVariantAnimation>
#include <algorithm>

using namespace models;

namespace ui {
// ---- GovRing ----------------------------------------------------------------------------------

GovRing::GovRing(QWidget *parent)
    : QWidget(parent)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("GovRing"));
    setFixedSize(74, 74);
    m_anim->setDuration(900);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toReal();
        update();
    });
}

// Turns the percent into a fraction of a full turn and moves the ring to it. The result is held to
// 0 to 2, so 130 gives 1.3, while 250 stops at 2.0 although centreText() still prints 250%. No
// percent draws as 0.
void GovRing::set(std::optional<double> percent, const QColor &color)
{
    const qreal target = percent ? qBound(0.0, *percent / 100.0, 2.0) : 0.0;
    const bool same = m_percent == percent && m_color == color;
    m_percent = percent;
    m_color = color;
    // An unchanged value returns before stop(), so a running animation is left to finish.
    if (same)
        return;
    m_anim->stop();
    // qFuzzyCompare() does not work when one side is 0, so both sides are shifted by 1. With
    // reduced motion, or when a ring at rest changes only its colour, the value is set at once.
    if (platform::motion().reduced() || qFuzzyCompare(m_shown + 1, target + 1)) {
        m_shown = target;
        update();
        return;
    }
    // Starting from m_shown, not from 0, lets a value that arrives mid-animation carry on without
    // a jump.
    m_anim->setStartValue(m_shown);
    m_anim->setEndValue(target);
    m_anim->start();
}

QString GovRing::centreText() const
{
    return m_percent ? QString::number(qRound64(*m_percent)) + QLatin1Char('%') : QStringLiteral("—");
}

void GovRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette &pal = PaletteOf::pal();
    // The inset of 4 leaves room for half of the 7-wide pen, 3.5, so the stroke is not cut at the
    // widget's edge.
    const QRectF outer = QRectF(rect()).adjusted(4, 4, -4, -4);
    QPen track(theme::alpha(pal.line, 0.5), 7);
    p.setPen(track);
    p.drawEllipse(outer);
    QPen arc(m_color, 7, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    const qreal first = qMin<qreal>(m_shown, 1.0);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock: 90 * 16
    // starts at the top and the negative span runs clockwise. A fraction of 0.25 spans -1440, a
    // quarter turn.
    if (first > 0)
        p.drawArc(outer, 90 * 16, -int(first * 360 * 16));
    if (m_shown > 1.0) {
        // The part above a hundred, thinner, inside.
        const QColor light = QColor::fromRgbF(m_color.redF() + (1 - m_color.redF()) * 0.55,
                                              m_color.greenF() + (1 - m_color.greenF()) * 0.55,
                                              m_color.blueF() + (1 - m_color.blueF()) * 0.55);
        // Each channel of the light colour lies 55% of the way to white: 0.2 becomes 0.2 + 0.8 *
        // 0.55 = 0.64.
        p.setPen(QPen(light, 3, Qt::SolidLine, Qt::RoundCap));
        // At 1.3 the outer ring is full and this arc spans the remaining 0.3 of a turn, about 108
        // degrees.
        p.drawArc(outer.adjusted(7, 7, -7, -7), 90 * 16, -int((m_shown - 1.0) * 360 * 16));
    }
    p.setPen(pal.ink);
    p.setFont(sized(15, 800));
    p.drawText(rect(), Qt::AlignCenter, centreText());
}

// ---- GovCard ----------------------------------------------------------------------------------


GovCard::GovCard(const Gov &gov, int rank, const AdminLimits &limits, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GovCard"));
    new HoverLift(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 16, 18, 12);
    col->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    m_ring = new GovRing(this);
    top->addWidget(m_ring);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = label({}, 20, 800, "ink", this, LabelFit::elide);
    m_title->setObjectName(QStringLiteral("GovTitle"));
    texts->addWidget(m_title);
    m_state = label({}, 13.5, QFont::DemiBold, "muted", this, LabelFit::elide);
    m_state->setObjectName(QStringLiteral("GovState"));
    texts->addWidget(m_state);
    top->addLayout(texts, 1);
    m_rankChip = new TintChip({}, PaletteOf::pal().accent2, this);
    m_rankChip->setObjectName(QStringLiteral("RankChip"));
    top->addWidget(m_rankChip, 0, Qt::AlignTop);
    col->addLayout(top);
    m_figures = new QWidget(this);
    new FlowLayout(m_figures, 24, 8);
    col->addWidget(m_figures);
    col->addWidget(divider(this));
    auto *buttons = new QWidget(this);
    auto *flow = new FlowLayout(buttons, 8, 6);
    m_scope = new QPushButton(icons::icon(QStringLiteral("filter_alt"), PaletteOf::pal().accent, 18),
                              QStringLiteral("عرض البرنامج على هذه المحافظة"), buttons);
    m_scope->setObjectName(QStringLiteral("ChooseGov"));
    m_scope->setProperty("kind", QStringLiteral("tonal"));
    connect(m_scope, &QPushButton::clicked, this, &GovCard::chooseScope);
    flow->addWidget(m_scope);
    m_inventory = new QPushButton(icons::icon(QStringLiteral("inventory_2"), PaletteOf::pal().accent, 18),
                                  QStringLiteral("الجرد السنوي"), buttons);
    m_inventory->setObjectName(QStringLiteral("GovInventory"));
    m_inventory->setProperty("kind", QStringLiteral("text"));
    connect(m_inventory, &QPushButton::clicked, this, &GovCard::openInventory);
    flow->addWidget(m_inventory);
    col->addWidget(buttons);
    set(gov, rank, limits);
}

namespace {

bool sameLimits(const AdminLimits &a, const AdminLimits &b)
{
    return a.pctGood == b.pctGood && a.pctMin == b.pctMin && a.warnDays == b.warnDays && a.lateDays == b.lateDays;
}

} // namespace

void GovCard::set(const Gov &gov, int rank, const AdminLimits &limits)
{
    // A reload that moved nothing of this governorate leaves its card alone.
    if (m_set && gov == m_gov && rank == m_rank && sameLimits(limits, m_limits))
        return;
    m_set = true;
    m_rank = rank;
    m_limits = limits;
    // stateText() reads m_gov and m_grade, and figureTexts() reads m_gov, so these members are
    // stored before either is called.
    m_gov = gov;
    const CycleGrade grade = limits.grade(gov.percent());
    m_grade = grade;
    const QColor color = admin_home::gradeColor(this, grade);
    m_ring->set(gov.percent(), color);
    m_title->setText(names::governorate(gov.governorate)); // "بلا محافظة" for the branches of none
    m_state->setText(stateText());
    // Only a governorate with branches and a grade gets the grade colour. The label is reused
    // between calls, so the other case clears its style sheet before applying the muted tone.
    if (gov.branchCount && grade != CycleGrade::none) {
        oversight::paint(m_state, color);
    } else {
        m_state->setStyleSheet(QString());
        tone(m_state, "muted");
        m_state->setProperty("paintColor", PaletteOf::pal().muted);
    }
    m_rankChip->setText(QStringLiteral("#") + QString::number(rank));
    // The figures are labels only: made anew.
    QLayout *flow = m_figures->layout();
    // takeAt() hands over the layout item but not its widget, so the two are freed separately; the
    // widget goes through deleteLater(), once control returns to the event loop.
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    flow->addWidget(oversight::figure(QStringLiteral("جباية الشهر"), format::money(gov.monthAmount) + QStringLiteral(" د.ع"),
                               true, m_figures));
    flow->addWidget(oversight::figure(QStringLiteral("السنة لغاية اليوم"),
                               format::money(gov.yearAmount) + QStringLiteral(" د.ع"), false, m_figures));
    flow->addWidget(oversight::figure(QStringLiteral("الدورة الشهرية"),
                               gov.cycle ? format::money(gov.cycle) : QStringLiteral("—"), false, m_figures));
    flow->addWidget(
        oversight::figure(QStringLiteral("مبالغ متأخرة"),
                   gov.lateDays ? QString::number(gov.lateDays) + QStringLiteral(" يوم") : QStringLiteral("لا يوجد"),
                   false, m_figures));
    m_figures->setProperty("texts", figureTexts());
    const bool branches = gov.branchCount > 0;
    // A governorate without a name would store the empty scope: all of them,
    // where its branches show.
    m_scope->setEnabled(branches && !gov.governorate.isEmpty());
    m_scope->setToolTip(gov.governorate.isEmpty() ? QStringLiteral("الأفرع بلا محافظة تظهر عند عرض كل المحافظات")
                                                  : QString());
    m_inventory->setEnabled(branches);
    update();
}

QString GovCard::stateText() const
{
    if (m_gov.branchCount == 0)
        return QStringLiteral("لا توجد أفرع بعد");
    return QString::number(m_gov.branchCount) + QStringLiteral(" فرع • ") +
           (m_grade == CycleGrade::none ? QStringLiteral("بلا دورة") : label(m_grade));
}

// Builds the same four strings that set() shows, in the same order: month, year, cycle, late days.
// set() publishes them as the "texts" property, so a new format has to be written in both places.
QStringList GovCard::figureTexts() const
{
    return {format::money(m_gov.monthAmount) + QStringLiteral(" د.ع"),
            format::money(m_gov.yearAmount) + QStringLiteral(" د.ع"),
            m_gov.cycle ? format::money(m_gov.cycle) : QStringLiteral("—"),
            m_gov.lateDays ? QString::number(m_gov.lateDays) + QStringLiteral(" يوم") : QStringLiteral("لا يوجد")};
}

void GovCard::chooseScope()
{
    if (!m_scope->isEnabled())
        return;
    // The lambda captures nothing and takes its data as parameters, because parameters are copied
    // into the coroutine frame while captures would die with the temporary lambda after the first
    // suspension. QPointer turns null if the card is deleted during the wait.
    [](QPointer<GovCard> card, QString governorate) -> QCoro::Task<> {
        auto t = attempt(card, action([governorate] { GovScope::choose(governorate); }));
        const bool ok = co_await std::move(t);
        // Navigation needs a successful store and a card still on screen, so a user who has moved
        // on is not pulled away from the new page.
        if (ok && card && card->isVisible())
            ShellScope::openAt(card, Dest::home);
    }(QPointer<GovCard>(this), m_gov.governorate);
}

void GovCard::openInventory()
{
    if (!m_inventory->isEnabled())
        return;
    auto *page = new InventoryPage(governorates_page::governorateSource(m_gov.governorate, m_gov.branchIds), false);
    admin_home::open(this, page);
}

void GovCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(cardTransform(this));
    const theme::Theme &t = theme::current();
    p.setPen(QPen(t.pal.cardBorder, 1));
    p.setBrush(t.pal.card);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.cardRadius, t.cardRadius);
}

} // namespace ui
