/*
 * A small widget that stacks a muted caption over a large bold value. The caption is fixed at
 * construction, while setValue() replaces the text of m_value, which is kept for that and for
 * value() to read back.
 */
#include "ui/book/book_figure.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/theme.h"
#include "core/icons.h"
#include "core/platform/platform.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

BookFigure::BookFigure(const QString &label, const QString &value, bool ltr, QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *l = new QLabel(label, this);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(12));
    tone(l, "muted");
    m_value = new QLabel(value, this);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(theme::current().font(18, QFont::Bold));
    // Set for values that read left to right, such as a register number; otherwise the direction
    // is inherited.
    if (ltr)
        m_value->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute keeps the value on the right in both directions; without it Qt swaps left and
    // right under a right-to-left layout.
    m_value->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    tone(m_value, "ink");
    col->addWidget(l);
    col->addWidget(m_value);
}

void BookFigure::setValue(const QString &value) { m_value->setText(value); }
QString BookFigure::value() const { return m_value->text(); }

} // namespace ui
