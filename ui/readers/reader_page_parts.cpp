#include "ui/readers/reader_page_parts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/floating_button.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_body.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/edit_tile.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_day_tile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace ui::reader_page_parts {

QLabel *line(const QString &text, qreal px, int weight, const char *role, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(theme::current().font(px, weight));
    tone(l, role);
    return l;
}

// A scrolling column at most `maxWidth` wide with room for the phone bar
// (and a floating button) under it.
QScrollArea *scrollColumn(QWidget *parent, QWidget *page, QVBoxLayout **col, int extraRoom)
{
    auto *scroll = scrollingArea(parent, {}, ScrollGround::clear);
    auto *column = new QWidget;
    *col = new QVBoxLayout(column);
    (*col)->setContentsMargins(16, 12, 16, barRoom(page) + 30 + extraRoom);
    (*col)->setSpacing(12);
    scroll->setWidget(new PageBody(column, 720));
    return scroll;
}

QString readerId() { return Repo::instance().readerId(); }

} // namespace ui::reader_page_parts
