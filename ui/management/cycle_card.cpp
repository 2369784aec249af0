/*
 * Lays out one branch's card a single time and fills it as often as needed. The constructor
 * creates the labels, chip and bar empty, then calls set(), where a row's values become text,
 * colour and bar fill. The chip and the bar are handed a finished colour, so a theme change runs
 * set() again on the stored row. The card's own background is painted by hand from the current
 * theme.
 */
#include "ui/management/cycle_card.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/frame/widgets.h"
#include "ui/management/grow_bar.h"
#include "ui/management/ranking.h"
#include "ui/management/shared.h"
#include "ui/management/tint_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace models;

namespace ui {

CycleCard::CycleCard(const BranchCycle &row, bool editable, std::function<void(const QString &)> onEdit,
                     QWidget *parent)
    : QWidget(parent)
    , m_row(row)
{
    setObjectName(QStringLiteral("CycleCard"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    m_name = new ElidedLabel(this);
    m_name->setObjectName(QStringLiteral("CycleBranch"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(sized(16, 800));
    tone(m_name, "ink");
    top->addWidget(m_name, 1);
    m_chip = new TintChip(QString(), QColor(), this);
    m_chip->setObjectName(QStringLiteral("CycleChip"));
    top->addWidget(m_chip, 0, Qt::AlignVCenter);
    // Without the edit right no button is made and m_edit stays null, so callers of editButton()
    // must check it.
    if (editable) {
        m_edit = iconButton(QStringLiteral("edit"), 20, this);
        m_edit->setObjectName(QStringLiteral("CycleEdit"));
        m_edit->setToolTip(QStringLiteral("تعديل الدورة الشهرية لهذا الفرع"));
        m_edit->setAccessibleName(QStringLiteral("تعديل الدورة الشهرية لهذا الفرع"));
        m_edit->setFocusPolicy(Qt::StrongFocus);
        // The id is read from m_row at the click, not from the constructor's row, so a card
        // refilled by set() edits the branch it shows now.
        connect(m_edit, &QPushButton::clicked, this, [this, onEdit] {
            if (onEdit)
                onEdit(m_row.branch.id);
        });
        top->addWidget(m_edit, 0, Qt::AlignVCenter);
    }
    col->addLayout(top);
    auto *figures = new QWidget(this);
    auto *flow = new FlowLayout(figures, 28, 6);
    // Each call appends its value label to m_figures, so the order of the two calls below fixes
    // the indices set() writes to: 0 is the cycle, 1 the amount.
    const auto add = [&](const QString &caption, bool strong) {
        auto *box = new QWidget(figures);
        auto *c = new QVBoxLayout(box);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(1);
        c->addWidget(label(caption, 12.5, QFont::Normal, "muted", box));
        QLabel *v = label(QString(), strong ? 16 : 14.5, strong ? 800 : 600, "ink", box);
        v->setObjectName(caption);
        c->addWidget(v);
        m_figures << v;
        flow->addWidget(box);
    };
    add(QStringLiteral("الدورة الشهرية"), false);
    add(QStringLiteral("مبلغ الترحيل الشهري"), true);
    col->addWidget(figures);
    m_bar = new GrowBar(8, this);
    col->addWidget(m_bar);
    set(row);
    restyle(this);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        set(m_row);
        restyle(this);
    });
}

void CycleCard::set(const BranchCycle &row)
{
    // On a theme change `row` is m_row itself, so m_row must not be cleared before `row` has been
    // read.
    m_row = row;
    setProperty("branchId", row.branch.id);
    const QColor grade = admin_home::gradeColor(this, row.grade);
    m_name->setText(row.branch.name);
    m_chip->setText(ranking::gradeChipText(row.percentage, row.grade));
    m_chip->setColor(grade);
    // A cycle of 0 or less shows as a dash, while the amount is printed even when it is 0.
    m_figures[0]->setText(row.branch.monthlyCycle > 0 ? format::moneyIqd(row.branch.monthlyCycle) : QStringLiteral("—"));
    m_figures[1]->setText(format::moneyIqd(row.amount));
    // The bar takes a fraction: 75 percent becomes 0.75, and a row without a percentage gives an
    // empty bar.
    m_bar->setValue(row.percentage ? *row.percentage / 100.0 : 0, grade);
    update();
}

QString CycleCard::chipText() const { return m_chip->text(); }

QStringList CycleCard::figureTexts() const
{
    QStringList out;
    for (QLabel *l : m_figures)
        out << l->text();
    return out;
}

void CycleCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    p.setPen(QPen(t.pal.cardBorder, 1));
    p.setBrush(t.pal.card);
    // The half-pixel inset keeps the 1-pixel outline inside the widget; on the bare rect half of
    // it would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.cardRadius, t.cardRadius);
}

} // namespace ui
