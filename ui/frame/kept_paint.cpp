#include "ui/frame/kept_paint.h"

#include "core/theme.h"
#include "ui/frame/motion.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace ui {

quint64 KeptPaint::lookGeneration()
{
    static quint64 generation = 1;
    static const bool watching = [] {
        QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, [] { ++generation; });
        return true;
    }();
    Q_UNUSED(watching);
    return generation;
}

void copyExposed(QPainter &p, const QPixmap &picture, const QRegion &exposed)
{
    // Copied rectangle by rectangle, each under a clip of its own rectangle:
    // under a clip of several rectangles (the region Qt paints) the raster
    // engine leaves its fast copy and blend for a path that handles the
    // pixels one by one, 5 to 7 times slower. A save that changes a figure
    // at the top and a bar at the bottom exposes a few rectangles far apart;
    // a step of the backdrop's drift exposes the edges and corners of a card
    // or of the side bar, some fifty. A region cut in very many more pieces
    // is copied whole. A tall rectangle (such an edge) is copied in bands of
    // a few rows: Qt hands a taller blend to its threads, and waking them
    // costs more than the pixels.
    const qreal dpr = picture.devicePixelRatio();
    const auto copy = [&](const QRect &r) {
        constexpr int band = 40;
        for (int y = r.top(); y <= r.bottom(); y += band) {
            const QRect b(r.left(), y, r.width(), std::min(band, r.bottom() + 1 - y));
            p.save();
            p.setClipRect(b, Qt::IntersectClip);
            p.drawPixmap(QRectF(b), picture, QRectF(QPointF(b.topLeft()) * dpr, QSizeF(b.size()) * dpr));
            p.restore();
        }
    };
    if (exposed.rectCount() > 96) {
        p.drawPixmap(QPointF(0, 0), picture);
        return;
    }
    for (const QRect &r : exposed)
        copy(r);
}

void KeptPaint::drop()
{
    m_pixmap = QPixmap();
}

void KeptPaint::paint(QPainter &p, const QWidget *w, const QRegion &exposed, const Draw &draw, quint64 state)
{
    const qreal dpr = w->devicePixelRatioF();
    const QSize pixels = (QSizeF(w->size()) * dpr).toSize();
    const quint64 look = lookGeneration();
    if (pixels.isEmpty())
        return;
    if (m_pixmap.isNull() || m_pixmap.size() != pixels || m_pixmap.devicePixelRatio() != dpr || m_keptStamp != m_stamp
        || m_keptState != state || m_keptLook != look || m_keptDirection != w->layoutDirection()) {
        if (m_pixmap.size() != pixels || m_pixmap.devicePixelRatio() != dpr) {
            m_pixmap = QPixmap(pixels);
            m_pixmap.setDevicePixelRatio(dpr);
        }
        m_pixmap.fill(Qt::transparent);
        QPainter into(&m_pixmap);
        // What QPainter(widget) starts with.
        into.setFont(w->font());
        into.setPen(w->palette().color(w->foregroundRole()));
        into.setBrush(Qt::NoBrush);
        into.setBackground(w->palette().brush(w->backgroundRole()));
        into.setLayoutDirection(w->layoutDirection());
        draw(into);
        into.end();
        m_keptStamp = m_stamp;
        m_keptState = state;
        m_keptLook = look;
        m_keptDirection = w->layoutDirection();
        ++m_renders;
    }
    copyExposed(p, m_pixmap, exposed.intersected(w->rect()));
}

void KeptText::layOut(const QFont &font, Qt::LayoutDirection direction, const QString &text)
{
    if (m_layout && text == m_text && font == m_font && direction == m_direction)
        return;
    m_text = text;
    m_font = font;
    m_direction = direction;
    m_size = QSizeF(-1, -1);
    if (!m_layout)
        m_layout = std::make_unique<QTextLayout>();
    m_layout->clearLayout();
    m_layout->setText(text);
    m_layout->setFont(m_font);
    // Placed by hand in draw(), as drawText places its line.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(m_direction);
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    QTextLine line = m_layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
    }
    m_layout->endLayout();
}

qreal KeptText::advance(const QFont &font, Qt::LayoutDirection direction, const QString &text)
{
    layOut(font, direction, text);
    return m_layout->lineCount() ? m_layout->lineAt(0).horizontalAdvance() : 0;
}

