/*
 * Shows one branch's booking register and saves changes to the slot rules applied to it. Control
 * runs through a chain of coroutines: the branch list and rules load first, picking a branch loads
 * its registers, and opening a register loads its rows. These steps write their results into
 * shared members and then call redraw(), which chooses between a book page and a placeholder. Rule
 * edits take a separate path, where save() records the newest rules and runSaves() sends them one
 * request at a time with the version last received. Answers overtaken by a newer pick or open are
 * dropped by comparing counters.
 */
#include "ui/sysadmin/sys_book.h"

#include "core/format.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/spinner.h"
#include "ui/sysadmin/branch_search.h"
#include "ui/sysadmin/where.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

using namespace models;

namespace ui {

namespace {

// Rethrows the stored exception, since its type can be examined only in a catch clause. A
// RepoError supplies its own text; anything else becomes the general connection message. The
// pointer must not be null, so callers test it first.
QString failureOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const RepoError &e) {
        return e.message();
    } catch (...) {
    }
    return u"تعذّر الاتصال بالخادم"_s;
}

} // namespace

SysBookPage::SysBookPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SysBookPage"));
    setWindowTitle(u"دفتر الحجز"_s);
    setProperty("ownAppBar", true);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    redraw();
    // The task is not awaited, so the constructor returns at the first suspension. Drawing
    // beforehand gives the column a page to show during that wait.
    start();
}

