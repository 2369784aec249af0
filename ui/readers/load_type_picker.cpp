/*
 * Shows the two common classes as segments and folds the rarer ones into a section of chips and
 * tick rows. A click runs through report() to the callback and leaves m_type alone; setType()
 * stores the value and refresh() then derives the checks, hint, styles and the high-load card from
 * it. setMore() opens or folds the section, by animating its maximum height or at once. The
 * constructor has to fill the chip and tick lists before its first refresh(), which indexes them.
 */
#include "ui/readers/load_type_picker.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/records/bills.h"
#include "ui/frame/labels.h"
#include "ui/frame/more_arrow.h"
#include "ui/frame/motion.h"
#include "ui/frame/segments.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QVariant>
#include <QVariantAnimation>

namespace ui {

using models::AccountType;

namespace {

// A choice chip: filled with the accent when chosen.
QPushButton *choiceChip(const QString &label, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    // A checkable button flips its own check when clicked, before anyone has accepted the choice;
    // refresh() sets it again from m_type.
    b->setCheckable(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    return b;
}

// A rounded, lightly tinted ground that holds the two tick rows together.
class HighCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::alpha(pal.accent, 0.08));
        const qreal r = theme::rr(12);
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
};

} // namespace

// Starts unfolded when the type is one of the rarer classes, so the chosen chip is in view from
// the start.
LoadTypePicker::LoadTypePicker(AccountType type, std::function<void(AccountType)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_type(type)
    , m_onChanged(std::move(onChanged))
    , m_more(!common(type))
    , m_open(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("LoadTypePicker"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_segments = new Segments({{models::name(AccountType::home), QStringLiteral("منزلي"), {}, {}},
                               {models::name(AccountType::commercial), QStringLiteral("تجاري"), {}, {}}},
                              this);
    for (const AccountType t : {AccountType::home, AccountType::commercial})
        m_segments->button(models::name(t))->setFocusPolicy(Qt::StrongFocus);
    // The segments carry model names as their values, so the name is turned back into a type here.
    connect(m_segments, &Segments::chosen, this, [this](const QString &value) {
        report(models::accountTypeFromName(value));
    });
    top->addWidget(m_segments, 1);
    m_arrowSlot = new QWidget(this);
    auto *slot = new QHBoxLayout(m_arrowSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    m_arrow = new MoreArrow(m_more, QStringLiteral("المزيد"), [this] { setMore(!m_more); }, QString(), m_arrowSlot);
    m_arrow->setFocusPolicy(Qt::StrongFocus);
    slot->addWidget(m_arrow);
    top->addWidget(m_arrowSlot);
    col->addLayout(top);

    m_section = new QWidget(this);
    m_section->setObjectName(QStringLiteral("LoadTypeMore"));
    auto *sec = new QVBoxLayout(m_section);
    sec->setContentsMargins(0, 0, 0, 0);
    sec->setSpacing(8);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The order is a contract: the connections below, chosen[] in refresh() and callers of chip()
    // all go by these indexes.
    const QStringList labels{QStringLiteral("زراعي"), QStringLiteral("حكومي"), QStringLiteral("أحمال عالية")};
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = choiceChip(labels[i], m_section);
        b->setObjectName(QStringLiteral("LoadTypeChip%1").arg(i));
        chips->addWidget(b);
        m_chips << b;
    }
    chips->addStretch(1);
    connect(m_chips[0], &QPushButton::clicked, this, [this] { report(AccountType::agricultural); });
    connect(m_chips[1], &QPushButton::clicked, this, [this] { report(AccountType::government); });
    // From commercialHigh this reports commercialHigh again, from home it reports industrial.
    connect(m_chips[2], &QPushButton::clicked, this, [this] {
        // Already high load: the rows below say which one.
        report(highLoad(m_type) ? m_type : AccountType::industrial);
    });
    sec->addLayout(chips);

    m_highCard = new HighCard(m_section);
    m_highCard->setObjectName(QStringLiteral("LoadTypeHigh"));
    auto *rows = new QVBoxLayout(m_highCard);
    rows->setContentsMargins(8, 6, 8, 6);
    rows->setSpacing(2);
    // refresh() walks the rows by index with its own list of types and labels, so the order has to
    // be the same in both places.
    const std::pair<AccountType, QString> ticks[] = {{AccountType::commercialHigh, QStringLiteral("تجاري")},
                                                     {AccountType::industrial, QStringLiteral("صناعي")}};
    for (const auto &[t, label] : ticks) {
        auto *b = new QPushButton(label, m_highCard);
        b->setObjectName(QStringLiteral("LoadTypeTick_") + models::name(t));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(36);
        // The capture t = t copies the structured binding into a variable of its own; the loop's t
        // is gone by the time of a click.
        connect(b, &QPushButton::clicked, this, [this, t = t] { report(t); });
        rows->addWidget(b);
        m_ticks << b;
    }
    sec->addWidget(m_highCard);
    col->addWidget(m_section);

    // The value is the open share from 0 to 1: at 0.5 a section that wants 120 is limited to 60.
    // The hint is read at each step, so the limit follows when the high-load card appears or goes.
    connect(m_open, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_section->setMaximumHeight(int(v.toReal() * m_section->sizeHint().height()));
    });
    // The limit is lifted at the end so the section can grow later. Only now is a folding section
    // hidden, as it has to stay visible while it shrinks.
    connect(m_open, &QVariantAnimation::finished, this, [this] {
        m_section->setMaximumHeight(QWIDGETSIZE_MAX);
        m_section->setVisible(m_more);
    });
    m_section->setVisible(m_more);
    refresh();
    // The style sheets hold colours as text, so a change of theme reaches them only by building
    // them again.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &LoadTypePicker::refresh);
}

// Names the chosen class beside the arrow only while it is out of sight: folded with a rarer type.
// Unfolded, or with home or commercial, the hint is empty.
QString LoadTypePicker::arrowHint() const
{
    return !m_more && !common(m_type) ? models::billTypeLabel(m_type) : QString();
}

void LoadTypePicker::report(AccountType t)
{
    // The callback may be empty; the choice is then dropped.
    if (m_onChanged)
        m_onChanged(t);
}

// Opens the section only when the type really changes to a rarer one, so passing the same type
// again does not reopen a section the user has folded. It never folds the section itself.
void LoadTypePicker::setType(AccountType type)
{
    const bool changed = type != m_type;
    m_type = type;
    if (changed && !common(type))
        setMore(true);
    // Runs for an unchanged type too: an owner who refuses a choice passes the old type back, and
    // this undoes the check that the click flipped.
    refresh();
}

void LoadTypePicker::setMore(bool open)
{
    if (open == m_more)
        return;
    m_more = open;
    m_arrow->setOpen(open);
    // A stopped animation does not emit finished, so the handler that hides the section or lifts
    // its limit cannot run for the move being replaced.
    m_open->stop();
    // Without motion the end state is set at once. The limit is lifted here as well, since an
    // animation stopped halfway may have left a small one.
    if (reducedMotion() || !isVisible()) {
        m_section->setMaximumHeight(QWIDGETSIZE_MAX);
        m_section->setVisible(open);
    } else {
        // Limited before it is shown, or an opening section would appear at full height before the
        // first step.
        m_section->setMaximumHeight(open ? 0 : m_section->height());
        m_section->setVisible(true);
        m_open->setStartValue(open ? 0.0 : 1.0);
        m_open->setEndValue(open ? 1.0 : 0.0);
        m_open->setDuration(260);
        m_open->setEasingCurve(QEasingCurve::OutCubic);
        m_open->start();
    }
    // The hint depends on m_more, so it has to be worked out again after the fold.
    refresh();
}

void LoadTypePicker::refresh()
{
    const Palette &pal = PaletteOf::pal();
    // A rarer class has no segment, and without the clearing the old one would still look chosen.
    if (common(m_type))
        m_segments->setSelected(models::name(m_type));
    else
        m_segments->clearSelection();
    m_arrow->setHint(arrowHint());
    // In the order of the chips. Both high-load types light the third chip, and the tick rows tell
    // them apart.
    const bool chosen[] = {m_type == AccountType::agricultural, m_type == AccountType::government, highLoad(m_type)};
    const QString chipSheet =
        QStringLiteral("QPushButton { border-radius: 18px; padding: 4px 14px; border: 1px solid %1; color: %2;"
                       " background: transparent; font-weight: 600; }"
                       " QPushButton:checked { background: %3; border-color: %3; color: white; }"
                       " QPushButton:focus { border: 2px solid %4; }")
            .arg(colorName(pal.line), colorName(pal.ink), colorName(pal.accent), colorName(pal.ink));
    for (int i = 0; i < 3; ++i) {
        m_chips[i]->setChecked(chosen[i]);
        m_chips[i]->setStyleSheet(chipSheet);
    }
    m_highCard->setVisible(highLoad(m_type));
    const AccountType tickTypes[] = {AccountType::commercialHigh, AccountType::industrial};
    for (int i = 0; i < 2; ++i) {
        const bool on = m_type == tickTypes[i];
        // The tick is part of the label's text, so the whole label is written anew each time; the
        // spaces of the other row hold roughly the tick's place.
        m_ticks[i]->setChecked(on);
        // The tick sits at the row's end, drawn from the icon font.
        m_ticks[i]->setText((on ? QStringLiteral("✓  ") : QStringLiteral("     ")) +
                            (i == 0 ? QStringLiteral("تجاري") : QStringLiteral("صناعي")));
        m_ticks[i]->setStyleSheet(QStringLiteral("QPushButton { text-align: right; border: 2px solid transparent;"
                                                 " border-radius: 8px; padding: 4px 10px; background: transparent;"
                                                 " color: %1; font-weight: %2; }"
                                                 " QPushButton:focus { border-color: %3; }")
                                      .arg(colorName(on ? pal.accent : pal.ink),
                                           on ? QStringLiteral("700") : QStringLiteral("500"), colorName(pal.accent)));
    }
}

} // namespace ui
