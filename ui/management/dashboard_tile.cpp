/*
 * Shows one figure as a tappable card, driven by a single Spec value. set() compares the new Spec
 * with the stored one, updates the child widgets and stores it last; paintEvent() and tap() then
 * read the edge colour and the destination from that stored copy. The value row is a stack of two
 * pages, a counting amount and a plain text, and the Spec decides which one is in front. A theme
 * change sends the same Spec through set() again.
 */
#include "ui/management/dashboard_tile.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "ui/frame/count_up.h"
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
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace models;

namespace ui::dashboard {

Tile::Tile(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Tile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 18, 16, 14);
    col->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    m_icon = glyph(QStringLiteral("circle"), 20, this);
    m_icon->setFixedSize(36, 36);
    m_title = new ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("TileTitle"));
    m_title->setFont(sized(14, QFont::Bold));
    top->addWidget(m_icon);
    top->addWidget(m_title, 1);
    col->addLayout(top);
    m_value = new QStackedWidget(this);
    m_amount = new CountUp(0, sized(24, 800), PaletteOf::pal().ink, dinar, m_value);
    m_amount->setObjectName(QStringLiteral("TileAmount"));
    m_text = textLabel(QString(), 24, 800, m_value);
    m_text->setObjectName(QStringLiteral("TileText"));
    m_value->addWidget(m_amount);
    m_value->addWidget(m_text);
    // The height comes from the font both pages use, so the tile does not change height when the
    // value switches between amount and text.
    m_value->setFixedHeight(QFontMetrics(sized(24, 800)).height() + 4);
    col->addWidget(m_value);
    m_subtitle = new ElidedLabel(this);
    m_subtitle->setObjectName(QStringLiteral("TileSubtitle"));
    m_subtitle->setFont(sized(12.5));
    col->addWidget(m_subtitle);
    tapWith(this, [this] { tap(); });
    new HoverLift(this);
    new Pressable(this);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        // The copy is taken before the title is cleared. With a non-empty title, the cleared one
        // makes both the equality test and the icon test in set() see a change, so the colours are
        // read again from the new palette.
        Spec s = m_spec;
        m_spec.title.clear(); // repaint every part in the new look
        set(s);
    });
}

bool Tile::Spec::operator==(const Spec &o) const
{
    return icon == o.icon && color == o.color && title == o.title && amount == o.amount && text == o.text
           && subtitle == o.subtitle && opens == o.opens;
}

void Tile::set(const Spec &spec)
{
    if (spec == m_spec)
        return; // nothing to repaint
    const Palette &pal = PaletteOf::pal();
    // The icon is restyled only for a new glyph or colour, or when the title goes between empty
    // and set; the theme handler relies on that last test.
    if (spec.icon != m_spec.icon || spec.color != m_spec.color || spec.title.isEmpty() != m_spec.title.isEmpty()) {
        setGlyph(m_icon, spec.icon, 20);
        sheet(m_icon, QStringLiteral("color: %1; background: %2; border-radius: %3px;")
                          .arg(spec.color.name(), theme::alpha(spec.color, 0.14).name(QColor::HexArgb))
                          .arg(qRound(theme::rr(10))));
    }
    m_title->setText(spec.title);
    colour(m_title, pal.ink);
    m_subtitle->setText(spec.subtitle);
    colour(m_subtitle, pal.muted);
    // An amount wins over the text, and zero is still an amount, since the optional is tested and
    // not the number.
    if (spec.amount) {
        m_amount->setColor(pal.ink);
        m_amount->setValue(*spec.amount);
        m_value->setCurrentWidget(m_amount);
    } else {
        m_text->setText(spec.text);
        colour(m_text, pal.ink);
        m_value->setCurrentWidget(m_text);
    }
    setAccessibleName(spec.title);
    // Stored only now, because the icon test above needs the previous Spec.
    m_spec = spec;
    update();
}

QString Tile::valueText() const
{
    if (m_spec.amount)
        return format::money(*m_spec.amount) + dinar;
    return m_spec.text;
}

void Tile::tap() { ShellScope::openAt(this, m_spec.opens); }

void Tile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setTransform(cardTransform(this));
    const qreal r = theme::current().cardRadius;
    paintCard(p, this, r);
    // The clip cuts the 4-high bar to the card's rounded corners; filled as a bare rectangle it
    // would stick out of them.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    p.setClipPath(clip);
    p.fillRect(QRectF(0, 0, width(), 4), m_spec.color);
    if (hasFocus()) {
        p.setClipping(false);
        p.setPen(QPen(PaletteOf::pal().accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), r, r);
    }
}

} // namespace ui::dashboard
