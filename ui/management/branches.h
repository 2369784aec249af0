#pragma once

#include "data/cloud/cloud.h"
#include "data/records/server_records.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace ui {

class LoadedView;
class PageAppBar;
class ShowMore;
namespace oversight {
class StripeCard;
}
class WarnBox;

// The "فروع المبيعات" tab: each branch's month, year and untransferred
// money, its lateness, and for the department the formal warning.
class BranchesPage : public QWidget
{
    Q_OBJECT

public:
    struct Data
    {
        QList<models::BranchInfo> branches;
        ManagementCalls::CollectionMap collection;
        QList<models::PendingDay> pending;
        models::AdminLimits limits;
        QList<models::Notice> notices;
        models::WorkCalendar calendar;
        QMap<QString, models::AdminLimits> limitsByGov;
    };
    explicit BranchesPage(QWidget *parent = nullptr);

    int version() const { return m_version; }
    const QMap<QString, models::AdminLimits> &limitsByGov() const { return m_limitsByGov; }
    LoadedView *view() const { return m_view; }
    PageAppBar *appBar() const { return m_bar; }
    void bump();

    // The shown cards, in order, and one by branch id.
    ShowMore *list() const;
    QList<QWidget *> cards() const;
    QWidget *card(const QString &branchId) const;
    WarnBox *warnBox(const QString &branchId) const;
    bool sending(const QString &branchId) const { return m_sending.contains(branchId); }

    // Sends the branch's late days as a warning (the box's tap).
    QCoro::Task<> sendWarning(models::BranchInfo branch, QList<models::PendingDay> late);

private:
    void follow();
    void refreshBoxes();
    PageAppBar *m_bar;
    LoadedView *m_view;
    int m_version = 0;
    QMap<QString, models::AdminLimits> m_limitsByGov;
    // The boxes' sending state by branch id: a card an update replaces keeps it.
    // held: sent, waiting for the reload that shows the warning to settle.
    QHash<QString, bool> m_sending;
};

} // namespace ui
