/*
 * Picks one of the branch's registers and shows its book, or an empty state when there are none. A
 * RepoBuilder drives it in three steps: load a Loaded snapshot from the Repo, try to update the
 * current page in place, and otherwise call build(). Switching registers stores the choice in
 * m_chosen and reloads, while bookings go to the backend through Cloud.
 */
#include "ui/book/branch_book_page.h"

#include "data/cloud/cloud.h"
#include "data/records/registry.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/branch_modes.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/session_notice.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

// Returns nothing exactly when the list is empty. With registers (A, false) and (B, true), no
// choice and overrunMode true, the result is B; a chosen register no longer listed is passed over
// in the same way.
std::optional<Register> BranchBookPage::pick(const QList<Register> &registers, const std::optional<Register> &chosen,
                                             bool overrunMode)
{
    if (registers.isEmpty())
        return std::nullopt;
    if (chosen && registers.contains(*chosen))
        return chosen;
    for (const Register &r : registers)
        if (r.second == overrunMode)
            return r;
    return registers.first();
}

BranchBookPage::BranchBookPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BranchBookPage"));
    setProperty("ownAppBar", true);
    setWindowTitle(u"دفتر الحجز"_s);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (QWidget *notice = session_notice::make(this))
        col->addWidget(notice);
    m_builder = RepoBuilder::ofSync<Loaded>(
        [this] {
            Repo &repo = Repo::instance();
            // The book reads the ranges, the reservations and the settings
            // (rules, the home's mode); other writes leave it as it is.
            const quint64 stamp = repo.tablesStamp(
                {QStringLiteral("reserved_accounts"), QStringLiteral("account_ranges"), QStringLiteral("settings")});
            // The choice is compared as well as the stamp, because switching registers writes
            // nothing to the store and would otherwise return the previous book.
            if (m_last && m_last->stamp == stamp && m_lastChosen == m_chosen) {
                Loaded same = *m_last;
                // Set on the copy only, so m_last keeps describing a real load.
                same.unchanged = true;
                return same;
            }
            Loaded d;
            d.stamp = stamp;
            d.registers = repo.bookRegisters();
            d.shown = pick(d.registers, m_chosen, home_page::branchOverrun());
            if (d.shown) {
                // Loaded is copied into m_last and back out; the shared pointer lets those copies
                // refer to one book.
                d.book = std::make_shared<RegisterBook>(repo.registerBook(d.shown->first, d.shown->second));
                d.settings = repo.slotSettings();
            }
            m_last = d;
            m_lastChosen = m_chosen;
            return d;
        },
        [this](QWidget *parent, const Loaded &d) { return build(parent, d); },
        [](QWidget *content, const Loaded &d) {
            auto *page = qobject_cast<ReservationBookPage *>(content);
            if (d.unchanged)
                return true;
            // Another register, or another list of them, builds the page anew.
            if (!page || !d.book || page->current().prefix() != d.book->prefix() || page->registers() != d.registers ||
                page->property("overruns").toBool() != d.shown->second)
                return false;
            page->setBook(*d.book);
            return true;
        },
        this);
    col->addWidget(m_builder);
}

void BranchBookPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the book comes on screen it asks for the registers anew (the
    // booker's run fetches the ranges and reservations): one uploaded a
    // moment ago shows without waiting for the periodic run. A run under way
    // takes the request; with no way to the server nothing is asked.
    Cloud &cloud = Cloud::instance();
    if (Cloud::isSyncRole() && cloud.cannotSyncWhy().isEmpty())
        cloud.sync();
}

// Null while the empty state is shown, since the content is then a plain widget.
ReservationBookPage *BranchBookPage::page() const
{
    return qobject_cast<ReservationBookPage *>(m_builder->content());
}

QWidget *BranchBookPage::build(QWidget *parent, const Loaded &d)
{
    if (!d.shown) {
        auto *w = new QWidget(parent);
        w->setObjectName(QStringLiteral("BookEmpty"));
        auto *col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(new PageAppBar(u"دفتر الحجز"_s, w));
        col->addWidget(new EmptyState(QStringLiteral("menu_book"), u"لم تُرفع سجلات ح.ط لفرعك بعد"_s,
                                      u"يرفعها مسؤول البرنامج، ثم يُفتح الدفتر هنا"_s, w),
                       1);
        return w;
    }
    ReservationBookPage::Inputs in{*d.book, d.settings, {}, {}, d.registers, {}, {}, nullptr};
    // The page keeps this callback, so it holds a guarded pointer rather than a bare this.
    QPointer<BranchBookPage> self(this);
    in.onSwitch = [self](Register r) {
        if (!self)
            return;
        // Must precede the reload, whose load step reads m_chosen.
        self->m_chosen = r;
        self->m_builder->reload();
    };
    // Captures nothing: a coroutine lambda's captures live in the lambda object, not in the
    // coroutine's frame, while the by-value request is safely in the frame.
    in.onBook = [](BookRequest req) -> QCoro::Task<> {
        // The first account decides the overrun flag for the whole request; value(0) avoids an
        // out-of-range access on an empty list.
        co_await Cloud::instance().management().bookAccounts(req.accounts, req.holder, req.phone, req.kind,
                                                             registry::isOverrunsAccount(req.accounts.value(0)),
                                                             req.parent, req.plotSlots);
    };
    auto *page = new ReservationBookPage(std::move(in), parent);
    // Read back by the update step, which compares it with the newly picked register to tell
    // whether this page can stay.
    page->setProperty("overruns", d.shown->second);
    return page;
}

} // namespace ui
