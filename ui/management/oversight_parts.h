#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "printing/report.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/show_more.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

// Small pieces the management's branch, governorate and violations pages
// share: a tappable card with a lateness stripe, a heading, labels and the
// scrolling column every page body stands in.
namespace ui {
class PageAppBar;
}

namespace ui::oversight {

// An icon glyph from the icon font in a colour.
QLabel *glyph(const QString &icon, int size, const QColor &color, QWidget *parent);
void paint(QLabel *l, const QColor &color);

// A card of the lists: the card fill, an optional 5-wide stripe along its
// start edge, lifting on hover; a tap (or Enter) runs its action.
class StripeCard : public QFrame
{
    Q_OBJECT

public:
    explicit StripeCard(QWidget *parent = nullptr);
    void setStripe(std::optional<QColor> color);
    std::optional<QColor> stripe() const { return m_stripe; }
    void setTint(std::optional<QColor> tint);
    void setOnTap(std::function<void()> tap);
    void tap();
    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_stripe;
    std::optional<QColor> m_tint;
    std::function<void()> m_tap;
    QVBoxLayout *m_column;
};

// A button of the pages' controls (print, settings) of a kind ("tonal",
// "outlined", "text"): an icon in the accent colour, repainted with the look.
QPushButton *controlButton(const QString &icon, const QString &text, const char *kind, QWidget *parent);

// An icon and a title in a colour, followed by a thin rule.
QWidget *heading(const QString &icon, const QString &title, const QColor &color, QWidget *parent);

// The scrolling body of a page: a column at most `maxWidth` wide, centred,
// with the phone bar's room under it.
struct Scroll
{
    QScrollArea *area = nullptr;
    QWidget *inner = nullptr;
    QVBoxLayout *column = nullptr;
};
Scroll scrollBody(QWidget *parent, int maxWidth, const QString &name);

// A show-more list of the page bodies, and what feeds it: the first rows
// build anew (they come in with their entrance), later ones in place, rows
// whose key comes again keeping their widgets.
ShowMore *rows(QWidget *parent, int gap, const QString &name);
void feed(ShowMore *&list, const QStringList &keys, ItemBuilder item);

// A page bar's title that may run long (a branch's name): cut with an
// ellipsis; in `color` when given, else the ink.
void longTitle(ui::PageAppBar *bar, const QString &text, std::optional<QColor> color = std::nullopt);

// A small label over a value (emphasised when strong), its colours marked
// so a change of look restyles them.
QWidget *figure(const QString &caption, const QString &value, bool strong, QWidget *parent);

// Builds the report of what the page shows inside `attempt` and opens its
// preview; a second press while one is on its way does nothing.
QCoro::Task<> preview(QWidget *page, std::function<reports::Report()> make);

// Restyles the page's marked labels at every change of look.
void followTheme(QWidget *page);

} // namespace ui::oversight
