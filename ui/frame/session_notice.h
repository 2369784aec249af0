#pragma once

#include <functional>

class QWidget;

// Where a syncing role's screens say that the session has ended and that
// their rows wait, with the way back in beside it: the pages that show the
// role's work (the homes, the reader's collection) place the notice at their
// top. The notice itself is the settings' notes (ui/account/session_notes.*),
// which the roles' shells hand down as the maker, since the pages stand
// below the account screens.
namespace ui::session_notice {

using Maker = std::function<QWidget *(QWidget *parent)>;
void setMaker(Maker maker);
// A new notice for `parent`, showing only while the session is lost; null
// while no shell has handed a maker down.
QWidget *make(QWidget *parent);

} // namespace ui::session_notice
