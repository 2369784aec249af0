/*
 * Shows a captioned drop-down and passes the index the user picks to a callback, with the inner
 * combo box open to callers through combo().
 */
#include "ui/book/book_picker.h"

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

BookPicker::BookPicker(const QString &label, const QStringList &items, int current, std::function<void(int)> onChanged,
                       QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *l = new QLabel(label, this);
    l->setFont(theme::current().font(12));
    tone(l, "muted");
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("picker"));
    m_combo->addItems(items);
    // An index outside the list is pulled to its nearest end: with three items, 7 selects entry 2
    // and -1 selects entry 0.
    m_combo->setCurrentIndex(std::clamp(current, 0, int(items.size()) - 1));
    m_combo->setFont(theme::current().font(15, QFont::Bold));
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    col->addWidget(l);
    col->addWidget(m_combo);
    // activated() comes from the user's choice alone, so setCurrentIndex() above, or a later call
    // from code, does not reach onChanged. It also comes when the entry already shown is chosen
    // again.
    connect(m_combo, &QComboBox::activated, this, [onChanged = std::move(onChanged)](int i) {
        if (onChanged)
            onChanged(i);
    });
}

} // namespace ui
