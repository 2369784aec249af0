/*
 * Builds the placeholder as a single centred column: a large icon, a bold title and, when there is
 * one, a muted subtitle. All the work is done in the constructor, with the theme's colours read
 * once at that moment.
 */
#include "ui/frame/empty_state.h"

#include "core/icons.h"
#include "core/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

namespace {

// The glyph and the font are looked up by the same icon name, since the character only draws as
// the icon in its own font.
QLabel *iconLabel(const QString &icon, qreal px, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(icons::glyph(icon), parent);
    l->setFont(icons::font(icon, px));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

EmptyState::EmptyState(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EmptyState"));
    const Palette &pal = PaletteOf::pal();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which keeps the content in
    // the middle.
    col->addStretch(1);
    col->addWidget(iconLabel(icon, 56, pal.accent2, this), 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto *t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("EmptyTitle"));
    t->setFont(theme::current().font(18, QFont::Bold));
    t->setStyleSheet(QStringLiteral("color: %1;").arg(pal.ink.name()));
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    col->addWidget(t);
    if (!subtitle.isEmpty()) {
        col->addSpacing(8);
        auto *s = new QLabel(subtitle, this);
        s->setObjectName(QStringLiteral("EmptySubtitle"));
        s->setFont(theme::current().font(14.5));
        s->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name()));
        s->setAlignment(Qt::AlignCenter);
        s->setWordWrap(true);
        col->addWidget(s);
    }
    col->addStretch(1);
}

} // namespace ui
