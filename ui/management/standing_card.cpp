/*
 * Draws one ranked entry as a card: a painted disc with the rank, text labels, a tinted grade chip
 * and a proportional bar. The constructor builds the parts that its two flags call for, and set()
 * then fills them, so the first fill and later updates take the same path. The rank, the entry and
 * the maximum stay in members so that a theme change can run set() again on the same figures. The
 * card's background and the disc are drawn in paintEvent() from those members and the badge's
 * geometry.
 */
#include "ui/management/standing_card.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/reports/oversight.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/widgets.h"
#include "ui/management/shared.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_select.h"
#include "ui/management/grow_bar.h"
#include "ui/management/tint_chip.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/ranking.h"
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

using namespace models;

namespace ui {

namespace {

// Makes an empty muted label and appends it to `out`, so the order of the calls fixes the index
// set() later writes to. The caption becomes only the object name; the visible text comes from
// set().
QLabel *figure(const QString &caption, QWidget *parent, QList<QLabel *> &out)
{
    auto *l = new QLabel(parent);
    l->setObjectName(caption);
    l->setTextFormat(Qt::PlainText);
    l->setFont(sized(13));
    tone(l, "muted");
    out << l;
    return l;
}

} // namespace

// The optional is tested before it is read, so an entry without a percentage simply has no value.
bool StandingCard::hasValue(const Standing &s, bool byPercent)
{
    return byPercent ? (s.pct && *s.pct > 0) : s.amount > 0;
}

std::optional<QColor> StandingCard::medal(int rank, const Standing &s, bool byPercent)
{
    // The rank is checked before the lookup because rank - 1 indexes a table of three: rank 1
    // reads index 0, rank 3 index 2, and 0 or 4 gives none.
    if (rank < 1 || rank > 3 || !hasValue(s, byPercent))
        return std::nullopt;
    static const QRgb medals[] = {0xFFE2B33C, 0xFFA9B4C2, 0xFFC88A55};
    return QColor::fromRgba(medals[rank - 1]);
}

StandingCard::StandingCard(int rank, const Standing &s, bool byPercent, qint64 maxAmount, bool governorates,
                           QWidget *parent)
    : QWidget(parent)
    , m_rank(rank)
    , m_standing(s)
    , m_byPercent(byPercent)
    , m_governorates(governorates)
    , m_max(maxAmount)
{
    setObjectName(QStringLiteral("StandingCard"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    m_badge = new QWidget(this); // the rank's disc, painted by the card
    m_badge->setObjectName(QStringLiteral("StandingBadge"));
    m_badge->setFixedSize(38, 38);
    // The badge only reserves 38 by 38 pixels in the layout; mouse events over it go to the card
    // beneath.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    top->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("StandingTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(sized(16, 800));
    tone(m_title, "ink");
    texts->addWidget(m_title);
    // Without governorates m_subtitle stays null, which set() and subtitle() test for.
    if (governorates) {
        m_subtitle = new ElidedLabel(this);
        m_subtitle->setObjectName(QStringLiteral("StandingSubtitle"));
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setFont(sized(12.5));
        tone(m_subtitle, "muted");
        texts->addWidget(m_subtitle);
    }
    top->addLayout(texts, 1);
    // The top row ends with the chip by percentage and with the amount otherwise. By amount the
    // chip moves to the figures row, so m_chip is set either way, while m_amount stays null by
    // percentage.
    if (byPercent) {
        m_chip = new TintChip(QString(), QColor(), this);
        m_chip->setObjectName(QStringLiteral("StandingChip"));
        top->addWidget(m_chip, 0, Qt::AlignVCenter);
    } else {
        m_amount = new QLabel(this);
        m_amount->setObjectName(QStringLiteral("StandingAmount"));
        m_amount->setFont(sized(17, 800));
        tone(m_amount, "accent");
        top->addWidget(m_amount, 0, Qt::AlignVCenter);
    }
    col->addLayout(top);
    m_bar = new GrowBar(7, this);
    col->addWidget(m_bar);
    auto *under = new QWidget(this);
    auto *flow = new FlowLayout(under, 22, 6);
    // By percentage m_figures holds transferred, then cycle; by amount it holds cycle alone. set()
    // writes by these positions, so a figure added or moved here needs the same change there.
    if (byPercent) {
        flow->addWidget(figure(QStringLiteral("transferred"), under, m_figures));
        flow->addWidget(figure(QStringLiteral("cycle"), under, m_figures));
    } else {
        flow->addWidget(figure(QStringLiteral("cycle"), under, m_figures));
        m_chip = new TintChip(QString(), QColor(), under);
        m_chip->setObjectName(QStringLiteral("StandingChip"));
        flow->addWidget(m_chip);
    }
    col->addWidget(under);
    set(rank, s, maxAmount);
    restyle(this);
    // The grade colour and the accent were read for the look of that moment, so set() runs again
    // to fetch them anew. It then gets a reference to m_standing itself and copies the entry onto
    // itself.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        set(m_rank, m_standing, m_max);
        restyle(this);
    });
}

// Stores the entry first, since paintEvent() takes the rank and the medal from the members.
// m_byPercent then guards the parts that exist in one mode only: m_figures[1] by percentage,
// m_amount by amount.
void StandingCard::set(int rank, const Standing &s, qint64 maxAmount)
{
    m_rank = rank;
    m_standing = s;
    m_max = maxAmount;
    setProperty("standing", s.name);
    const QColor grade = admin_home::gradeColor(this, s.grade);
    m_title->setText(m_governorates ? QStringLiteral("محافظة ") + s.name : s.name);
    if (m_subtitle)
        m_subtitle->setText(QString::number(s.branchCount) + QStringLiteral(" فرع • الأفضل: ") + s.best);
    m_chip->setText(ranking::gradeChipText(s.pct, s.grade));
    m_chip->setColor(grade);
    // A cycle of 0 or less shows a dash in place of a sum.
    const QString cycle = QStringLiteral("الدورة: ") + (s.cycle > 0 ? format::money(s.cycle) : QStringLiteral("—"));
    if (m_byPercent) {
        // The bar takes a fraction: 85 percent is passed as 0.85 and a missing percentage as 0.
        // Nothing is clamped here, so 104 percent is passed as 1.04.
        m_bar->setValue(s.pct ? *s.pct / 100.0 : 0, grade);
        m_figures[0]->setText(QStringLiteral("الجباية المرحّلة: ") + format::money(s.amount));
        m_figures[1]->setText(cycle);
    } else {
        m_amount->setText(format::moneyIqd(s.amount));
        // The entry's share of the maximum: 300 of 1200 gives 0.25. The casts keep the fraction
        // that integer division would drop, and a maximum of 0 gives 0 without dividing.
        m_bar->setValue(maxAmount > 0 ? double(s.amount) / double(maxAmount) : 0, PaletteOf::pal().accent2);
        m_figures[0]->setText(cycle);
    }
    // The disc and its number are painted, not held in a label, so a new rank shows only after a
    // repaint.
    update();
}

QString StandingCard::title() const { return m_title->text(); }
QString StandingCard::subtitle() const { return m_subtitle ? m_subtitle->text() : QString(); }
QString StandingCard::chipText() const { return m_chip ? m_chip->text() : QString(); }
// Empty by percentage, where the card has no amount label.
QString StandingCard::amountText() const { return m_amount ? m_amount->text() : QString(); }

QStringList StandingCard::figureTexts() const
{
    QStringList out;
    for (QLabel *l : m_figures)
        out << l->text();
    return out;
}

void StandingCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette &pal = PaletteOf::pal();
    const theme::Theme &t = theme::current();
    p.setPen(QPen(t.pal.cardBorder, 1));
    p.setBrush(t.pal.card);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so it stays sharp and inside
    // the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.cardRadius, t.cardRadius);
    // The badge's geometry is in the card's own coordinates, so the disc follows wherever the
    // layout puts it.
    const QRectF disc = QRectF(m_badge->geometry());
    const auto gold = medal();
    p.setPen(Qt::NoPen);
    // Without a medal the disc takes a soft tint and the number the accent colour; rank 2 without
    // a value is drawn this way too.
    p.setBrush(gold ? *gold : theme::alpha(pal.soft, 0.6));
    p.drawEllipse(disc);
    p.setPen(gold ? QColor(Qt::white) : pal.accent);
    p.setFont(sized(15, 800));
    p.drawText(disc, Qt::AlignCenter, QString::number(m_rank));
}

} // namespace ui