void KeptText::place(const QRectF &rect, int flags)
{
    if (flags == m_flags && rect.size() == m_size)
        return;
    m_flags = flags;
    m_size = rect.size();
    const QTextLine line = m_layout->lineAt(0);
    const int align = QStyle::visualAlignment(m_direction, Qt::Alignment(flags));
    const qreal width = line.naturalTextWidth(), height = line.ascent() + line.descent();
    qreal x = 0, y = 0;
    if (align & Qt::AlignRight)
        x = rect.width() - line.horizontalAdvance();
    else if (align & Qt::AlignHCenter)
        x = (rect.width() - line.horizontalAdvance()) / 2;
    if (align & Qt::AlignBottom)
        y = rect.height() - height;
    else if (align & Qt::AlignVCenter)
        y = (rect.height() - height) / 2;
    m_at = QPointF(x, y);
    m_clipped = !(flags & Qt::TextDontClip) && !QRectF(QPointF(), rect.size()).contains(QRectF(m_at, QSizeF(width, height)));
}

QRectF KeptText::lineBox(const QFont &font, Qt::LayoutDirection direction, const QRectF &rect, int flags,
                         const QString &text)
{
    layOut(font, direction, text);
    if (m_layout->lineCount() == 0)
        return {};
    place(rect, flags);
    const QTextLine line = m_layout->lineAt(0);
    return QRectF(rect.topLeft() + m_at, QSizeF(line.naturalTextWidth(), line.ascent() + line.descent()));
}

void KeptText::draw(QPainter &p, const QRectF &rect, int flags, const QString &text)
{
    layOut(p.font(), p.layoutDirection(), text);
    if (m_layout->lineCount() == 0)
        return;
    place(rect, flags);
    if (m_clipped) {
        // drawText cuts what overflows its rectangle.
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
        m_layout->draw(&p, rect.topLeft() + m_at);
        p.restore();
        return;
    }
    m_layout->draw(&p, rect.topLeft() + m_at);
}

namespace {

class LabelTextKeeper : public QObject
{
public:
    explicit LabelTextKeeper(QLabel *label)
        : QObject(label)
        , m_label(label)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_label || event->type() != QEvent::Paint)
            return false;
        QLabel *l = m_label;
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))
            || (l->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
            || !l->isEnabled() || l->frameWidth() != 0 || l->margin() != 0 || l->indent() > 0
            || !l->pixmap().isNull() || l->hasScaledContents())
            return false;
        // QLabel's own place for its text (no frame, margin or indent here)
        // and the direction it gives the text: the text's own.
        const QRect rect = l->contentsRect();
        const QString text = l->text();
        const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = int(l->alignment() & ~Qt::Alignment(Qt::TextWordWrap));
        QPainter p(l);
        p.setFont(l->font());
        p.setLayoutDirection(direction);
        if (l->wordWrap() && m_text.advance(l->font(), direction, text) > rect.width()) {
            p.end();
            return false; // on several lines: QLabel lays them out
        }
        // A paint that reaches none of the text's line (a step of a motion
        // beneath repainting a corner of the label) leaves nothing to draw:
        // the label draws its text alone. A glyph may stand out of its
        // line's box by a part of its height.
        const QRectF box = m_text.lineBox(p.font(), direction, QRectF(rect), flags, text);
        const qreal overhang = box.height() / 3 + 2;
        if (!static_cast<QPaintEvent *>(event)->region().intersects(
                box.adjusted(-overhang, -overhang, overhang, overhang).toAlignedRect() & rect))
            return true;
        const QPalette &pal = l->palette();
        p.setPen(pal.color(l->isActiveWindow() ? QPalette::Active : QPalette::Inactive, l->foregroundRole()));
        m_text.draw(p, QRectF(rect), flags, text);
        return true;
    }

private:
    QLabel *m_label;
    KeptText m_text;
};

} // namespace

void keepLabelText(QLabel *label)
{
    new LabelTextKeeper(label);
}

void paintCardFace(KeptPaint &kept, QPainter &p, QWidget *card, const QRegion &exposed,
                   const std::function<void(QPainter &, const QTransform &)> &face)
{
    const QTransform lift = cardTransform(card);
    if (!lift.isIdentity()) {
        kept.drop();
        face(p, lift);
        return;
    }
    kept.paint(p, card, exposed, [&](QPainter &into) { face(into, lift); }, card->hasFocus() ? 1 : 0);
}

} // namespace ui
