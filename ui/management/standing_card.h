#pragma once

#include "data/records/standings.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace ui {

class ElidedLabel;
class GrowBar;
class TintChip;

using standings::Standing;


// A ranked entry's card: the medal or rank, the name, the grade chip or the
// amount, the bar and its figures. set() takes new figures in place.
class StandingCard : public QWidget
{
    Q_OBJECT

public:
    StandingCard(int rank, const Standing &standing, bool byPercent, qint64 maxAmount, bool governorates,
                 QWidget *parent = nullptr);
    // Whether the entry has a value: its percentage (by percentage) or its
    // amount (by amount) is above 0. Only those win a medal.
    static bool hasValue(const Standing &s, bool byPercent);
    // Gold, silver or bronze for ranks 1 to 3 with a value; none otherwise.
    static std::optional<QColor> medal(int rank, const Standing &s, bool byPercent);
    std::optional<QColor> medal() const { return medal(m_rank, m_standing, m_byPercent); }
    // New figures in place; `byPercent` and `governorates` must be those it
    // was made with (they decide its parts).
    void set(int rank, const Standing &standing, qint64 maxAmount);
    int rank() const { return m_rank; }
    QString title() const;
    QString subtitle() const;
    QString chipText() const;
    QString amountText() const;
    GrowBar *bar() const { return m_bar; }
    QStringList figureTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rank;
    Standing m_standing;
    bool m_byPercent;
    bool m_governorates;
    qint64 m_max = 0;
    QWidget *m_badge;
    ElidedLabel *m_title;
    QLabel *m_subtitle = nullptr;
    TintChip *m_chip = nullptr;
    QLabel *m_amount = nullptr;
    GrowBar *m_bar;
    QList<QLabel *> m_figures;
};

} // namespace ui
