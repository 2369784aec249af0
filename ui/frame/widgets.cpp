/*
 * Shared helpers for fonts, palette colours, focus rings and dividers. tone() stores a role name
 * on the widget as a property, and restyle() later walks a tree and turns each stored role into
 * the palette's colour of that moment. Dividers need no such call, as they listen to the theme's
 * notifier themselves.
 */
#include "ui/frame/widgets.h"

#include "core/theme.h"

#include <QPainter>
#include <QScrollArea>

namespace ui {

QFont sized(qreal pixelSize, int weight)
{
    QFont f;
    // Qt needs a pixel size above zero: 15.5 becomes 16, and 0.3 would round to 0 but is raised to
    // 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    return f;
}

QColor colourOf(const QByteArray &role)
{
    const Palette &p = PaletteOf::pal();
    if (role == "muted")
        return p.muted;
    if (role == "danger")
        return p.danger;
    if (role == "accent")
        return p.accent;
    if (role == "warn")
        return p.warn;
    if (role == "success")
        return p.success;
    if (role == "accent2")
        return p.accent2;
    return p.ink;
}

namespace {

void applyTone(QWidget *w)
{
    const QByteArray role = w->property("tone").toByteArray();
    // Widgets without a mark keep their own palette and style sheet, which lets restyle() visit a
    // whole tree.
    if (role.isEmpty())
        return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colourOf(role));
    pal.setColor(QPalette::Text, colourOf(role));
    w->setPalette(pal);
    // A style sheet colour would win over the palette: name it there too.
    w->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colourOf(role).name(QColor::HexArgb)));
}

} // namespace

void tone(QWidget *w, const char *role)
{
    w->setProperty("tone", QByteArray(role));
    applyTone(w);
}

void restyle(QWidget *root)
{
    applyTone(root);
    const auto all = root->findChildren<QWidget *>();
    for (QWidget *w : all)
        applyTone(w);
    root->update();
}

void drawFocusRing(QPainter &p, const QRectF &box, qreal radius, const QColor &colour)
{
    p.save();
    // A clip set by the caller could cut the ring; restore() brings it back afterwards.
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour.isValid() ? colour : PaletteOf::pal().accent, 2));
    // The pen is centred on its path, so an inset of 1 makes the 2 wide stroke cover 0 to 2 from
    // the box's edge.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    p.restore();
}

void setScrollContent(QScrollArea *area, QWidget *content)
{
    area->setWidget(content);
    content->setAutoFillBackground(false);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(false);
    auto paint = [line] {
        line->setStyleSheet(
            QStringLiteral("background: %1; border: none;").arg(PaletteOf::pal().line.name(QColor::HexArgb)));
    };
    paint();
    // With the line as context, the connection ends when the line is destroyed.
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, line, paint);
    return line;
}

} // namespace ui
