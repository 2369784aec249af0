#pragma once

namespace ui {

// Installs Qt's Arabic translations (qtbase_ar, Debian's qt6-translations-l10n)
// for Qt's own texts: a field's context menu, standard buttons, the file and
// print dialogs. Warns on stderr when they are missing.
void installQtTranslations();

} // namespace ui
