#pragma once

#include "data/records/models.h"
#include "data/records/server_records.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace ui {

// What was transferred in a month against the branch's monthly cycle.
class MonthPercent : public QWidget
{
    Q_OBJECT

public:
    explicit MonthPercent(qint64 amount, QWidget *parent = nullptr);

    struct Figures
    {
        qint64 cycle = 0;
        std::optional<double> percent;
        models::CycleGrade grade = models::CycleGrade::none;
    };
    static Figures figuresFor(qint64 amount, qint64 cycle, int pctGood, int pctMin);
    // The chip's text ("85.0%  جيد"), empty without a cycle.
    static QString chipText(const Figures &f);
    static QColor gradeColor(models::CycleGrade grade, bool dark);
    const Figures &figures() const { return m_figures; }
    QString chip() const { return chipText(m_figures); }
    // Every text the line shows, in order.
    QStringList texts() const;

private:
    Figures m_figures;
    QStringList m_texts;
};

} // namespace ui
