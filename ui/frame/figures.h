#pragma once

#include "data/records/models.h"
#include "ui/frame/kept_paint.h"

#include <QColor>
#include <QFont>
#include <QSet>
#include <QWidget>

#include <optional>

class QVariantAnimation;
class QLabel;

namespace ui {

// The text lines of one LoadSums: one per tariff class with an amount.
QStringList loadDetails(const models::LoadSums &sums);

// An amount that counts up to its value in 900 ms.
class CountUp : public QWidget
{
    Q_OBJECT

public:
    CountUp(qint64 value, const QFont &font, const QColor &color, const QString &suffix = {},
            QWidget *parent = nullptr);
    void setValue(qint64 value);
    qint64 value() const { return m_value; }
    // The text shown now.
    QString text() const;
    qint64 shownNumber() const;
    void setColor(const QColor &c);
    void setTextFont(const QFont &f);
    QFont textFont() const { return m_font; }
    QColor color() const { return m_color; }
    bool running() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void runTo(qint64 value);
    qint64 m_value;
    qreal m_shown = 0;
    QFont m_font;
    QColor m_color;
    QString m_suffix;
    QVariantAnimation *m_anim;
    bool m_started = false;
    // The text the size is measured on: every digit as the font's widest,
    // so a new value of as many digits keeps the size and the layout around
    // it stays put.
    QString measuredText() const;
    mutable QChar m_widestDigit;
    // The figure standing, in its font and shrunk to fit.
    KeptText m_measured;
    KeptText m_fitted;
};

// A labelled value.
class Figure : public QWidget
{
    Q_OBJECT

public:
    Figure(const QString &label, const QString &value, bool strong = false, QWidget *parent = nullptr);
    // Other texts in the same figure (no new widgets; the layout around
    // moves only when the size does).
    void setTexts(const QString &label, const QString &value);

private:
    QString shownValue(const QString &value) const;
    QLabel *m_label;
    QLabel *m_value;
};

using LabelledAmount = QPair<QString, qint64>;

// The dark totals card: the last item is the grand total.
class TotalsStrip : public QWidget
{
    Q_OBJECT

public:
    TotalsStrip(const QList<LabelledAmount> &items, const QSet<int> &counts = {}, QWidget *parent = nullptr);
    // Other amounts under the same labels, in place (each figure counts from
    // the one shown); false, changing nothing, when the labels differ.
    bool setItems(const QList<LabelledAmount> &items);
    // Whether the items flow in one wrapping row at this inner width.
    static bool wraps(qreal innerWidth, int items);
    // Rows of the narrow layout: items per row for the non-total items
    // (three or fewer in one row, else two a row).
    static QList<int> narrowRows(int items);
    // The same with `perRow` in a row (the last row may hold fewer).
    static QList<int> narrowRows(int items, int perRow);
    // Items a row in the narrow layout at this inner width: as many as the
    // layout takes, fewer while a figure would need to shrink below the
    // legible size in its share.
    int narrowPerRow(qreal innerWidth) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QList<CountUp *> amounts() const { return m_amounts; }
    // The grand total of the narrow layout (hidden in the wrapping one).
    CountUp *grandTotal() const { return m_totalAmount; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr qreal narrowAmountPx = 15.5;
    int place(int width, bool apply) const;
    QList<LabelledAmount> m_items;
    QSet<int> m_counts;
    QList<QLabel *> m_labels;
    QList<CountUp *> m_amounts; // per item, wide-layout fonts
    QLabel *m_totalLabel;
    CountUp *m_totalAmount;
};

struct StatItem
{
    QString label;
    qint64 amount;
    QString icon;
};

// Small amount cards in a wrapping grid.
class StatGrid : public QWidget
{
    Q_OBJECT

public:
    explicit StatGrid(const QList<StatItem> &items, QWidget *parent = nullptr);
    static int columns(qreal width, int items);
    // Each card's width at this width (the last is full width in two odd columns).
    static QList<qreal> cardWidths(qreal width, int items);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QList<QWidget *> cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;
    QList<QWidget *> m_cards;
};

// The summary card with lines and a total.
class SummaryBox : public QWidget
{
    Q_OBJECT

public:
    SummaryBox(const QString &title, const QString &icon, const QList<QPair<QString, QString>> &lines,
               const LabelledAmount &total, bool strong, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_strong;
};

class SummaryHeading : public QWidget
{
    Q_OBJECT

public:
    explicit SummaryHeading(const QString &title, QWidget *parent = nullptr);
};

// The coloured mark of a daily sheet's state.
class StatusChip : public QWidget
{
    Q_OBJECT

public:
    explicit StatusChip(models::SheetStatus status, QWidget *parent = nullptr);
    static QColor colorOf(models::SheetStatus status);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    models::SheetStatus m_status;
};

// The lock banner of a sheet that can no longer be edited.
class LockedBanner : public QWidget
{
    Q_OBJECT

public:
    explicit LockedBanner(const QString &text, QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// The tag of a transferred record.
class TransferredTag : public QWidget
{
    Q_OBJECT

public:
    TransferredTag(const QString &dayKey, bool shortForm, QWidget *parent = nullptr);
    static QString textFor(const QString &dayKey, bool shortForm);
    // The text as drawn at the tag's width: the long form gives way to the
    // short one where a narrow row has no room for it.
    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QSize sizeOf(const QString &text);
    QString m_text;
    QString m_short;
};

} // namespace ui
