#pragma once

#include "data/records/server_records.h"
#include "printing/cards.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;
class QComboBox;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace ui {

class LoadedView;
class PageAppBar;

// One load of the cards page. It holds which accounts have a kept code,
// never the codes: a code is read only to be shown or printed.
struct AccountsData
{
    QList<models::AccountEntry> accounts;       // newest first
    QSet<QString> kept;                         // ids with a kept code
    QMap<QString, std::pair<QString, QString>> readers; // reader id -> (name, seal)
    QList<models::BranchInfo> branches;

    struct Role
    {
        QString label;
        QColor color;
    };
    static Role role(const QString &role);
    QString nameOf(const models::AccountEntry &a) const;
    std::optional<QString> sealOf(const models::AccountEntry &a) const;
    QString placeOf(const models::AccountEntry &a) const;
    std::optional<models::BranchInfo> branchOf(const models::AccountEntry &a) const;
    AccountCard cardOf(const models::AccountEntry &a, std::optional<QString> code) const;
    bool hasCode(const models::AccountEntry &a) const { return kept.contains(a.id); }
    // Without a branch: program administrator, director, then the rest by governorate.
    QList<models::AccountEntry> management() const;
    // A branch's: branch, auditor, booker, then the readers by seal number.
    QList<models::AccountEntry> ofBranch(const QString &branchId) const;
};

// "البطاقات": every sign-in account with its kept code (masked until
// revealed row by row), new codes, status changes, renewals and account
// cards. Reloads itself every 30 seconds while it exists.
class SysAccountsPage : public QWidget
{
    Q_OBJECT

public:
    struct Group
    {
        QString title;
        QList<models::AccountEntry> accounts;
        std::optional<QString> branchId;
    };

    explicit SysAccountsPage(QWidget *parent = nullptr);
    ~SysAccountsPage() override;

    static QCoro::Task<AccountsData> load();
    static constexpr int wideFrom = 860;
    static constexpr int refreshMs = 30000;

    bool matches(const models::AccountEntry &a) const;
    void reload();
    // The timer's turn: skipped while busy, failures ignored.
    void refresh();
    void reveal(const QString &accountId);
    void mask(const QString &accountId);
    void newCode(const models::AccountEntry &a);
    void toggle(const models::AccountEntry &a);
    void renew(const QString &branchId, const QString &branchName);
    void print(QList<Group> groups);
    // The groups "طباعة بطاقات الكل" prints.
    QList<Group> allGroups() const;

    bool busy() const { return m_busy; }
    bool loaded() const { return m_data.has_value(); }
    const AccountsData *data() const { return m_data ? &*m_data : nullptr; }
    QSet<QString> revealed() const { return m_revealed; }
    // Codes held on screen now (revealed rows only).
    int heldCodes() const { return int(m_codes.size()); }
    QTimer *timer() const { return m_timer; }
    int loadsStarted() const;
    // Loads that have come back, whether their answer was kept or dropped.
    int loadsEnded() const { return m_loadsEnded; }
    QLineEdit *searchField() const { return m_search; }
    QComboBox *governorateField() const { return m_gov; }
    void setExpanded(const QString &branchId, bool open);
    // Sees the sheets a print hands to the card renderer (tests look at them).
    std::function<void(const QList<CardSheet> &sheets)> onSheets;

Q_SIGNALS:
    void settled();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *build(QWidget *parent, const AccountsData &data);
    void take(const AccountsData &data);
    void follow();
    void setBusy(bool busy);
    void dropCodes();
    void rebuild();
    void rebuildFilters();
    QWidget *titles(QWidget *parent) const;
    QWidget *row(const models::AccountEntry &a, QWidget *parent);
    QWidget *branchCard(const models::BranchInfo &b, QWidget *parent);
    QList<models::AccountEntry> shownManagement() const;
    QList<models::BranchInfo> listedBranches() const;
    QList<Group> printGroupFor(const models::AccountEntry &a) const;

    PageAppBar *m_bar;
    QPushButton *m_printAll = nullptr;
    QWidget *m_progress;
    QComboBox *m_gov;
    QLineEdit *m_search;
    QScrollArea *m_scroll;
    QWidget *m_filters;
    LoadedView *m_view;
    // The list the loader shows; gone with a failure.
    QPointer<QWidget> m_listHolder;
    QVBoxLayout *m_list = nullptr;
    QTimer *m_timer;
    std::optional<AccountsData> m_data;
    std::optional<QString> m_governorate;
    QString m_query;
    QSet<QString> m_revealed;
    QMap<QString, QString> m_codes; // the revealed rows' codes, nothing else
    QSet<QString> m_expanded;
    bool m_busy = false;
    bool m_wide = true;
    bool m_started = false;
    int m_loadsEnded = 0;
};

} // namespace ui
