#include "ui/frame/focus_style.h"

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
        if (element == PE_FrameFocusRect && ownRing(widget))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // A tab bar's focus rectangle is drawn around the current tab's label
    // as part of the tab itself: the option loses its focus state there.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if ((element == CE_TabBarTabLabel || element == CE_TabBarTab) && ownRing(widget)
            && (option->state & State_HasFocus)) {
            if (auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
                QStyleOptionTab copy(*tab);
                copy.state &= ~State_HasFocus;
                QProxyStyle::drawControl(element, &copy, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    static bool ownRing(const QWidget *w)
    {
        return qobject_cast<const QTabBar *>(w) || qobject_cast<const QToolButton *>(w);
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
