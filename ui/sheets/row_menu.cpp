/*
 * Puts an edit and a delete button side by side and runs the caller's callback for the one
 * clicked. Both are made by the same helper and differ in icon, color and tip.
 */
#include "ui/sheets/row_menu.h"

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

namespace {

// The button shows only a glyph, so the tip also serves as its accessible name for screen readers.
QPushButton *glyphButton(const QString &icon, const QColor &color, const QString &tip, QWidget *parent)
{
    auto *b = iconButton(icon, 20, parent);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setStyleSheet(QStringLiteral("padding: 0; font-weight: 400; color: %1;").arg(color.name()));
    return b;
}

} // namespace

RowMenu::RowMenu(std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RowMenu"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const Palette &pal = PaletteOf::pal();
    m_edit = glyphButton(QStringLiteral("edit_outlined"), pal.accent, QStringLiteral("تعديل"), this);
    m_delete = glyphButton(QStringLiteral("delete_outline"), pal.danger, QStringLiteral("حذف"), this);
    // The lambda keeps its own copy of the callback, but whatever the callback refers to must live
    // as long as the button can be clicked. Calling an empty std::function throws, so a caller may
    // pass none and the click does nothing.
    connect(m_edit, &QPushButton::clicked, this, [onEdit] {
        if (onEdit)
            onEdit();
    });
    connect(m_delete, &QPushButton::clicked, this, [onDelete] {
        if (onDelete)
            onDelete();
    });
    row->addWidget(m_edit);
    row->addWidget(m_delete);
}

} // namespace ui
