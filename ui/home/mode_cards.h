#pragma once

#include "data/records/models.h"
#include "ui/frame/kept_paint.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;
class QPainter;

// The home's cards and the phone home's month slides of the books kept
// apart from the cash book: the electronic collection and the two violations
// books. The cards switch the home's mode; the slides only show.
namespace ui {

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

// The figures of a loaded card or slide: label over value, as texts.
class FigureRun : public QWidget
{
    Q_OBJECT

public:
    // `flow`: the labelled values wrap as one run; else one line each
    // (label at the start, value at the end).
    FigureRun(bool flow, const QFont &labelFont, const QFont &valueFont, qreal labelAlpha, QWidget *parent = nullptr);
    void setFigures(const QList<QPair<QString, QString>> &figures);
    QStringList labels() const;
    QStringList values() const;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;

private:
    bool m_flow;
    QFont m_labelFont, m_valueFont;
    qreal m_labelAlpha;
    QList<QLabel *> m_labels, m_values;
};

// A pressable card in a horizontal gradient (right edge to left edge): an
// icon box, its content and a chevron. The whole card runs the tap.
class ModeCardFrame : public QWidget
{
    Q_OBJECT

public:
    ModeCardFrame(const QList<QColor> &gradient, const QString &icon, QWidget *parent = nullptr);
    void setContent(QWidget *content);
    void setOnTap(std::function<void()> tap) { m_tap = std::move(tap); }
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintFace(QPainter &p, const QTransform &lift);
    QList<QColor> m_gradient;
    QString m_icon;
    QHBoxLayout *m_row;
    QWidget *m_content = nullptr;
    std::function<void()> m_tap;
    KeptPaint m_kept;
};

// The ordinary home's card of the electronic book; a tap switches the home
// to the electronic mode.
class ElectronicModeCard : public ModeCardFrame
{
    Q_OBJECT

public:
    explicit ElectronicModeCard(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    // The labels and values shown; empty while loading.
    FigureRun *figures() const;

private:
    RepoBuilder *m_builder;
};

// The electronic mode's second slide of the phone home.
class ElectronicMonthSlide : public QWidget
{
    Q_OBJECT

public:
    explicit ElectronicMonthSlide(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    FigureRun *figures() const;
    // The month's big figure; empty while loading.
    QString bigText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RepoBuilder *m_builder;
};

// The violations card: off, this month's violations figures (a tap switches
// to the violations mode); on, "الأصولي" (a tap returns to the ordinary mode,
// from the electronic mode too). On loads nothing.
class OverrunsModeCard : public ModeCardFrame
{
    Q_OBJECT

public:
    explicit OverrunsModeCard(bool on, QWidget *parent = nullptr);
    bool on() const { return m_on; }
    RepoBuilder *builder() const { return m_builder; }
    FigureRun *figures() const;

private:
    bool m_on;
    RepoBuilder *m_builder = nullptr;
};

// The violations mode's second slide of the phone home.
class OverrunsMonthSlide : public QWidget
{
    Q_OBJECT

public:
    explicit OverrunsMonthSlide(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    FigureRun *figures() const;
    // The month's big figure; empty while loading.
    QString bigText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RepoBuilder *m_builder;
};

namespace mode_cards {
// The diagonal gradient of a slide or a dark card, top right to bottom left.
void paintGradientBox(QPainter &p, const QRectF &box, const QList<QColor> &colours, qreal radius);
} // namespace mode_cards

} // namespace ui
