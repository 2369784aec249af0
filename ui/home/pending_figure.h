#pragma once

#include "data/store/repo.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace ui {

class CountUp;

// How much of the mode's book waits untransferred, in how many sheets, and
// how many working days the oldest has waited; red from the warning limit
// (setting "warn_days"). Always stands on a dark card.
class PendingFigure : public QWidget
{
    Q_OBJECT

public:
    PendingFigure(const Repo::Untransferred &summary, bool compact, QWidget *parent = nullptr);
    // Feeds a new summary without rebuilding (a large figure counts on from
    // the amount it shows).
    void setSummary(const Repo::Untransferred &summary);
    // A figure with a tap is a Tab stop; one without is none.
    void setOnTap(std::function<void()> tap);

    // Working days after `dayKey` up to and including today; Friday and
    // Saturday skipped, holidays not. 0 for today, a later day or a key that
    // does not read as a day.
    static int workAge(const QString &dayKey);

    bool warn() const { return m_warn; }
    int age() const { return m_age; }
    // The texts as shown: the compact line, or the large form's three lines.
    QString compactText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QString headText() const;
    QString ageText() const;
    QColor amountColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fill();
    // The compact line's three runs (caption, amount, sheets and age).
    QStringList compactRuns() const;
    static QList<QFont> compactFonts();

    Repo::Untransferred m_summary;
    bool m_compact;
    bool m_warn = false;
    int m_age = 0;
    QColor m_caption; // compact
    QLabel *m_head = nullptr;
    CountUp *m_amount = nullptr;
    QLabel *m_ageLine = nullptr;
    std::function<void()> m_tap;
};

} // namespace ui
