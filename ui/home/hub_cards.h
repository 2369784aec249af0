#pragma once

#include <QString>

#include <functional>

class QWidget;

// The cards of the hubs (hub_page.h): each opens its book's screen over the hub.
namespace ui {

class NavCard;

namespace hub_cards {

// A card that makes its page with `make` when tapped and pushes it over
// `context`; a page that cannot be made shows its failure as a red snack.
NavCard *card(QWidget *context, const QString &icon, const QString &title, const QString &subtitle, bool violations,
              std::function<QWidget *()> make);

} // namespace hub_cards

} // namespace ui
