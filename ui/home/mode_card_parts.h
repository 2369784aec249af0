#pragma once

#include "data/records/models.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPainter;

// What the home's cards and the phone home's month slides of the books kept
// apart from the cash book share: the electronic collection and the two
// violations books. The cards (`ElectronicModeCard`, `OverrunsModeCard` over
// `ModeCardFrame`) switch the home's mode; the slides (`ElectronicMonthSlide`,
// `OverrunsMonthSlide`) only show. Each has a file of its own.
namespace ui {

class FigureRun;
class RepoBuilder;

// This month's electronic collection: transfers of the electronic book dated
// in the month, and what its sheets hold untransferred.
struct ElectronicFigures
{
    QString month;
    qint64 transferred = 0;
    qint64 pending = 0;

    static ElectronicFigures load();
};

// One line of text in a fixed font, scaled down (never up) to fit its width,
// at the start edge.
class FitText : public QWidget
{
    Q_OBJECT

public:
    FitText(const QFont &font, const QColor &colour, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    qreal scale() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_font;
    QColor m_colour;
    QString m_text;
};

namespace mode_cards {
// A colour given as 0xAARRGGBB.
QColor rgb(QRgb v);
// A one-line white text at `alpha`, cut with "…" when longer than its room.
QLabel *whiteText(const QString &t, const QFont &font, qreal alpha, QWidget *parent);
// This month's key.
QString thisMonth();
// The wrapping run of figures a card shows.
FigureRun *cardRun(QWidget *parent);

// A slide's loaded part: the big figure over its lines.
class SlideFigures : public QWidget
{
public:
    SlideFigures(QWidget *parent, int gap);
    FitText *big;
    FigureRun *lines;
};

// Lays out a slide: its heading over the builder of its figures; returns the heading.
QWidget *slideColumn(QWidget *self, const QString &heading, RepoBuilder *builder);
void setSlide(SlideFigures *s, const QString &big, const QList<QPair<QString, QString>> &lines);

// The diagonal gradient of a slide or a dark card, top right to bottom left.
void paintGradientBox(QPainter &p, const QRectF &box, const QList<QColor> &colours, qreal radius);
} // namespace mode_cards

} // namespace ui
