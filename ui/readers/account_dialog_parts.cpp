/*
 * Small helpers for the account dialogs: one finds the widget to lay a dialog over, the others
 * build styled widgets owned by the parent they are given.
 */
#include "ui/readers/account_dialog_parts.h"

#include "core/theme.h"
#include "ui/frame/spinner.h"

#include <QHBoxLayout>
#include <QLabel>

namespace ui::account_dialogs {

QWidget *hostFor(QWidget *context)
{
    // The walk starts at `context` itself, so a marked widget is its own host. `context` must not
    // be null, since the fallback asks it for its window.
    for (QWidget *w = context; w; w = w->parentWidget())
        if (w->property("overlayHost").toBool())
            return w;
    return context->window();
}

QLabel *note(const QString &text, const QColor &color, QWidget *parent, qreal size, int weight)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(theme::current().font(size, weight));
    // HexArgb keeps the alpha, so a translucent colour stays translucent in the style sheet.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

QWidget *spinnerRow(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("AccountSpinner"));
    box->setFixedHeight(80);
    auto *row = new QHBoxLayout(box);
    row->addWidget(new Spinner(box), 0, Qt::AlignCenter);
    return box;
}

QLabel *userName(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(name, parent);
    l->setObjectName(QStringLiteral("AccountUser"));
    l->setTextFormat(Qt::PlainText);
    // Set on the label itself, so it doesn't inherit a right-to-left direction from the dialog.
    l->setLayoutDirection(Qt::LeftToRight);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setFont(theme::current().font(15, QFont::Bold));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().ink.name(QColor::HexArgb)));
    return l;
}

} // namespace ui::account_dialogs
