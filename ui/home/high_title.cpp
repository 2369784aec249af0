/*
 * Builds a fixed heading row: a bolt icon in the warn tone followed by a bold title.
 */
#include "ui/home/high_title.h"

#include "core/theme.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace ui {

HighTitle::HighTitle(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HighTitle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 10);
    row->setSpacing(8);
    auto *bolt = new IconLabel(QStringLiteral("bolt"), 20, this);
    bolt->setTone("warn");
    row->addWidget(bolt);
    auto *title = new QLabel(u"جدول الأحمال العالية"_s, this);
    title->setFont(theme::current().font(16, QFont::ExtraBold));
    tone(title, "ink");
    row->addWidget(title);
    // Takes up the spare width, so icon and title stay together at the start, which is the right
    // in a right-to-left layout.
    row->addStretch(1);
}

} // namespace ui
