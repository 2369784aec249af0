/*
 * Draws a rounded chip with a pin, the governorate in view and, when there is a change handler, an
 * arrow, and opens a checkable menu from it. The handler decides whether the chip is a control or
 * a plain label: tooltip, cursor, focus, arrow and menu follow it. Picking an entry only tells the
 * handler; m_selected changes when the owner calls setSelected. Three selections are distinct:
 * none for all, the empty text for branches without a governorate, and a name.
 */
#include "ui/management/gov_select.h"

#include "core/icons.h"
#include "core/names.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/motion.h"
#include "ui/management/gov_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {
// Height in pixels of a menu row, used as both minimum and maximum so rows with and without the
// check icon stand equally high.
constexpr int menuRow = 48;
}

GovSelect::GovSelect(std::optional<QString> selected, OnChanged onChanged, Look look, QWidget *parent)
    : QWidget(parent)
    , m_selected(std::move(selected))
    , m_onChanged(std::move(onChanged))
    , m_look(std::move(look))
{
    setObjectName(QStringLiteral("GovSelect"));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Runs the setter on the member just initialised, so tooltip, cursor, focus and accessible
    // name get their first values.
    setOnChanged(m_onChanged);
    tapWith(this, [this] { openMenu(); }, [this] { return hasMenu(); });
    // The size depends on the theme's font, so a theme change needs a new layout as well as a
    // repaint.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void GovSelect::setSelected(const std::optional<QString> &selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
}

void GovSelect::setOnChanged(OnChanged onChanged)
{
    m_onChanged = std::move(onChanged);
    const bool menu = hasMenu();
    setToolTip(menu ? QStringLiteral("اختيار المحافظة") : QString());
    setCursor(menu ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(menu ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(text());
    updateGeometry();
    update();
}

void GovSelect::setLook(const Look &look)
{
    m_look = look;
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString GovSelect::text() const
{
    if (!m_selected)
        return m_look.allLabel;
    // The empty text is a selection of its own and takes its label from names, without the "محافظة
    // " prefix.
    if (m_selected->isEmpty())
        return names::governorate(*m_selected);
    return m_look.compact ? *m_selected : QStringLiteral("محافظة ") + *m_selected;
}

QList<GovSelect::Entry> GovSelect::entries() const
{
    QList<Entry> out;
    if (!hasMenu())
        return out;
    // An empty allLabel leaves out the all entry, and index 0 is then the first governorate.
    if (!m_look.allLabel.isEmpty())
        out.append({m_look.allLabel, std::nullopt, !m_selected});
    for (const QString &g : governorates())
        out.append({g, g, m_selected && *m_selected == g});
    if (m_look.none)
        out.append({names::governorate(QString()), QString(), m_selected && m_selected->isEmpty()});
    return out;
}

void GovSelect::choose(int i)
{
    // The list is built afresh, so i counts the entries of the present look; an index out of range
    // is ignored.
    const QList<Entry> list = entries();
    if (i < 0 || i >= list.size() || !m_onChanged)
        return;
    // The handler may rebuild the page that holds this chip.
    OnChanged handler = m_onChanged;
    // Called through the copy: if the handler destroys the chip or replaces m_onChanged, the
    // function still running stays alive.
    handler(list[i].governorate);
}

QMenu *GovSelect::openMenu()
{
    if (!hasMenu())
        return nullptr;
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("GovMenu"));
    m_menu->setLayoutDirection(Qt::RightToLeft);
    const Palette &p = PaletteOf::pal();
    m_menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; max-height: %1px; padding: 0 18px 0 18px; }")
                              .arg(menuRow));
    const QList<Entry> list = entries();
    for (int i = 0; i < list.size(); ++i) {
        QAction *a = m_menu->addAction(list[i].label);
        a->setCheckable(true);
        a->setChecked(list[i].checked);
        a->setIcon(list[i].checked ? icons::icon(QStringLiteral("check"), p.accent, 20) : QIcon());
        connect(a, &QAction::triggered, this, [this, i] { choose(i); });
    }
    m_menu->setMinimumWidth(qMax(width(), 180));
    const QPoint below = mapToGlobal(QPoint(layoutDirection() == Qt::RightToLeft ? width() : 0, height() + 4));
    // popup takes the top left corner, so in right-to-left the menu's width is subtracted to line
    // up the right edges: a chip ending at 500 with a 180 wide menu opens it at 320.
    m_menu->popup(layoutDirection() == Qt::RightToLeft ? below - QPoint(m_menu->sizeHint().width(), 0) : below);
    return m_menu;
}

