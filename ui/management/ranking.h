#pragma once

#include "data/cloud/cloud.h"
#include "data/records/server_records.h"
#include "data/records/standings.h"
#include "printing/report.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace ui {

class GovChip;
class GovSelect;
class GrowBar;
class StandingCard;
class LoadedView;
class MonthStepper;
class PageAppBar;
class Segments;
class ShowMore;
class TintChip;
class ElidedLabel;

// What the ranking and the monthly cycle read for one period, and one
// ranked entry: the management's figures, without widgets.
using standings::RankingData;
using standings::Standing;

namespace ranking {
// The load from the backend over a period (day keys): branches, collection
// (cash and electronic), the own limits and, for the accounts that see all
// governorates, every governorate's.
using Load = std::function<QCoro::Task<RankingData>(QString firstDay, QString lastDay)>;
QCoro::Task<RankingData> load(QString firstDay, QString lastDay);
// "بلا دورة" for none, else the percent and two spaces and the grade's label.
QString gradeChipText(std::optional<double> percent, models::CycleGrade grade);
} // namespace ranking

// "ترتيب المبيعات": the branches (and for the accounts that see every
// governorate, the governorates) ranked by percentage of the cycle or by
// amount, for a month or a year. The period reloads; every other choice
// and a governorate chosen re-rank the last result in place.
class RankingPage : public QWidget
{
    Q_OBJECT

public:
    explicit RankingPage(QWidget *parent = nullptr);
    explicit RankingPage(ranking::Load load, QWidget *parent = nullptr);

    using Choice = standings::Choice;
    const Choice &choice() const { return m_choice; }
    bool yearly() const { return m_choice.yearly; }
    bool byPercent() const { return m_choice.byPercent; }
    bool governorates() const { return m_choice.governorates; }
    QString governorate() const { return m_choice.governorate; }
    QString month() const { return m_choice.month; }
    int year() const { return m_choice.year; }
    void setYearly(bool on);
    void setByPercent(bool on);
    void setGovernorates(bool on);
    void setGovernorate(const QString &governorate);
    void setMonth(const QString &month);
    void setYear(int year);

    // Finished months of the year chosen, as of today.
    int doneMonths() const;
    // Whether `a` ranks before `b`, by percentage or by amount.
    static bool sorter(const Standing &a, const Standing &b, bool byPercent);
    // The ranked entries of `data` for `choice`, in their order: a director's
    // every branch or governorate, another account's branches in view.
    static QList<Standing> standings(const RankingData &data, const Choice &choice, const QDate &today,
                                     bool director);
    // The note under the controls (empty when none shows).
    static QString noteFor(const Choice &choice, const QDate &today);
    QList<Standing> shown() const;
    QString note() const;
    // The report of the entries as shown.
    reports::Report report() const;
    QCoro::Task<> print();

    LoadedView *view() const { return m_view; }
    PageAppBar *appBar() const { return m_bar; }
    // The built content's parts (null before the first result).
    QWidget *body() const;
    ShowMore *list() const;
    QList<StandingCard *> cards() const;
    MonthStepper *monthStepper() const;
    QPushButton *nextYearButton() const;
    QPushButton *previousYearButton() const;
    GovSelect *governorateSelect() const { return m_govSelect; }
    GovChip *govChip() const { return m_chip; }

    // The governorate a director's branch ranking opens on, for `data`: the
    // one in view or picked, else (when that one has no branch) the first of
    // the four that has, else "" for branches of none; `current` unchanged
    // when none has a branch.
    static QString openingGovernorate(const RankingData &data, const QString &current);

private:
    class Body;
    void rebuild();
    void follow();
    // A load came: the picker offers "بلا محافظة" when some branch has none,
    // and a ranking not asked for a governorate opens on one with branches.
    void fitGovernorate(const RankingData &data);
    QString key() const;
    Body *bodyWidget() const;
    Choice m_choice;
    bool m_governorateAsked = false; // from the scope or a pick
    PageAppBar *m_bar;
    LoadedView *m_view;
    GovSelect *m_govSelect = nullptr;
    GovChip *m_chip = nullptr;
};

} // namespace ui
