#pragma once

#include "data/records/server_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace ui {

class LoadedView;
class PageAppBar;

// The sign-in accounts of the level below: the department's branch
// accounts, or the director's department and program administrator
// accounts. Creates, renames, re-codes, disables and enables them through
// the accounts function; the page keeps nothing but the last list. One
// action at a time: a press while one runs does nothing.
class AccountsPage : public QWidget
{
    Q_OBJECT

public:
    explicit AccountsPage(QWidget *parent = nullptr);

    // The branch-name dialog: the trimmed name, or none when cancelled.
    static QString defaultBranchNote();
    static QCoro::Task<std::optional<QString>> askBranch(QWidget *context, QString confirmLabel, QString title,
                                                         QString name = {}, QString note = defaultBranchNote());

    // What the page lists of the loaded accounts: the director sees the
    // departments and the program administrator, a department its branch
    // side (branch, auditor, booker, reader) whatever else the backend
    // returns; the program administrator first.
    static QList<models::BranchAccount> listed(const QList<models::BranchAccount> &all, bool director);
    static QString headingOf(const models::BranchAccount &account);
    // The governorate preselected in the department dialog.
    static QString firstFree(const QList<models::BranchAccount> &all);

    LoadedView *view() const { return m_view; }
    bool busy() const { return m_busy; }
    void reload();

    // The actions (the card's and the page's buttons run them).
    void create();
    void createSysadmin();
    void rename(const models::BranchAccount &account);
    void newCode(const models::BranchAccount &account);
    void toggle(const models::BranchAccount &account);

private:
    // The list's rows of a result: the lead rows, every row's key and the builder.
    struct Rows
    {
        int lead = 0;
        QStringList keys;
        std::function<QWidget *(QWidget *parent, int index)> item;
    };
    Rows rows(const QList<models::BranchAccount> &all);
    QWidget *build(QWidget *parent, const QList<models::BranchAccount> &all);
    bool update(QWidget *content, const QList<models::BranchAccount> &all);
    QWidget *card(QWidget *parent, const models::BranchAccount &account);
    // Runs one action unless one is running.
    void run(std::function<QCoro::Task<>(AccountsPage *page)> act);
    QCoro::Task<QList<models::BranchAccount>> current();
    QCoro::Task<> createDepartment(AccountsPage *page);
    QCoro::Task<> createBranch(AccountsPage *page);

    PageAppBar *m_bar;
    LoadedView *m_view;
    bool m_busy = false;
    int m_lead = 0; // the lead rows of the list on screen
};

} // namespace ui
