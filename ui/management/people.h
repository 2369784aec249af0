#pragma once

#include "data/cloud/cloud.h"
#include "data/records/server_records.h"
#include "printing/report.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

namespace ui {

class LoadedView;
class PageAppBar;
class PagedListView;

namespace admin_people {

// The month before the current one (December of last year in January).
QString lastFullMonth();

// One person's month: a meter reader or a cashier and what was transferred
// to their account.
struct PeopleLine
{
    QString name;
    QString sealNo;
    bool cashier = false;
    models::LoadSums sums;
    // The name, with " — ختم " and the seal number when there is one.
    QString label() const;
};

// Whether `a` is listed before `b`: meter readers before cashiers; within
// each, seals that are whole numbers (digits only, within 64 bits) first,
// by number, then the rest by name; ties by name. A strict order, so the
// sort never runs past the list whatever the seals are.
bool personBefore(const models::Person &a, const models::Person &b);

// The lines of one branch: its persons in order (an inactive one only with
// amounts), then every amount under a key that names none of them, as a
// meter reader without a seal.
QList<PeopleLine> peopleLines(QList<models::Person> persons,
                              QMap<QString, std::pair<QString, models::LoadSums>> sums);

} // namespace admin_people

// "القرّاء والأمناء": the branches in view with their active meter readers
// and cashiers; a branch opens its people's month.
class PeoplePage : public QWidget
{
    Q_OBJECT

public:
    struct Data
    {
        QList<models::BranchInfo> branches;
        QList<models::Person> people;
    };
    using Load = std::function<QCoro::Task<Data>()>;
    using PeopleLoad = std::function<QCoro::Task<QList<models::Person>>()>;
    using SumsLoad = std::function<QCoro::Task<ManagementCalls::PeopleSums>(QString firstDay, QString lastDay)>;
    explicit PeoplePage(QWidget *parent = nullptr);
    PeoplePage(Load load, PeopleLoad people, SumsLoad sums, QWidget *parent = nullptr);

    // "N قارئ مقياس  •  M أمين صندوق" of the branch's active persons.
    static QString countsText(const QString &branchId, const QList<models::Person> &people);
    QList<models::BranchInfo> shownBranches() const;
    // Opens the branch's people page, as a tap on its card does.
    void openBranch(const models::BranchInfo &branch);

    LoadedView *view() const { return m_view; }
    PageAppBar *appBar() const { return m_bar; }
    PagedListView *list() const;

private:
    class Body;
    Body *bodyWidget() const;
    void follow();
    PageAppBar *m_bar;
    LoadedView *m_view;
    PeopleLoad m_people;
    SumsLoad m_sums;
};

} // namespace ui
