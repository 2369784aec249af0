/*
 * Builds a small flat button whose press opens a two-entry menu, edit and delete, and passes the
 * choice to the matching callback. The button knows nothing of the row it serves: the callbacks
 * live in the action connections.
 */
#include "ui/sheets/phone_menu.h"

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

PhoneMenu::PhoneMenu(std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("PhoneMenu"));
    const Palette &pal = PaletteOf::pal();
    setText(icons::glyph(QStringLiteral("more_vert")));
    setFont(icons::font(QStringLiteral("more_vert"), 22));
    setToolTip(QStringLiteral("خيارات"));
    setAccessibleName(QStringLiteral("خيارات"));
    setAutoRaise(true);
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    // The button has no action of its own, so the press goes straight to the menu.
    setPopupMode(QToolButton::InstantPopup);
    // Without the menu-indicator rule the style would add its own arrow beside the dots.
    setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; } QToolButton:focus { border: 2px solid %2; }"
                                 " QToolButton::menu-indicator { image: none; }")
                      .arg(pal.muted.name(), pal.accent.name()));
    auto *menu = new QMenu(this);
    m_edit = menu->addAction(icons::icon(QStringLiteral("edit_outlined"), pal.accent, 20), QStringLiteral("تعديل"));
    m_delete = menu->addAction(icons::icon(QStringLiteral("delete_outline"), pal.danger, 20), QStringLiteral("حذف"));
    // Either callback may be empty; calling an empty std::function throws, hence the test in both
    // connections.
    connect(m_edit, &QAction::triggered, this, [onEdit] {
        if (onEdit)
            onEdit();
    });
    connect(m_delete, &QAction::triggered, this, [onDelete] {
        if (onDelete)
            onDelete();
    });
    setMenu(menu);
}

} // namespace ui
