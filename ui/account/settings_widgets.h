#pragma once

#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/card.h"
#include "ui/frame/tile_row.h"

#include <QCoro/QCoroTask>

class QLabel;
class QVBoxLayout;

// What only the settings, About and Privacy pages use; their building blocks
// (cards, tile rows, segments, switches) live in ui/frame/widgets.h.
namespace ui::settings_parts {

// The title bar of a destination's first page: the program's one app bar.
using TitleBar = PageAppBar;

// Stores one setting; a setting that cannot be written is told on stderr.
void save(const QString &key, const QString &value);
QString themeName(Repo::ThemeMode m);
// A section's heading and a muted note under a control.
QLabel *heading(const QString &text, int size, QWidget *parent);
QLabel *note(const QString &text, QWidget *parent, int size = 12);
Card *rowCard(TileRow *row, QWidget *parent);
// Asks with the sign-out question and signs out through attempt.
QCoro::Task<> signOutWith(QWidget *context, QString message, bool danger);
// The scrolling body of the About and Privacy pages, and the room under it.
QVBoxLayout *scrollingBody(QWidget *page, int maxWidth, QWidget **bottom);
void fitBottom(QWidget *self, QWidget *bottom);

} // namespace ui::settings_parts
