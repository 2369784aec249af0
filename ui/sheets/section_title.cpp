/*
 * Lays out a heading row: an icon, the title, and an optional text at the end.
 */
#include "ui/sheets/section_title.h"

#include "ui/frame/motion.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "ui/reports/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

SectionTitle::SectionTitle(const QString &icon, const QString &title, const QString &trailing, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SectionTitle"));
    const Palette &pal = PaletteOf::pal();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 4);
    row->setSpacing(8);
    auto *glyph = new QLabel(icons::glyph(icon), this);
    // The font is chosen by the same icon name as the glyph, because the character shows as the
    // icon only in its icon font.
    glyph->setFont(icons::font(icon, 20));
    glyph->setStyleSheet(QStringLiteral("color: %1;").arg(pal.warn.name()));
    row->addWidget(glyph);
    auto *t = plainLabel(title, 16, 800, pal.ink, this);
    t->setObjectName(QStringLiteral("SectionTitleText"));
    // With an ignored width hint a long title cannot widen the page; the stretch of 1 gives it the
    // room left over and keeps the trailing text at the end.
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(t, 1);
    // Without a trailing text no label is made, so a lookup by its object name finds nothing.
    if (!trailing.isEmpty()) {
        auto *tr = plainLabel(trailing, 13.5, QFont::DemiBold, pal.muted, this);
        tr->setObjectName(QStringLiteral("SectionTitleTrailing"));
        row->addWidget(tr);
    }
}

} // namespace ui
