#pragma once

class QWidget;

namespace ui {

// A synchronisation asked for by a person's press ("مزامنة الآن", the sync
// icons): it starts a run without waiting for it, or, when a run could not
// reach the server (the session ended, no server), says why in a red snack
// over `context` instead of doing nothing visible.
void syncOrSayWhy(QWidget *context);

} // namespace ui
