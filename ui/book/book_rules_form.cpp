/*
 * Supplies the small widgets and layout pieces from which the book's rule dialogs are put
 * together. text() is the base for labels, also inside labelled(), and the button and field
 * helpers set a common look and leave most of the wiring to the caller. For a whole dialog,
 * scrollingColumn() comes first and actionRow() second, since both append to the dialog's body in
 * the order of the calls.
 */
#include "ui/book/book_rules_form.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui::book_rules_form {

QLabel *text(const QString &t, QWidget *parent, qreal px, int weight, const char *role)
{
    auto *l = new QLabel(t, parent);
    // Names typed by users end up here, and Qt's automatic format could read a "<" in them as
    // markup.
    l->setTextFormat(Qt::PlainText);
    // On by default; callers whose text must stay on one line, such as numberStepper(), switch it
    // off again.
    l->setWordWrap(true);
    l->setFont(theme::current().font(px, weight));
    tone(l, role);
    return l;
}

QPushButton *textButton(const QString &label, QWidget *parent, const QString &icon)
{
    auto *b = new QPushButton(label, parent);
    b->setProperty("kind", "text");
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty())
        b->setIcon(icons::icon(icon, PaletteOf::pal().accent, 18));
    return b;
}

QPushButton *deleteButton(const QString &tip, QWidget *parent)
{
    QPushButton *b = iconButton(QStringLiteral("delete_outline"), 20, parent);
    b->setToolTip(tip);
    b->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().danger.name(QColor::HexArgb)));
    return b;
}

QWidget *labelled(const QString &label, QWidget *control, QWidget *parent, qreal px)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QLabel *l = text(label, w, px);
    l->setWordWrap(false);
    row->addWidget(l);
    // ruleEditor() creates its steppers under its own widget; from here the wrapper owns the
    // control and deletes it.
    control->setParent(w);
    row->addWidget(control);
    return w;
}

QLineEdit *ltrField(const QString &value, const QString &hint, QWidget *parent, std::function<void(QString)> set)
{
    auto *e = new QLineEdit(value, parent);
    e->setPlaceholderText(hint);
    e->setLayoutDirection(Qt::LeftToRight);
    e->setInputMethodHints(Qt::ImhDigitsOnly);
    e->setMinimumHeight(40);
    latinDigits(e);
    // The figure it opens on shows whole: hidden digits read as another
    // account. Qt's size hint holds 17 "x"; the rest of it is the field's
    // frame, padding and margins.
    const QFontMetrics fm(e->font());
    // If "x" is 8 wide and the hint 160, the frame is 160 - 136 = 24; a value 99 wide then needs
    // at least 99 + 24 + 2 = 125.
    const int frame = e->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    e->setMinimumWidth(qMax(e->minimumWidth(), fm.horizontalAdvance(value) + frame + 2));
    // textEdited() reports typing but not setText(), so filling the field from code does not call
    // set.
    QObject::connect(e, &QLineEdit::textEdited, e, [set = std::move(set)](const QString &t) { set(t); });
    return e;
}

QVBoxLayout *scrollingColumn(OverlayDialog *dlg, QWidget **content)
{
    auto *scroll = scrollingArea(dlg->panel());
    *content = new QWidget;
    auto *col = new QVBoxLayout(*content);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);
    // The layout has to be on the widget before this call, or the content would not show. The
    // scroll area takes ownership of it, which is why it was created without a parent.
    scroll->setWidget(*content);
    // The parent's height less 220, held within 240 to 560: a parent 700 high gives 480, one of
    // 400 gives 240 and one of 900 gives 560.
    scroll->setMinimumHeight(std::min(560, std::max(240, dlg->parentWidget()->height() - 220)));
    dlg->body()->addWidget(scroll, 1);
    return col;
}

void clear(QVBoxLayout *col)
{
    while (QLayoutItem *item = col->takeAt(0)) {
        // A rebuild often starts in the click handler of a button inside this very widget, so its
        // deletion has to wait for the event loop.
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *l = item->layout())
            delete l;
        delete item;
    }
}

// Connects nothing: the caller gets both buttons back and decides what they do.
QHBoxLayout *actionRow(OverlayDialog *dlg, QPushButton **cancel, QPushButton **save, const QString &saveLabel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    *cancel = textButton(u"إلغاء"_s, dlg->panel());
    (*cancel)->setObjectName(QStringLiteral("cancel"));
    *save = new QPushButton(saveLabel, dlg->panel());
    (*save)->setObjectName(QStringLiteral("save"));
    row->addWidget(*cancel);
    row->addWidget(*save);
    dlg->body()->addLayout(row);
    return row;
}

} // namespace ui::book_rules_form
