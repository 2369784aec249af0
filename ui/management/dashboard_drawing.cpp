/*
 * Stateless helpers that make labels and glyphs, set text colours and paint the card background.
 * Colours are taken from the theme at the moment of the call, so a widget that stores one must ask
 * again after a theme change.
 */
#include "ui/management/dashboard_drawing.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/records/models.h"
#include "ui/frame/widgets.h"
#include "ui/management/shared.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

using namespace models;

namespace ui::dashboard {

const QString dinar = QStringLiteral(" د.ع");

QLabel *textLabel(const QString &text, qreal size, int weight, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(sized(size, weight));
    return l;
}

void sheet(QWidget *w, const QString &css)
{
    if (w->styleSheet() != css)
        w->setStyleSheet(css);
}

// HexArgb keeps the alpha, which the default name would drop. The sheet replaces the widget's
// whole style sheet, so other rules set on it are lost.
void colour(QWidget *w, const QColor &c) { sheet(w, QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb))); }

QLabel *glyph(const QString &icon, int size, QWidget *parent)
{
    auto *l = new QLabel(icons::glyph(icon), parent);
    l->setFont(icons::font(icon, size));
    l->setAlignment(Qt::AlignCenter);
    // Clicks on the glyph go through to the widget beneath it.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

void setGlyph(QLabel *l, const QString &icon, int size)
{
    // Text and font both depend on the icon, so they change together.
    l->setText(icons::glyph(icon));
    l->setFont(icons::font(icon, size));
}

QColor gradeOfCounts(bool red, bool orange)
{
    // Red is tested first and wins when both flags are set.
    if (red)
        return admin_home::gradeColor(nullptr, CycleGrade::low);
    if (orange)
        return admin_home::orange(nullptr);
    return admin_home::gradeColor(nullptr, CycleGrade::good);
}

void paintCard(QPainter &p, const QWidget *w, qreal radius)
{
    const Palette &pal = PaletteOf::pal();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.cardBorder, 1));
    p.setBrush(pal.card);
    p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace ui::dashboard
