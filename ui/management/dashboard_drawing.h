#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QPainter;
class QWidget;

// The small drawing pieces the dashboard's cards share: labels, glyphs,
// colour sheets set only when they differ, the grade colour of a count and
// the card's own fill.
namespace ui::dashboard {

// The dinar suffix after a figure in a sentence.
extern const QString dinar;

QLabel *textLabel(const QString &text, qreal size, int weight, QWidget *parent);
// A new style sheet repolishes the widget and lays its parent out again:
// set one only when it differs.
void sheet(QWidget *w, const QString &css);
void colour(QWidget *w, const QColor &c);
QLabel *glyph(const QString &icon, int size, QWidget *parent);
void setGlyph(QLabel *l, const QString &icon, int size);
// Red when any is late, orange when any is warned, else green.
QColor gradeOfCounts(bool red, bool orange);
void paintCard(QPainter &p, const QWidget *w, qreal radius);

} // namespace ui::dashboard
