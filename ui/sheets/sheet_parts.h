#pragma once

#include "core/format.h"
#include "data/records/models.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/page_body.h"
#include "ui/frame/repo_builder.h"

#include <QPushButton>

#include "ui/frame/dialogs.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// The pieces the two sheet screens, the high-load table and the sheet cards
// share.
namespace ui {

// The two-line app-bar title of a sheet screen: the channel's label over the
// day.
class DayTitle : public QWidget
{
    Q_OBJECT

public:
    DayTitle(const QString &title, const QString &dayKey, QWidget *parent = nullptr);
    QString title() const;
    QString dayText() const;

private:
    QLabel *m_title;
    QLabel *m_day;
};

// A day's sheet page below its bar: the bar takes the channel and day at the first build (they
// never change) and the content updates itself in place from the tables a sheet shows. Every
// listed reader has a line; the settings hold the pinned pay kind.
template <class Data, class Content>
RepoBuilder *sheetBuilder(QWidget *page, PageAppBar *bar, const QString &sheetId)
{
    QPointer<QWidget> self(page);
    QPointer<PageAppBar> appBar(bar);
    RepoBuilder *builder = RepoBuilder::ofSync<Data>(
        [sheetId] { return Data::load(sheetId); },
        [self, appBar](QWidget *parent, const Data &data) -> QWidget * {
            if (appBar && !appBar->titleWidget()) {
                appBar->setTitleWidget(new DayTitle(models::label(data.sheet.channel), data.sheet.date));
                self->setWindowTitle(format::dayLabel(data.sheet.date));
            }
            return new Content(self, data, parent);
        },
        [](QWidget *content, const Data &data) {
            auto *c = qobject_cast<Content *>(content);
            return c && c->update(data);
        },
        page);
    builder->setTables({QStringLiteral("sheets"), QStringLiteral("reader_rows"), QStringLiteral("payments"),
                        QStringLiteral("costs"), QStringLiteral("transfers"), QStringLiteral("readers"),
                        QStringLiteral("settings")});
    // Another sheet's rows written cost it nothing.
    builder->setSheet(sheetId);
    return builder;
}

// Lays out a day's sheet page: the bar it owns over the body its
// sheetBuilder fills. Gives the builder, and the bar in `bar`.
template <class Data, class Content>
RepoBuilder *buildSheetPage(QWidget *page, const QString &sheetId, PageAppBar **bar = nullptr)
{
    page->setProperty("sheetPage", true);
    page->setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *appBar = new PageAppBar(QString(), page);
    if (bar)
        *bar = appBar;
    col->addWidget(appBar);
    RepoBuilder *builder = sheetBuilder<Data, Content>(page, appBar, sheetId);
    col->addWidget(new PageBody(builder, 1100, page), 1);
    return builder;
}

// Paints the card ground (fill, border, the theme's card radius) of a widget
// that holds a sheet table.
void paintCard(QWidget *w);

// A widget on the card ground.
class CardBox : public QWidget
{
    Q_OBJECT

public:
    explicit CardBox(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A thin rule between lines, indented on both sides.
QWidget *lineDivider(int indent, QWidget *parent = nullptr);

// The screen a piece belongs to (a widget marked with the property
// "sheetPage"), which outlives the content a reload replaces; else the window.
QWidget *pageOf(QWidget *w);

// Lets the scrolling area of the form holding `content` take the height the
// content asks for once it is laid out (up to the room the window leaves it).
void fitFormScroll(QWidget *content);

// A label of outside text (names, numbers): never read as rich text.
QLabel *plainLabel(const QString &text, qreal pixelSize, int weight, const QColor &color, QWidget *parent = nullptr);

// The muted, centred line of a table with nothing to list.
QLabel *emptyText(const QString &text, QWidget *parent);

// True when the window of `w` is at least 600 wide (tables, not rows).
bool wideWindow(const QWidget *w);

namespace sheets_page {

// Why the sheet can no longer be edited; none for an open sheet.
std::optional<QString> lockText(const models::Sheet &sheet);

// Asks before a deletion; runs `action` through attempt() when confirmed and
// the screen is still there.
QCoro::Task<> confirmDelete(QWidget *context, Action action, const QString &message, const QString &title);

} // namespace sheets_page

} // namespace ui
