/*
 * Builds a heading row in the constructor: the payments icon, then the title, which takes the
 * remaining width. The margin is 18 above and 10 below, so the heading sits closer to what follows
 * it.
 */
#include "ui/frame/summary_heading.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/labels.h"

#include <QHBoxLayout>
#include <QLabel>

namespace ui {

SummaryHeading::SummaryHeading(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SummaryHeading"));
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 18, 4, 10);
    row->setSpacing(8);
    row->addWidget(label(icons::glyph(QStringLiteral("payments")), icons::font(QStringLiteral("payments"), 20), t.pal.warn, this));
    row->addWidget(label(title, t.font(16, QFont::ExtraBold), t.pal.ink, this), 1);
}

} // namespace ui
