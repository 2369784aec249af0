#pragma once

#include "ui/frame/kept_paint.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QHBoxLayout;
class QPainter;
class QScrollArea;
class QVBoxLayout;

// Small pieces of cards and settings-like pages: cards, tile rows, segmented
// choices, switches and a wrapping row.
namespace ui {

// A font of the running theme's family at `pixelSize` and `weight`; only the
// size and weight are pinned, so a font change of the program reaches it.
QFont sized(qreal pixelSize, int weight = QFont::Normal);

// Marks a label's colour as one of the palette's: "muted", "danger",
// "accent", "accent2", "success", "warn" or "ink". restyle() applies the marks of a whole widget tree;
// the pages call it when the theme changes.
void tone(QWidget *w, const char *role);
void restyle(QWidget *root);

// The keyboard focus of a drawn widget: a ring 2 wide just inside `box`, in
// `colour` (the palette's accent when none is given).
void drawFocusRing(QPainter &p, const QRectF &box, qreal radius, const QColor &colour = QColor());

// A card: the palette's card fill and border, the theme's card radius.
class Card : public QFrame
{
    Q_OBJECT

public:
    explicit Card(int innerSpace, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
};

// A round icon drawn from the icon font in the accent (or a given) colour.
class IconLabel : public QWidget
{
    Q_OBJECT

public:
    IconLabel(const QString &name, int pixelSize, QWidget *parent = nullptr);
    void setName(const QString &name);
    QString name() const { return m_name; }
    // Empty: the palette's accent.
    void setTone(const char *role) { m_tone = role; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    const char *m_tone = "accent";
};

// One row of a card: icon, title over subtitle, and at the end a chevron or
// a widget of its own. A tap on the row runs its action.
class TileRow : public QWidget
{
    Q_OBJECT

public:
    TileRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    void setSubtitle(const QString &text);
    QString subtitle() const;
    QString title() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    IconLabel *iconLabel() const { return m_icon; }
    void setChevron(bool on);
    void setTrailing(QWidget *w);
    void setOnTap(std::function<void()> tap);
    // What a tap does (tests call it).
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    IconLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    QString m_subtitleText;
    QWidget *m_chevron;
    QHBoxLayout *m_row;
    QWidget *m_trailing = nullptr;
    std::function<void()> m_tap;
    bool m_hover = false;
};

// A single choice of two or three segments.
class Segments : public QWidget
{
    Q_OBJECT

public:
    struct Item
    {
        QString value;
        QString label;
        QString icon;       // empty: no icon
        QString fontFamily; // empty: the program's font
    };
    Segments(const QList<Item> &items, QWidget *parent = nullptr);
    void setSelected(const QString &value);
    // No segment selected (a value none of them stands for).
    void clearSelection();
    QString selected() const;
    QAbstractButton *button(const QString &value) const;
    // Chooses `value` as a tap does.
    void choose(const QString &value);
    // False while a label would be cut with its icon: then no segment shows
    // one, so every label stays whole.
    bool iconsShown() const;

Q_SIGNALS:
    void chosen(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Item> m_items;
    QButtonGroup *m_group;
};

// An on/off switch.
class Toggle : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Toggle(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A row of widgets that wraps onto further rows when it runs out of width,
// from the start edge of the layout direction.
class FlowLayout : public QLayout
{
public:
    FlowLayout(QWidget *parent, int hSpacing, int vSpacing);
    ~FlowLayout() override;
    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    // Spread: a run's free width goes between its items, so a run of several
    // reaches both ends. Centred across: items shorter than their run sit in
    // its middle rather than at its top.
    void setSpread(bool on) { m_spread = on; }
    void setCentredAcross(bool on) { m_centred = on; }

private:
    int place(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
    int m_h;
    int m_v;
    bool m_spread = false;
    bool m_centred = false;
};

// A one-line label of plain text (names and numbers as typed) that cuts its
// text with an ellipsis when it runs out of width, instead of clipping it;
// text() stays the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    ElidedLabel(const QString &text, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    mutable QString m_shown;
    mutable QString m_shownOf;
    mutable int m_shownRoom = -1;
    mutable QFont m_shownFont;
    KeptText m_kept;
};

// A thin line in the palette's line colour.
QFrame *divider(QWidget *parent = nullptr);

// Puts `content` in `area`, over what lies behind: QScrollArea::setWidget
// turns the content's background fill on, which under the style sheet's
// transparent brush fills nothing at every repaint of it, so it is turned
// off again after.
void setScrollContent(QScrollArea *area, QWidget *content);

} // namespace ui
