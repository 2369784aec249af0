#pragma once

#include "ui/management/ranking.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QPushButton;

namespace ui {

class LoadedView;
class PageAppBar;
class ShowMore;

class CycleCard;

// "النسبة الشهرية": the month's collection of every branch in view against
// its cycle. The department sets the cycles and the two percent limits
// here; the director and the program administrator only look.
class CyclePage : public QWidget
{
    Q_OBJECT

public:
    explicit CyclePage(QWidget *parent = nullptr);
    explicit CyclePage(ranking::Load load, QWidget *parent = nullptr);

    QString month() const { return m_month; }
    int version() const { return m_version; }
    void setMonth(const QString &month);

    // The rows of `data`: the branches in view in their loaded order.
    static QList<models::BranchCycle> rowsOf(const RankingData &data);
    QList<models::BranchCycle> rows() const;
    QList<models::BranchInfo> shownBranches() const;
    // The legend's limits; none when it does not show (a director or the
    // program administrator with every governorate in view).
    static std::optional<models::AdminLimits> legendLimits(const RankingData &data);
    QStringList legendTexts() const;

    // The cycle editor over `branches`, starting at `start` (else the first).
    QCoro::Task<> editCycles(QList<models::BranchInfo> branches, std::optional<QString> start = std::nullopt);
    // The percent-limits editor; reloads when saved.
    QCoro::Task<> editLimits(models::AdminLimits limits);
    reports::Report report() const;
    QCoro::Task<> print();

    LoadedView *view() const { return m_view; }
    PageAppBar *appBar() const { return m_bar; }
    QWidget *body() const;
    ShowMore *list() const;
    QList<CycleCard *> cards() const;

private:
    class Body;
    Body *bodyWidget() const;
    void bump();
    void follow();
    QString key() const;
    QString m_month;
    int m_version = 0;
    PageAppBar *m_bar;
    LoadedView *m_view;
};

namespace cycle {
// A cycle text as the editor reads it, under the amount rule
// (format::readAmount): empty or refused is 0, and the save refuses a
// refused text with its reason.
qint64 amountOf(const QString &text);
// The editor's line for a branch's text: the amount and " د.ع", or
// "لم تُحدَّد" when it is not above 0.
QString valueText(const QString &text);
} // namespace cycle

} // namespace ui