QFont GovSelect::textFont() const { return theme::current().font(m_look.compact ? 12.5 : 13.5, QFont::Bold); }

QSize GovSelect::sizeHint() const
{
    const QFontMetricsF fm(textFont());
    const qreal icon = m_look.compact ? 15 : 18;
    const qreal pad = m_look.compact ? 9 : 12;
    const qreal gap = m_look.compact ? 4 : 6;
    // Padding, icon and gap must match those in paintEvent, or the text is elided at the preferred
    // width. Compact with a menu: 18 + 15 + 4 plus the text, then 4 + 15, so 56 plus the text,
    // rounded up.
    qreal w = pad * 2 + icon + gap + fm.horizontalAdvance(text());
    if (hasMenu())
        w += gap + icon;
    const int h = m_look.compact ? 30 : 36;
    return {int(std::ceil(w)), h};
}

QSize GovSelect::minimumSizeHint() const { return sizeHint(); }

void GovSelect::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette &pal = PaletteOf::pal();
    QColor fg, fill, border;
    if (m_look.onDark) {
        fg = theme::alpha(Qt::white, 0.9);
        fill = theme::alpha(Qt::white, m_hover ? 0.16 : 0.10);
        border = theme::alpha(Qt::white, 0.16);
    } else {
        fg = pal.accent;
        fill = theme::alpha(pal.soft, m_hover ? 0.9 : 0.6);
        border = pal.line;
    }
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = theme::rr(r.height() / 2);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    if (hasFocus()) {
        p.setPen(QPen(m_look.onDark ? QColor(Qt::white) : pal.accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    }
    const qreal icon = m_look.compact ? 15 : 18;
    const qreal pad = m_look.compact ? 9 : 12;
    const qreal gap = m_look.compact ? 4 : 6;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // From the start edge: pin, text, arrow.
    qreal x = rtl ? width() - pad : pad;
    // Hands out the next box from the start edge and moves x past it and a gap. Right-to-left, 100
    // wide, not compact: x starts at 88, the pin gets 70 to 88, and x becomes 64.
    auto take = [&](qreal w) {
        QRectF box = rtl ? QRectF(x - w, 0, w, height()) : QRectF(x, 0, w, height());
        x += rtl ? -(w + gap) : (w + gap);
        return box;
    };
    icons::draw(p, take(icon), QStringLiteral("location_on"), fg, icon);
    p.setPen(fg);
    p.setFont(textFont());
    const qreal arrowRoom = hasMenu() ? gap + icon : 0;
    const qreal room = qMax<qreal>(0, width() - 2 * pad - icon - gap - arrowRoom);
    const QString shown = QFontMetricsF(textFont()).elidedText(text(), Qt::ElideRight, room);
    // The box is measured on the elided text, so the arrow follows the visible words directly.
    const QRectF textBox = take(QFontMetricsF(textFont()).horizontalAdvance(shown));
    p.drawText(textBox, Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
    if (hasMenu())
        icons::draw(p, take(icon), QStringLiteral("arrow_drop_down"), fg, icon + 2);
}

void GovSelect::keyPressEvent(QKeyEvent *event)
{
    // Down opens the menu from the keyboard; without a handler the key goes on to the base class.
    if (hasMenu() && event->key() == Qt::Key_Down) {
        openMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GovSelect::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void GovSelect::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace ui
