#include "ui/frame/focus_style.h"

#include "core/theme.h"
#include "ui/frame/widgets.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>

namespace ui {

namespace {

class FocusStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect) {
            // A tab row's keys show as the program's ring about the current
            // tab; a tool button's as its style sheet's ":focus" border.
            if (auto *tabs = qobject_cast<const QTabBar *>(widget)) {
                const QRect tab = tabs->tabRect(tabs->currentIndex());
                if (!tab.isEmpty()) {
                    const QColor ring = tabs->property("focusRing").value<QColor>();
                    drawFocusRing(*painter, QRectF(tab).adjusted(1, 1, -1, -1), theme::rr(8), ring);
                }
                return;
            }
            if (qobject_cast<const QToolButton *>(widget))
                return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

void installFocusStyle()
{
    if (dynamic_cast<FocusStyle *>(QApplication::style()))
        return;
    // The proxy takes its own copy of the platform's style: the application
    // deletes the style it replaces.
    QStyle *base = QStyleFactory::create(QApplication::style()->name());
    if (!base)
        base = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(new FocusStyle(base));
}

} // namespace ui
