#pragma once

#include "data/cloud/cloud.h"
#include "data/records/book_rules.h"
#include "data/records/reservation_book.h"
#include "data/records/server_records.h"
#include "ui/book/book_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace ui {

// "دفتر الحجز" of the program administrator: any branch's uploaded register
// opened in the book page's administrator mode, whose rule edits are saved
// to the backend at once.
class SysBookPage : public QWidget
{
    Q_OBJECT

public:
    explicit SysBookPage(QWidget *parent = nullptr);

    // Branches and rules, once at creation.
    QCoro::Task<> start();
    // The branch search, then that branch's registers.
    QCoro::Task<> pickBranch();
    // What a pick does with the chosen branch.
    QCoro::Task<> choose(models::BranchInfo branch);
    QCoro::Task<> open(Register reg);
    // Saves the rules; saves run one at a time and a failure goes back to
    // the rules the backend last accepted. A save over rules changed from
    // elsewhere since they were read changes nothing: the page then shows
    // the rules the backend holds.
    void save(reservation_book::SlotSettings rules);
    RegisterBook book(const reservation_book::SlotSettings &rules) const;
    // The book page's title: the branch's name, which opens the search.
    QWidget *branchButton();

    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    std::optional<models::BranchInfo> branch() const { return m_branch; }
    const QList<Register> &registers() const { return m_registers; }
    std::optional<Register> openRegister() const { return m_register; }
    const std::optional<ManagementCalls::Book> &bookData() const { return m_bookData; }
    std::optional<Register> bookRegister() const { return m_bookFor; }
    const std::optional<reservation_book::SlotSettings> &settings() const { return m_settings; }
    bool branchesLoaded() const { return m_branches.has_value(); }
    bool saving() const { return m_saving; }
    ReservationBookPage *bookPage() const { return m_bookPage; }

private:
    QCoro::Task<> runSaves();
    void redraw(bool freshBook = false);
    QWidget *emptyPage();

    std::optional<QList<models::BranchInfo>> m_branches;
    std::optional<reservation_book::SlotSettings> m_settings;
    std::optional<reservation_book::SlotSettings> m_accepted; // what the backend holds
    std::optional<reservation_book::SlotSettings> m_wanted;   // a save not yet sent
    qint64 m_version = 0;                                      // of m_accepted
    std::optional<models::BranchInfo> m_branch;
    QList<Register> m_registers;
    std::optional<Register> m_register;
    std::optional<ManagementCalls::Book> m_bookData;
    std::optional<Register> m_bookFor; // the register the book data belongs to
    std::optional<QString> m_error;
    bool m_loading = true;
    bool m_saving = false;
    int m_picks = 0;
    int m_opens = 0;

    QVBoxLayout *m_column;
    QPointer<QWidget> m_shown;
    QPointer<ReservationBookPage> m_bookPage;
    QString m_bookKey;
};

} // namespace ui
