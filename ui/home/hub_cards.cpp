/*
 * Makes navigation cards whose page is built only when the card is tapped. The tap runs the maker,
 * shows a snack if it throws, and otherwise hands the page to launch(), which pushes it through
 * electronic_page::open(). The context is held by a QPointer throughout, since it can be destroyed
 * between making the card and tapping it.
 */
#include "ui/home/hub_cards.h"

#include "core/theme.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/nav_card.h"
#include "ui/home/electronic_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <cstdio>
#include <exception>
#include <optional>

namespace ui {

namespace {

// Opens `page` over `context`; a page whose context is gone is dropped.
void launch(const QPointer<QWidget> &context, QWidget *page)
{
    if (!context) {
        delete page;
        return;
    }
    // Both values are parameters, not captures: parameters are copied into the coroutine's frame,
    // while captures would die with this temporary lambda as soon as the coroutine first suspends.
    [](QPointer<QWidget> context, QWidget *page) -> QCoro::Task<> {
        try {
            QCoro::Task<> pushed = electronic_page::open(context, page);
            co_await std::move(pushed);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "varnod: cannot open the page: %s\n", e.what());
        }
    }(context, page);
}

} // namespace

NavCard *hub_cards::card(QWidget *context, const QString &icon, const QString &title, const QString &subtitle,
                         bool violations, std::function<QWidget *()> make)
{
    QPointer<QWidget> ctx(context);
    const auto tap = [ctx, make = std::move(make)] {
        QWidget *page = nullptr;
        try {
            page = make();
        } catch (...) {
            if (ctx)
                showSnack(ctx, failureText(std::current_exception()), true);
            return;
        }
        launch(ctx, page);
    };
    return new NavCard(icon, title, subtitle, tap,
                       violations ? std::optional<QColor>(PaletteOf::overrun()) : std::nullopt);
}

} // namespace ui
