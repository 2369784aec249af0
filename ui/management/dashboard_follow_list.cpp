/*
 * Shows the branches that need following up as rows, each with a reason and, for non-directors, a
 * button that sends a notice. setEntries stores the entries and gives m_list one branch id per
 * entry as its key, together with two callbacks that take an index into that same list. A new row
 * goes through makeRow, which builds the widgets, and then fillRow, which puts in the values; a
 * kept row goes through fillRow alone. The two methods meet through object names, so a name
 * changed in one must be changed in the other.
 */
#include "ui/management/dashboard_follow_list.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/models.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_hint.h"
#include "ui/frame/widgets.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/shared.h"
#include "ui/management/dashboard_drawing.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"
#include "ui/management/holidays.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace models;

namespace ui::dashboard {

FollowList::FollowList(Send send, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_list({this, new QVBoxLayout(this), 0, {}, 2, false}, 0, {})
{
    // layout() is already valid here, because the QVBoxLayout made for m_list in the initializer
    // list installs itself on this widget.
    setObjectName(QStringLiteral("FollowList"));
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
}

QWidget *FollowList::makeRow(const FollowUp &entry)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("FollowRow"));
    row->setProperty("branchId", entry.branch.id);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 8);
    h->setSpacing(10);
    auto *disc = glyph(QStringLiteral("priority_high"), 18, row);
    disc->setObjectName(QStringLiteral("FollowDisc"));
    disc->setFixedSize(34, 34);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ElidedLabel(row);
    name->setObjectName(QStringLiteral("FollowName"));
    name->setFont(sized(14.5, QFont::Bold));
    auto *reason = new ElidedLabel(row);
    reason->setObjectName(QStringLiteral("FollowReason"));
    reason->setFont(sized(13, QFont::DemiBold));
    texts->addWidget(name);
    texts->addWidget(reason);
    auto *gov = textLabel(QString(), 13, QFont::Normal, row);
    gov->setObjectName(QStringLiteral("FollowGovernorate"));
    auto *send = iconButton(QStringLiteral("send"), 20, row);
    send->setObjectName(QStringLiteral("FollowSend"));
    send->setProperty("kind", QStringLiteral("tonal"));
    send->setToolTip(QStringLiteral("إرسال تبليغ للفرع"));
    send->setAccessibleName(QStringLiteral("إرسال تبليغ للفرع"));
    send->setFocusPolicy(Qt::StrongFocus);
    // The handler keeps only the id and looks the entry up in m_entries at the click, so a row
    // that outlives several setEntries calls still sends current data. A branch no longer listed
    // sends nothing.
    const QString id = entry.branch.id;
    connect(send, &QPushButton::clicked, this, [this, id] {
        for (const FollowUp &e : m_entries)
            if (e.branch.id == id && m_send) {
                m_send(e);
                return;
            }
    });
    h->addWidget(disc);
    h->addLayout(texts, 1);
    h->addWidget(gov);
    h->addWidget(send);
    return row;
}

void FollowList::fillRow(QWidget *row, const FollowUp &e, bool director)
{
    // Colour and wording split the reasons differently: only warned is orange, while only lowMonth
    // gets the low-month text. The others give the age, so an oldestAge of 12 reads "مبالغ متأخرة
    // 12 يوم".
    const Palette &pal = PaletteOf::pal();
    const QColor c = e.reason == FollowUp::Reason::warned ? admin_home::orange(row)
                                                          : admin_home::gradeColor(row, CycleGrade::low);
    auto *disc = row->findChild<QLabel *>(QStringLiteral("FollowDisc"));
    sheet(disc, QStringLiteral("color: %1; background: %2; border-radius: 17px;")
                    .arg(c.name(), theme::alpha(c, 0.15).name(QColor::HexArgb)));
    auto *name = row->findChild<ElidedLabel *>(QStringLiteral("FollowName"));
    name->setText(e.branch.name);
    colour(name, pal.ink);
    auto *reason = row->findChild<ElidedLabel *>(QStringLiteral("FollowReason"));
    reason->setText(e.reason == FollowUp::Reason::lowMonth
                        ? QStringLiteral("نسبة الشهر منخفضة")
                        : QStringLiteral("مبالغ متأخرة ") + QString::number(e.oldestAge) + QStringLiteral(" يوم"));
    colour(reason, c);
    auto *gov = row->findChild<QLabel *>(QStringLiteral("FollowGovernorate"));
    gov->setText(e.branch.governorate);
    colour(gov, pal.muted);
    // A director sees the governorate in place of the send button; other users see the reverse.
    gov->setVisible(director);
    row->findChild<QPushButton *>(QStringLiteral("FollowSend"))->setVisible(!director);
}

void FollowList::setEntries(const QList<FollowUp> &entries, bool director)
{
    m_entries = entries;
    QStringList keys;
    keys.reserve(entries.size());
    for (const FollowUp &e : entries)
        keys << e.branch.id;
    // Only the rows shown are made and filled; one further down is made
    // when "more" brings it in.
    const QList<FollowUp> list = entries;
    // Both callbacks hold their own copy of the entries, since a row may be built long after this
    // call returns. Index i therefore keeps matching the keys passed with it.
    ItemBuilder item = [this, list, director](QWidget *, int i) -> QWidget * {
        QWidget *row = makeRow(list.at(i));
        fillRow(row, list.at(i), director);
        return row;
    };
    m_list.update(keys, item, [this, list, director](QWidget *row, int i) { fillRow(row, list.at(i), director); });
}

// The result can be shorter than m_list.visibleRows(), as positions without a widget are skipped.
QList<QWidget *> FollowList::visibleRows() const
{
    QList<QWidget *> out;
    // A row "more" brings is placed a moment later; until then it is not one.
    for (int i = 0; i < m_list.visibleRows(); ++i)
        if (QWidget *row = m_list.row(i))
            out << row;
    return out;
}

} // namespace ui::dashboard
