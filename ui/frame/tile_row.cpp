/*
 * Builds a row of icon, texts and an end widget, and paints its hover and focus marks. A press
 * reaches tap() through tapWith(), and tap() runs the action stored by setOnTap(). Without an
 * action the row shows no hover fill, yet it can still take the focus with the Tab key.
 */
#include "ui/frame/tile_row.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/motion.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

TileRow::TileRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconLabel(icon, 24, this))
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(subtitle, this))
    , m_chevron(new IconLabel(QStringLiteral("chevron_left"), 22, this))
    , m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("TileRow"));
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    // The lambda goes through tap(), which reads the action at that moment, so setOnTap() may come
    // later or replace it at any time.
    tapWith(this, [this] { tap(); }, {}, TapOption::KeepReleases);
    static_cast<IconLabel *>(m_chevron)->setTone("muted");
    m_row->setContentsMargins(12, 10, 12, 10);
    m_row->setSpacing(14);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(sized(15, 700));
    m_title->setWordWrap(true);
    tone(m_title, "ink");
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setFont(sized(13));
    m_subtitle->setWordWrap(true);
    tone(m_subtitle, "muted");
    // The label already holds this text, but the setter also adds the direction mark, hides an
    // empty line and stores the text for subtitle().
    setSubtitle(subtitle);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    m_row->addWidget(m_chevron, 0, Qt::AlignVCenter);
}

void TileRow::setSubtitle(const QString &text)
{
    // Kept apart from the label, whose copy carries the mark, so that subtitle() returns the text
    // as it was given.
    m_subtitleText = text;
    // A line that starts with Latin text (a user name, a path) still reads
    // right to left, like the rest of the page.
    m_subtitle->setText(text.isEmpty() ? text : QChar(0x200F) + text);
    m_subtitle->setVisible(!text.isEmpty());
}

QString TileRow::subtitle() const { return m_subtitleText; }
QString TileRow::title() const { return m_title->text(); }

void TileRow::setChevron(bool on) { m_chevron->setVisible(on); }

void TileRow::setTrailing(QWidget *w)
{
    // The row deletes the widget it replaces, and does so later, so that the swap can be made from
    // within that widget's own signal. A null only removes the old one and does not bring the
    // chevron back.
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = w;
    if (w) {
        m_chevron->hide();
        m_row->addWidget(w, 0, Qt::AlignVCenter);
    }
}

void TileRow::setOnTap(std::function<void()> tap)
{
    m_tap = std::move(tap);
    setCursor(m_tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TileRow::tap()
{
    // A direct call skips the blocking of input that Qt applies to a disabled widget, so the state
    // is checked here too.
    if (m_tap && isEnabled())
        m_tap();
}

void TileRow::paintEvent(QPaintEvent *)
{
    const bool focus = hasFocus();
    if (!(m_hover && m_tap) && !focus)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = theme::rr(12);
    // The fill comes before the focus ring, which would otherwise be painted over.
    if (m_hover && m_tap) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::alpha(PaletteOf::pal().soft, 0.5));
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
    if (focus)
        drawFocusRing(p, QRectF(rect()), r);
}

void TileRow::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void TileRow::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

} // namespace ui
