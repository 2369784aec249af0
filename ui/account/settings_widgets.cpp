#include "ui/account/settings_widgets.h"

#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/page_body.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/tile_row.h"
#include "ui/frame/widgets.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ui::settings_parts {

void save(const QString &key, const QString &value)
{
    try {
        Repo::instance().saveSettings({{key, value}});
    } catch (const std::exception &e) {
        // A setting that cannot be written leaves the control on the stored
        // value at the next notification.
        std::fprintf(stderr, "varnod: cannot store the setting %s: %s\n", qPrintable(key), e.what());
    }
}

QString themeName(Repo::ThemeMode m)
{
    switch (m) {
    case Repo::ThemeMode::light:
        return QStringLiteral("light");
    case Repo::ThemeMode::dark:
        return QStringLiteral("dark");
    case Repo::ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

QLabel *heading(const QString &text, int size, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("heading"));
    l->setFont(sized(size, QFont::ExtraBold));
    tone(l, "ink");
    return l;
}

QLabel *note(const QString &text, QWidget *parent, int size)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setFont(sized(size));
    tone(l, "muted");
    return l;
}

// A card holding one row.
Card *rowCard(TileRow *row, QWidget *parent)
{
    auto *card = new Card(4, parent);
    row->setParent(card);
    card->column()->addWidget(row);
    return card;
}

QCoro::Task<> signOutWith(QWidget *context, QString message, bool danger)
{
    QPointer<QWidget> page(context);
    const bool yes = co_await confirmDialog(context, u"خروج"_s, message, u"تسجيل الخروج"_s, danger);
    if (!yes || !page)
        co_return;
    // On success the backend client clears the account and the root shows
    // the sign-in screen; this page goes with the shell.
    co_await attempt(page, [] () -> QCoro::Task<> { co_await Cloud::instance().signOut(); });
}

// A scrolling page whose content is capped at `maxWidth` and centred, with
// room at the bottom for the phone bar. Returns the column to fill and sets
// `bottom` to the spacer that follows the bar's height.
QVBoxLayout *scrollingBody(QWidget *page, int maxWidth, QWidget **bottom)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = scrollingArea(page, QStringLiteral("scroll"), ScrollGround::clear);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    setScrollContent(scroll, content);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 4, 20, 0);
    col->setSpacing(0);
    auto *capped = new QWidget;
    capped->setObjectName(QStringLiteral("body"));
    col->addWidget(new PageBody(capped, maxWidth, content));
    *bottom = new QWidget(content);
    col->addWidget(*bottom);
    col->addStretch(1);
    auto *inner = new QVBoxLayout(capped);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    return inner;
}

void fitBottom(QWidget *self, QWidget *bottom) { bottom->setFixedHeight(barRoom(self) + 40); }

} // namespace ui::settings_parts
