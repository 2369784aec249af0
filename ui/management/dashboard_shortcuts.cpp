/*
 * Offers a sideways scrolling row of round buttons that open the dashboard's destinations.
 * itemsFor picks the entries for a role, and the constructor turns each into a button that passes
 * its key to the open callback. The buttons are plain widgets, not QPushButtons, so tapping, press
 * feedback and the focus ring are added separately.
 */
#include "ui/management/dashboard_shortcuts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_hint.h"
#include "ui/frame/shell.h"
#include "ui/frame/widgets.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/shared.h"
#include "ui/management/dashboard_drawing.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"
#include "ui/management/holidays.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace models;

namespace ui::dashboard {

namespace {

// A shortcut of the dashboard's row: its disc, then its name. Reached by Tab,
// it rings its disc.
class ShortcutButton : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // QWidget repaints on gaining or losing focus when it has a focus policy, so the ring comes
    // and goes without further code.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        // At the button's width of 68 the ring starts at x 2 and is 64 px across, 2 px outside the
        // 60 px disc on every side.
        QPainter p(this);
        // The disc stands 2 px below the top; the ring goes round it.
        drawFocusRing(p, QRectF((width() - 60) / 2.0 - 2, 0, 64, 64), 32);
    }
};

} // namespace

// The flags act independently: director adds governorates in front, and sysadmin chooses which
// group ends the list. A director who is also sysadmin gets 9 entries, a user with neither role
// gets 7. The order here is the order on screen.
QList<Shortcuts::Item> Shortcuts::itemsFor(bool sysadmin, bool director)
{
    QList<Item> out;
    if (director)
        out.append({Dest::governorates, QStringLiteral("map"), QStringLiteral("المحافظات")});
    out.append({Dest::branches, QStringLiteral("storefront"), QStringLiteral("الأفرع")});
    out.append({Dest::ranking, QStringLiteral("leaderboard"), QStringLiteral("الترتيب")});
    out.append({Dest::cycle, QStringLiteral("donut_large"), QStringLiteral("النسبة")});
    out.append({Dest::people, QStringLiteral("groups"), QStringLiteral("القرّاء")});
    out.append({Dest::overruns, QStringLiteral("report"), QStringLiteral("التجاوزات")});
    if (sysadmin) {
        out.append({Dest::accountsData, QStringLiteral("dataset"), QStringLiteral("بيانات ح.ط")});
        out.append({Dest::reservations, QStringLiteral("fact_check"), QStringLiteral("تقارير الحجز")});
        out.append({Dest::cards, QStringLiteral("badge"), QStringLiteral("البطاقات")});
    } else {
        out.append({Dest::notices, QStringLiteral("campaign"), QStringLiteral("التبليغات")});
        out.append({Dest::accounts, QStringLiteral("manage_accounts"), QStringLiteral("الحسابات")});
    }
    return out;
}

Shortcuts::Shortcuts(const QList<Item> &items, std::function<void(Dest)> open, QWidget *parent)
    : QWidget(parent)
    , m_items(items)
{
    setObjectName(QStringLiteral("Shortcuts"));
    // Equal to the height of a button, so the row never needs to scroll vertically.
    setFixedHeight(92);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ShortcutsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but the row can still be wider than the screen: seven buttons of 68 px
    // with gaps of 14 need 560 px.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(14);
    const Palette &pal = PaletteOf::pal();
    for (const Item &item : items) {
        auto *b = new ShortcutButton(row);
        b->setObjectName(QStringLiteral("Shortcut"));
        b->setAccessibleName(item.label);
        b->setFixedSize(68, 92);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::StrongFocus);
        auto *col = new QVBoxLayout(b);
        // These 2 px leave room above the disc for the focus ring.
        col->setContentsMargins(0, 2, 0, 0);
        col->setSpacing(4);
        auto *disc = glyph(item.icon, 26, b);
        disc->setFixedSize(60, 60);
        // The palette is read while building, so the disc keeps these colours for the life of the
        // row.
        disc->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 30px;")
                                .arg(pal.accent.name(), pal.card.name(QColor::HexArgb), pal.cardBorder.name(QColor::HexArgb)));
        auto *label = new ElidedLabel(item.label, b);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(sized(12, QFont::DemiBold));
        tone(label, "ink");
        col->addWidget(disc, 0, Qt::AlignHCenter);
        col->addWidget(label);
        // The key and the callback are copied into the handler, since item is only a loop
        // reference and the tap comes after the constructor has returned.
        const Dest key = item.key;
        tapWith(b, [open, key] { open(key); });
        new Pressable(b);
        h->addWidget(b);
        // Filled in the order of items, so the same index in buttons() and items() means the same
        // shortcut.
        m_buttons << b;
    }
    // Keeps the buttons together at the start when the row is wider than they need.
    h->addStretch(1);
    restyle(row);
    sidewaysFade(scroll);
    setScrollContent(scroll, row);
    outer->addWidget(scroll);
}

} // namespace ui::dashboard
