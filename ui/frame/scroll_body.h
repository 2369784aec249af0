#pragma once

#include <QMargins>
#include <QString>

class QScrollArea;
class QVBoxLayout;
class QWidget;

// The scrolling column of a page, a tab or a dialog, set up one way.
namespace ui {

// Whether the area's viewport paints the window behind its content
// (`filled`, Qt's own) or lets what lies under the area show (`clear`).
enum class ScrollGround { filled, clear };

// Makes `area` a frame-less area that scrolls up and down only, its content
// widget resized with it (for scroll areas of a class of their own).
void setUpScrollArea(QScrollArea *area, ScrollGround ground = ScrollGround::filled);
// A new such area in `parent`, named `name` (tests and the audit find it by it).
QScrollArea *scrollingArea(QWidget *parent, const QString &name = {}, ScrollGround ground = ScrollGround::filled);

// Such an area with its body already in it: a plain widget and its column,
// `margins` round the column and `spacing` between its items; a `maxWidth`
// puts the body in a `PageBody` of that width first.
struct ScrollBody
{
    QScrollArea *area;
    QWidget *body;
    QVBoxLayout *column;
};
ScrollBody scrollBody(QWidget *parent, const QString &name, const QMargins &margins, int spacing,
                      ScrollGround ground = ScrollGround::filled, int maxWidth = 0);

} // namespace ui