// Loads the branches and the slot rules one after the other into locals, and stores them only when
// both have arrived. If the second call fails, the branches already fetched are not kept either,
// so the placeholder has no pick button.
QCoro::Task<> SysBookPage::start()
{
    QPointer<SysBookPage> self(this);
    std::optional<QList<BranchInfo>> branches;
    std::optional<ManagementCalls::SlotRules> rules;
    std::exception_ptr failure;
    try {
        auto b = Cloud::instance().management().branches();
        branches = co_await std::move(b);
        auto r = Cloud::instance().management().slotRulesCopy();
        rules = co_await std::move(r);
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may be destroyed while a call is pending. From here on members are reached through
    // the guarded pointer, not through this.
    if (!self)
        co_return;
    if (failure) {
        self->m_error = failureOf(failure);
    } else {
        self->m_branches = std::move(branches);
        self->m_settings = rules->rules;
        // Two copies of the rules are kept: m_settings follows edits at once, while m_accepted
        // stays at what the backend last confirmed and is what a failed save returns to.
        self->m_accepted = rules->rules;
        self->m_version = rules->version;
    }
    self->m_loading = false;
    self->redraw();
}

QCoro::Task<> SysBookPage::pickBranch()
{
    if (!m_branches)
        co_return;
    QPointer<SysBookPage> self(this);
    QList<BranchInfo> sorted = *m_branches;
    // QString's < compares code units, not the locale's alphabet. The sort works on a copy, so
    // m_branches keeps its order, and branches with equal names stay in the order received.
    std::stable_sort(sorted.begin(), sorted.end(), [](const BranchInfo &a, const BranchInfo &b) { return a.name < b.name; });
    auto search = BranchSearch::open(this, sorted, false);
    const std::optional<BranchSearch::Pick> picked = co_await std::move(search);
    // Closing the search without a choice leaves the current book untouched. A pick of all
    // branches is ignored too, because this page shows one branch at a time.
    if (!self || !picked || picked->all)
        co_return;
    auto choosing = self->choose(picked->branch);
    co_await std::move(choosing);
}

// Clears everything belonging to the earlier branch, loads the new one's registers and opens the
// first. The branch is taken by value because the coroutine still needs it after the caller's
// object may be gone.
QCoro::Task<> SysBookPage::choose(BranchInfo branch)
{
    QPointer<SysBookPage> self(this);
    const int mine = ++m_picks;
    ++m_opens; // an answer for the earlier branch's register is not wanted either
    m_branch = branch;
    m_loading = true;
    m_error.reset();
    m_bookData.reset();
    m_bookFor.reset();
    m_register.reset();
    m_registers.clear();
    redraw();
    QList<Register> registers;
    std::exception_ptr failure;
    try {
        auto task = Cloud::instance().management().branchRegisters(branch.id);
        registers = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    // A later pick has raised m_picks, so this answer is stale. It leaves m_loading alone, as that
    // flag now belongs to the newer pick.
    if (!self || self->m_picks != mine)
        co_return;
    if (failure) {
        self->m_error = failureOf(failure);
        self->m_loading = false;
        self->redraw();
        co_return;
    }
    self->m_registers = registers;
    // With no registers there is nothing to open. Loading ends with no error set, which makes
    // emptyPage() say that this branch has uploaded none.
    if (registers.isEmpty()) {
        self->m_loading = false;
        self->redraw();
        co_return;
    }
    auto opening = self->open(registers.first());
    co_await std::move(opening);
}

// Loads one register's rows. The previous book stays in m_bookData during the wait, so a failure
// can return to it; after choose() has cleared it, a failure shows the error placeholder instead.
QCoro::Task<> SysBookPage::open(Register reg)
{
    if (!m_branch)
        co_return;
    QPointer<SysBookPage> self(this);
    const int mine = ++m_opens;
    const QString branchId = m_branch->id;
    m_loading = true;
    m_register = reg;
    // The book page may be the caller (its register switch): it goes once
    // its own handler has returned.
    redraw();
    std::optional<ManagementCalls::Book> data;
    std::exception_ptr failure;
    try {
        auto task = Cloud::instance().management().branchBook(branchId, reg.first, reg.second);
        data = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the answer for the register open now counts: a slow one for an
    // earlier register would put its book under this one's name.
    if (!self || self->m_opens != mine)
        co_return;
    self->m_loading = false;
    if (failure) {
        const QString why = failureOf(failure);
        if (self->m_bookData && self->m_bookFor) {
            // The book on show stays, named with its own register.
            self->m_register = self->m_bookFor;
            self->redraw();
            showSnack(self, why, true);
        } else {
            self->m_error = why;
            self->redraw();
        }
        co_return;
    }
    self->m_error.reset();
    self->m_bookData = std::move(data);
    // Set together with the data: redraw() shows a book only while m_bookFor equals m_register, so
    // rows never appear under another register's name.
    self->m_bookFor = reg;
    self->redraw();
}

// Builds the book from the loaded rows under the given rules without storing anything, so the book
// page can call it with rules not yet saved. The prefix comes from m_bookFor, the register the
// rows belong to, not from the one being opened. With no data it passes zero bounds, an empty
// prefix and no rows.
RegisterBook SysBookPage::book(const reservation_book::SlotSettings &rules) const
{
    QList<QVariantMap> rows;
    if (m_bookData)
        for (const QJsonObject &o : m_bookData->rows)
            rows.append(o.toVariantMap());
    const QString prefix = m_bookFor ? m_bookFor->first : QString();
    return reservation_book::bookFromRows(m_bookData ? int(m_bookData->lowest) : 0, prefix, rows, rules,
                                          m_bookData ? int(m_bookData->highest) : 0);
}

// Keeps only the newest unsent rules. If A is being sent when B and then C arrive, C replaces B
// and is sent next. A running loop picks up m_wanted itself, so a second one is not started.
void SysBookPage::save(reservation_book::SlotSettings rules)
{
    m_settings = rules;
    m_wanted = std::move(rules);
    if (!m_saving)
        runSaves();
}

QCoro::Task<> SysBookPage::runSaves()
{
    QPointer<SysBookPage> self(this);
    // Set before the first suspension, so a save() arriving during the request sees it and only
    // queues its rules.
    m_saving = true;
    while (self && self->m_wanted) {
        // Copied before the reset, which empties m_wanted so that anything found there after the
        // wait is a newer edit.
        const reservation_book::SlotSettings rules = *self->m_wanted;
        self->m_wanted.reset();
        std::exception_ptr failure;
        ManagementCalls::SlotRulesSave answer;
        try {
            auto task = Cloud::instance().management().setSlotRules(rules, self->m_version);
            answer = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // Edits made on top of the refused one go too: the page goes back
            // to what the backend holds.
            self->m_wanted.reset();
            self->m_settings = self->m_accepted;
            self->m_saving = false;
            self->redraw(true);
            showSnack(self, failureOf(failure), true);
            co_return;
        }
        self->m_accepted = answer.held.rules;
        // The next turn of the loop must send this version; with the old one, the page's own
        // previous save would look like a change from elsewhere.
        self->m_version = answer.held.version;
        if (!answer.saved) {
            // Saved from another screen since this page read them: the
            // page takes them, and the edits made on the old copy go.
            self->m_wanted.reset();
            self->m_settings = self->m_accepted;
            self->m_saving = false;
            self->redraw(true);
            showSnack(self, u"تغيّرت قواعد الحجز من شاشة أخرى — لم يُحفظ تعديلك، وعُرضت القواعد المحفوظة"_s,
                      true);
            co_return;
        }
        // The message waits until no edit is queued, so a burst of edits reports success once,
        // after the last is stored.
        if (!self->m_wanted)
            showSnack(self, u"حُفظ — يصل الفروع في مزامنتها القادمة"_s);
    }
    if (self)
        self->m_saving = false;
}

QWidget *SysBookPage::branchButton()
{
    auto *b = new QPushButton(this);
    b->setObjectName(QStringLiteral("BranchButton"));
    b->setProperty("kind", QStringLiteral("outlined"));
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(m_branch ? m_branch->name : QString());
    auto *row = new QHBoxLayout(b);
    row->setContentsMargins(10, 2, 8, 2);
    row->setSpacing(6);
    auto *icon = new QLabel(icons::glyph(QStringLiteral("storefront_outlined")), b);
    icon->setFont(icons::font(QStringLiteral("storefront_outlined"), 16));
    tone(icon, "accent");
    row->addWidget(icon);
    auto *name = new ElidedLabel(m_branch ? m_branch->name : QString(), b);
    name->setObjectName(QStringLiteral("BranchButtonName"));
    name->setFont(sized(14, QFont::Bold));
    name->setMaximumWidth(220);
    row->addWidget(name, 1);
    auto *arrow = new QLabel(icons::glyph(QStringLiteral("arrow_drop_down")), b);
    arrow->setFont(icons::font(QStringLiteral("arrow_drop_down"), 20));
    tone(arrow, "muted");
    row->addWidget(arrow);
    b->setMinimumWidth(120);
    b->setMinimumHeight(36);
    b->setMaximumWidth(300);
    const int room = name->fontMetrics().horizontalAdvance(name->text()) + 16 + 20 + 40;
    // Fits the button to the name within limits. A 100 px name gives 176; a 30 px name gives 106,
    // raised to 120; a 260 px name gives 336, cut to 300, and the label elides.
    b->setFixedWidth(std::clamp(room, 120, 300));
    connect(b, &QPushButton::clicked, this, [this] { pickBranch(); });
    restyle(b);
    return b;
}

QWidget *SysBookPage::emptyPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("SysBookEmpty"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new PageAppBar(u"دفتر الحجز"_s, page));
    col->addStretch(1);
    if (m_loading) {
        auto *spin = new Spinner(page);
        spin->setObjectName(QStringLiteral("SysBookSpinner"));
        col->addWidget(spin, 0, Qt::AlignHCenter);
    } else {
        QString title;
        // The order matters: an error outranks the prompt to choose a branch. The last case is
        // reached with a branch chosen, no error and loading over, which means its register list
        // came back empty.
        if (m_error)
            title = *m_error;
        else if (!m_branch)
            title = u"اختر الفرع لفتح دفتره"_s;
        else
            title = u"لم تُرفع سجلات ح.ط لفرع "_s + format::isolate(m_branch->name) + u" بعد"_s;
        auto *state = new EmptyState(QStringLiteral("menu_book_outlined"), title,
                                     u"تحدّد البلوكات وأقسامها وشواغر أي حساب من هنا، وتصل الفروع في مزامنتها"_s, page);
        state->setObjectName(QStringLiteral("SysBookState"));
        col->addWidget(state);
        if (m_branches) {
            auto *pick = new QPushButton(u"اختر الفرع"_s, page);
            pick->setObjectName(QStringLiteral("PickBranchButton"));
            pick->setIcon(icons::icon(QStringLiteral("storefront_outlined"), QColor(Qt::white), 20));
            pick->setCursor(Qt::PointingHandCursor);
            pick->setMinimumHeight(44);
            connect(pick, &QPushButton::clicked, this, [this] { pickBranch(); });
            col->addSpacing(12);
            col->addWidget(pick, 0, Qt::AlignHCenter);
        }
    }
    col->addStretch(2);
    restyle(page);
    return page;
}

// Replaces the page on show to match the current state. An unchanged book page is kept unless
// freshBook is set, which a refused save needs: the key is the same, but the page still holds the
// rejected rules.
void SysBookPage::redraw(bool freshBook)
{
    const bool bookOpen = m_bookData && m_settings && m_register && m_bookFor == m_register && !m_loading;
    if (bookOpen) {
        // m_branch is set here, because open() assigns m_register only when a branch exists.
        // Branch 7 with register (A, true) gives "7-A-1"; the branch id keeps equal registers of
        // two branches apart.
        const QString key = m_branch->id + QLatin1Char('-') + m_register->first + QLatin1Char('-')
                          + (m_register->second ? QStringLiteral("1") : QStringLiteral("0"));
        if (m_bookPage && static_cast<QWidget *>(m_bookPage.data()) == m_shown.data() && key == m_bookKey && !freshBook)
            return;
        ReservationBookPage::Inputs in{book(*m_settings),
                                       *m_settings,
                                       [this](reservation_book::SlotSettings rules) { save(std::move(rules)); },
                                       [this](reservation_book::SlotSettings rules) { return book(rules); },
                                       m_registers,
                                       [this](Register r) { open(r); },
                                       {},
                                       branchButton()};
        auto *page = new ReservationBookPage(std::move(in), this);
        m_bookKey = key;
        if (m_shown) {
            m_shown->hide();
            m_shown->deleteLater();
        }
        m_bookPage = page;
        m_shown = page;
        m_column->addWidget(page);
        page->show();
        return;
    }
    QWidget *next = emptyPage();
    if (m_shown) {
        m_shown->hide();
        m_shown->deleteLater();
    }
    // Forgetting the book page and its key makes the next open book build a new page, even for the
    // same register.
    m_bookPage = nullptr;
    m_bookKey.clear();
    m_shown = next;
    m_column->addWidget(next);
    next->show();
}

} // namespace ui
