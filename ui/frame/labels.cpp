/*
 * Creates text labels and the colour strings they use. The overloads taking a size and weight make
 * a font with `sized` and pass on to the font overloads, which both build the widget in `made` and
 * differ only in attaching colour: a role through `tone`, or a fixed style sheet.
 */
#include "ui/frame/labels.h"

#include "ui/frame/elided_label.h"
#include "ui/frame/widgets.h"

#include <QLabel>

namespace ui {

QString colorName(const QColor &c)
{
    return c.name(QColor::HexArgb);
}

QString colorSheet(const QColor &c)
{
    return QStringLiteral("color: %1; background: transparent;").arg(colorName(c));
}

namespace {

QLabel *made(const QString &text, const QFont &font, QWidget *parent, LabelFit fit)
{
    QLabel *l = fit == LabelFit::elide ? new ElidedLabel(text, parent) : new QLabel(text, parent);
    // QLabel's default format guesses, and would draw text that looks like HTML as markup.
    l->setTextFormat(Qt::PlainText);
    if (fit == LabelFit::wrap)
        l->setWordWrap(true);
    l->setFont(font);
    return l;
}

} // namespace

QLabel *label(const QString &text, const QFont &font, const char *role, QWidget *parent, LabelFit fit)
{
    QLabel *l = made(text, font, parent, fit);
    if (role)
        tone(l, role);
    return l;
}

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent, LabelFit fit)
{
    QLabel *l = made(text, font, parent, fit);
    l->setStyleSheet(colorSheet(color));
    return l;
}

QLabel *label(const QString &text, qreal size, int weight, const char *role, QWidget *parent, LabelFit fit)
{
    return label(text, sized(size, weight), role, parent, fit);
}

QLabel *label(const QString &text, qreal size, int weight, const QColor &color, QWidget *parent, LabelFit fit)
{
    return label(text, sized(size, weight), color, parent, fit);
}

void setSpacedText(QLabel *l, const QString &text, int lineHeight)
{
    // Escaped before the breaks go in, or the <br> tags would be escaped too: "a<b\nc" becomes
    // "a&lt;b<br>c".
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    l->setProperty("plainText", text);
    l->setTextFormat(Qt::RichText);
    // Only the line height passes through arg(); the text is joined on afterwards, so a "%1"
    // inside it stays as written.
    l->setText(QStringLiteral("<div dir='rtl' style='line-height: %1%;'>").arg(lineHeight) + html +
               QStringLiteral("</div>"));
}

} // namespace ui
