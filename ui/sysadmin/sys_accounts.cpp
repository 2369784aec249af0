/*
 * Lists accounts, a management card first and then a card per branch that opens to its rows.
 * LoadedView runs load(); the first answer goes through build(), later ones straight to take(),
 * and both end in rebuild(), which redraws the list from the page's fields. Actions that change or
 * print accounts are coroutines that hold m_busy, so one runs at a time and the timed refresh
 * stands back. The page may go while one is suspended, so they check a QPointer before touching it
 * again. Codes are not in the loaded data: they are read for a reveal or a print.
 */
#include "ui/sysadmin/sys_accounts.h"
#include "core/names.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/cost_types.h"
#include "data/store/repo.h"
#include "printing/report.h"
#include "ui/admin/admin_dialogs.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/credentials.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/motion.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/shell.h"
#include "ui/frame/widgets.h"
#include "ui/reports/report_preview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

using namespace models;

namespace ui {

namespace {

// Ranks seals by number, where text order would put "100" before "12". A missing seal, or one that
// is no number, gets 1 << 30 and so falls behind ordinary numbers.
int seedRank(const std::optional<QString> &seal)
{
    bool ok = false;
    const int n = seal ? seal->toInt(&ok) : 0;
    return ok ? n : (1 << 30);
}

// Read from the settings at each call. row() uses it to leave the toggle off the user's own
// account, print() to keep that account out of the missing codes.
QString ownUser() { return Repo::instance().setting(QStringLiteral("account_username")); }

// A branch's card sheet title: "فرع الميمونة — البصرة", the word once whatever
// the name holds, and "بلا محافظة" for a branch of none.
QString cardsTitle(const BranchInfo &b)
{
    return names::branch(b.name) + u" — "_s + names::bare(b.governorate);
}

} // namespace

// ---- AccountsData ---------------------------------------------------------------------

AccountsData::Role AccountsData::role(const QString &r)
{
    static const QMap<QString, Role> roles{
        {QStringLiteral("sysadmin"), {u"مسؤول البرنامج"_s, QColor(0xFF2B2F36)}},
        {QStringLiteral("director"), {u"مدير مبيعات الطاقة"_s, QColor(0xFFA9822B)}},
        {QStringLiteral("admin"), {u"قسم المبيعات"_s, QColor(0xFF6B4FA8)}},
        {QStringLiteral("branch"), {u"حساب الفرع"_s, QColor(0xFF15263B)}},
        {QStringLiteral("auditor"), {u"مدقق الحاسبة"_s, QColor(0xFF1E8E8A)}},
        {QStringLiteral("booker"), {u"شعبة الحجز"_s, QColor(0xFFB7791F)}},
        {QStringLiteral("reader"), {u"قارئ مقياس"_s, QColor(0xFF2F6FB0)}},
    };
    // An unknown role shows its raw text in grey, so an account with a new role still gets a
    // badge.
    return roles.value(r, Role{r, QColor(0xFF5E6E80)});
}

// Empty both for an account without a branch and for a branch id that is not in the loaded list,
// so callers have to test the result.
std::optional<BranchInfo> AccountsData::branchOf(const AccountEntry &a) const
{
    if (!a.branchId)
        return std::nullopt;
    for (const BranchInfo &b : branches)
        if (b.id == *a.branchId)
            return b;
    return std::nullopt;
}

// Falls back to a general word when a reader's or a branch's own entry is not loaded, and to the
// username for an unknown role, so a row does not depend on the lists agreeing with each other.
QString AccountsData::nameOf(const AccountEntry &a) const
{
    if (a.role == QLatin1String("reader")) {
        if (a.readerId && readers.contains(*a.readerId))
            return readers.value(*a.readerId).first;
        return u"قارئ مقياس"_s;
    }
    if (a.role == QLatin1String("branch")) {
        const auto b = branchOf(a);
        return b ? b->name : u"فرع"_s;
    }
    if (a.role == QLatin1String("auditor"))
        return u"مدقق الحاسبة"_s;
    if (a.role == QLatin1String("booker"))
        return u"شعبة الحجز"_s;
    if (a.role == QLatin1String("admin"))
        return u"قسم مبيعات "_s + a.governorate;
    if (a.role == QLatin1String("director"))
        return u"مدير مبيعات الطاقة"_s;
    if (a.role == QLatin1String("sysadmin"))
        return u"مسؤول البرنامج"_s;
    return a.username;
}

std::optional<QString> AccountsData::sealOf(const AccountEntry &a) const
{
    // Seals come from the reader names, so other roles have none, and neither has a reader whose
    // entry is missing.
    if (a.role == QLatin1String("reader") && a.readerId && readers.contains(*a.readerId))
        return readers.value(*a.readerId).second;
    return std::nullopt;
}

QString AccountsData::placeOf(const AccountEntry &a) const
{
    // Tested before the missing branch: an admin without a branch belongs to one governorate and
    // would otherwise read as covering all of them.
    if (a.role == QLatin1String("admin"))
        return names::governorate(a.governorate);
    if (!a.branchId)
        return u"كل المحافظات"_s;
    const auto b = branchOf(a);
    // A branch id that is not in the loaded list gives an empty place rather than a wrong one.
    return b ? names::headed(b->name, b->governorate) : QString();
}

// The code comes from the caller because this data holds just the ids of accounts with a kept
// code. Without one the card is still made, with its code left unset.
AccountCard AccountsData::cardOf(const AccountEntry &a, std::optional<QString> code) const
{
    const Role r = role(a.role);
    AccountCard c;
    c.role = r.label;
    c.color = r.color;
    c.name = nameOf(a);
    c.place = placeOf(a);
    c.seal = sealOf(a);
    c.username = a.username;
    c.code = std::move(code);
    return c;
}

QList<AccountEntry> AccountsData::management() const
{
    QList<AccountEntry> out;
    for (const AccountEntry &a : accounts)
        if (!a.branchId)
            out << a;
    // Sysadmin 0, director 1, the rest 2; equal ranks then go by governorate. The sort is stable,
    // so two accounts alike in both keep the order they were loaded in.
    const auto rank = [](const AccountEntry &a) {
        return a.role == QLatin1String("sysadmin") ? 0 : a.role == QLatin1String("director") ? 1 : 2;
    };
    std::stable_sort(out.begin(), out.end(), [&](const AccountEntry &x, const AccountEntry &y) {
        if (rank(x) != rank(y))
            return rank(x) < rank(y);
        return x.governorate < y.governorate;
    });
    return out;
}

QList<AccountEntry> AccountsData::ofBranch(const QString &branchId) const
{
    QList<AccountEntry> out;
    for (const AccountEntry &a : accounts)
        if (a.branchId && *a.branchId == branchId)
            out << a;
    // Branch account 0, auditor 1, booker 2, the rest 3, with seals settling ties. Readers sealed
    // "7", "12" and none come out in that order; two bookers both rank 1 << 30 by seal and keep
    // their loaded order.
    const auto rank = [](const AccountEntry &a) {
        return a.role == QLatin1String("branch") ? 0 : a.role == QLatin1String("auditor") ? 1
                                                     : a.role == QLatin1String("booker") ? 2 : 3;
    };
    std::stable_sort(out.begin(), out.end(), [&](const AccountEntry &x, const AccountEntry &y) {
        if (rank(x) != rank(y))
            return rank(x) < rank(y);
        return seedRank(sealOf(x)) < seedRank(sealOf(y));
    });
    return out;
}

// ---- the page -------------------------------------------------------------------------

QCoro::Task<AccountsData> SysAccountsPage::load()
{
    // The four reads run one after another, and a failure in one leaves the coroutine, so a
    // half-filled result is never returned.
    AccountsData d;
    auto accounts = Cloud::instance().management().everyAccount();
    d.accounts = co_await std::move(accounts);
    // Which accounts have a code, not the codes: those are read when shown.
    auto kept = Cloud::instance().management().keptCodeIds();
    d.kept = co_await std::move(kept);
    auto readers = Cloud::instance().management().readerNames();
    d.readers = co_await std::move(readers);
    auto branches = Cloud::instance().management().branches();
    d.branches = co_await std::move(branches);
    co_return d;
}

// Builds the fixed frame: app bar, busy strip, filters and the view that will hold the list. No
// data is read here; showEvent() starts the first load, and the filters and the print button stay
// hidden until rebuildFilters() has data.
SysAccountsPage::SysAccountsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SysAccountsPage"));
    setWindowTitle(u"البطاقات"_s);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(u"البطاقات"_s, this);
    auto *refreshButton = m_bar->addAction(QStringLiteral("refresh"), u"تحديث"_s, [this] { reload(); });
    refreshButton->setObjectName(QStringLiteral("refresh"));
    m_printAll = new QPushButton(u"طباعة بطاقات الكل"_s, m_bar);
    m_printAll->setObjectName(QStringLiteral("printAll"));
    m_printAll->setCursor(Qt::PointingHandCursor);
    m_printAll->setIcon(icons::icon(QStringLiteral("print_outlined"), Qt::white, 18));
    m_printAll->hide();
    connect(m_printAll, &QPushButton::clicked, this, [this] { print(allGroups()); });
    m_bar->addActionWidget(m_printAll);
    col->addWidget(m_bar);

    m_scroll = scrollingArea(this, QStringLiteral("SysAccountsScroll"));
    auto *outer = new QWidget;
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(16, 12, 16, 16 + barRoom(this));
    auto *inner = new QWidget(outer);
    inner->setMaximumWidth(1180);
    centre->addWidget(inner);
    auto *body = new QVBoxLayout(inner);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);

    auto *bar = new QProgressBar(inner);
    bar->setObjectName(QStringLiteral("busyBar"));
    // An empty range makes the bar run without end, as the length of the work is not known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    bar->hide();
    m_progress = bar;
    body->addWidget(m_progress);

    m_filters = new QWidget(inner);
    auto *filters = new FlowLayout(m_filters, 12, 10);
    m_gov = new QComboBox(m_filters);
    m_gov->setObjectName(QStringLiteral("governorate"));
    m_gov->setAccessibleName(u"المحافظة"_s);
    // qMin(240, 360) is 240, the same as the maximum below, so the box has a fixed width; the
    // search field may range from 360 to 520.
    m_gov->setMinimumWidth(qMin(240, 360));
    m_gov->setMaximumWidth(240);
    // activated comes from the user's choice and not from code, so rebuildFilters() can refill the
    // box without changing the filter.
    connect(m_gov, &QComboBox::activated, this, [this](int i) {
        const QString g = m_gov->itemData(i).toString();
        m_governorate = g.isEmpty() ? std::nullopt : std::optional<QString>(g);
        rebuild();
    });
    m_search = new QLineEdit(m_filters);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(u"ابحث باسم الفرع أو القارئ أو اسم المستخدم أو رقم الختم"_s);
    m_search->setMaximumWidth(520);
    m_search->setMinimumWidth(qMin(360, 520));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(icons::icon(QStringLiteral("search"), PaletteOf::pal().muted, 18), QLineEdit::LeadingPosition);
    // textChanged, unlike textEdited, also fires for the clear button. Each change filters the
    // data already loaded and reads nothing new.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_query = t;
        rebuild();
    });
    filters->addWidget(m_gov);
    filters->addWidget(m_search);
    m_filters->hide();
    body->addWidget(m_filters);

    // Every load that comes back counts, kept or overtaken.
    QPointer<SysAccountsPage> self(this);
    // The failure is held until the load has been counted and is then thrown on, so LoadedView
    // still sees it. The page is reached through a guarded pointer, since it may be gone when the
    // answer arrives.
    std::function<QCoro::Task<AccountsData>()> counted = [self]() -> QCoro::Task<AccountsData> {
        std::exception_ptr failure;
        AccountsData data;
        try {
            auto task = load();
            data = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self)
            ++self->m_loadsEnded;
        if (failure)
            std::rethrow_exception(failure);
        co_return data;
    };
    m_view = new LoadedView(counted,
                            std::function<QWidget *(QWidget *, const AccountsData &, ScreenLoader::Reload)>(
                                [this](QWidget *parent, const AccountsData &data, ScreenLoader::Reload) {
                                    return build(parent, data);
                                }),
                            {}, inner);
    m_view->setObjectName(QStringLiteral("SysAccountsView"));
    m_view->setFailureTitle(u"تعذّر جلب الحسابات"_s);
    // A later answer goes into the list shown: scroll, focus and open branches stay.
    m_view->setUpdate<AccountsData>([this](QWidget *, const AccountsData &data) {
        // Without a list there is nothing to update, and false says that the answer was not taken
        // here.
        if (!m_listHolder)
            return false;
        take(data);
        return true;
    });
    connect(m_view, &ScreenLoader::settled, this, &SysAccountsPage::follow);
    body->addWidget(m_view);
    body->addStretch(1);
    m_scroll->setWidget(outer);
    col->addWidget(m_scroll, 1);

    // Set up but not started: showEvent() starts it along with the first load.
    m_timer = new QTimer(this);
    m_timer->setInterval(refreshMs);
    connect(m_timer, &QTimer::timeout, this, &SysAccountsPage::refresh);
}

SysAccountsPage::~SysAccountsPage() { dropCodes(); }

void SysAccountsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The event comes each time the page is shown again, while the timer and the first load are
    // started once.
    if (!m_started) {
        m_started = true;
        m_timer->start();
        m_view->start();
    }
}

void SysAccountsPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A code on screen goes with the page: the tab left, every row is masked.
    // Nothing is built here: the page may be hiding because it goes.
    if (!m_revealed.isEmpty()) {
        // The dots are put on the buttons directly below, because the rows stay as they are until
        // the delayed rebuild.
        dropCodes();
        if (m_listHolder)
            for (QPushButton *b : m_listHolder->findChildren<QPushButton *>(QStringLiteral("code")))
                b->setText(QString(8, QChar(0x2022)));
        // Runs from the event loop with the page as its context, so it is dropped if the page is
        // destroyed first.
        QTimer::singleShot(0, this, [this] { rebuild(); });
    }
}

void SysAccountsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= wideFrom;
    // Rows and titles have one layout for each side of wideFrom, so a rebuild is needed when the
    // width crosses it and not at each resize step.
    if (wide != m_wide) {
        m_wide = wide;
        rebuild();
    }
}

// Empties both stores together, so no account stays marked as revealed without its code. It does
// not redraw; the callers see to the rows themselves.
void SysAccountsPage::dropCodes()
{
    for (auto it = m_codes.begin(); it != m_codes.end(); ++it)
        it->fill(QLatin1Char(' '));
    m_codes.clear();
    m_revealed.clear();
}

// The rebuild is needed because the rows' buttons take their enabled state from m_busy when they
// are made. An action that sets m_busy by itself blocks others without redrawing.
void SysAccountsPage::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy);
    rebuild();
}

int SysAccountsPage::loadsStarted() const { return m_view->loadsStarted(); }

void SysAccountsPage::reload() { m_view->reload(); }

// The timer's way in, which gives way to a running action. reload() has no such test, and
// newCode(), toggle() and renew() count on that: they call it while m_busy is still set.
void SysAccountsPage::refresh()
{
    if (m_busy)
        return;
    m_view->refresh();
}

// The holder and its layout have to be in place before take(), because rebuild() returns at once
// without them.
QWidget *SysAccountsPage::build(QWidget *parent, const AccountsData &data)
{
    m_listHolder = new QWidget(parent);
    m_list = new QVBoxLayout(m_listHolder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    take(data);
    return m_listHolder;
}

// Stores the data first, since masking and both rebuilds read it. The loop goes over a copy of
// m_revealed because mask() removes from the set itself.
void SysAccountsPage::take(const AccountsData &data)
{
    m_data = data;
    // A row whose code is no longer kept is masked.
    for (const QString &id : QSet<QString>(m_revealed))
        if (!m_data->kept.contains(id))
            mask(id);
    rebuildFilters();
    rebuild();
}

void SysAccountsPage::follow()
{
    // A failed load shows the failure alone: no list, and no code stays held.
    if (m_view->state() == ScreenLoader::State::Failed) {
        // With the data gone, rebuild() and the actions that need it return early until a later
        // load succeeds, and rebuildFilters() hides the filters and the print button.
        m_data.reset();
        dropCodes();
        rebuildFilters();
    }
    // Sent last, so a listener finds the page already in step with the outcome.
    Q_EMIT settled();
}

void SysAccountsPage::rebuildFilters()
{
    if (!m_data) {
        m_filters->hide();
        m_printAll->hide();
        return;
    }
    // The choices come from the loaded branches, each governorate once, so the box offers none
    // that has no branch.
    QStringList govs;
    for (const BranchInfo &b : m_data->branches)
        if (!govs.contains(b.governorate))
            govs << b.governorate;
    std::sort(govs.begin(), govs.end());
    m_gov->clear();
    m_gov->addItem(u"كل المحافظات"_s, QString());
    for (const QString &g : govs)
        m_gov->addItem(g, g);
    // Item 0 stands for all governorates, which shifts the rest by one: the governorate at
    // position 2 of the sorted list is item 3.
    m_gov->setCurrentIndex(m_governorate ? qMax(0, int(govs.indexOf(*m_governorate)) + 1) : 0);
    m_filters->show();
    m_printAll->show();
}

// Name, username and branch name match on a part of the text, so typing a branch's name matches
// all the accounts in it. An empty query matches each account.
bool SysAccountsPage::matches(const AccountEntry &a) const
{
    const QString q = foldArabic(m_query.trimmed());
    if (q.isEmpty())
        return true;
    if (!m_data)
        return false;
    if (foldArabic(m_data->nameOf(a)).contains(q))
        return true;
    // The folded query: its digits Latin, whatever keyboard typed them.
    if (foldArabic(a.username).contains(q))
        return true;
    const auto b = m_data->branchOf(a);
    if (b && foldArabic(b->name).contains(q))
        return true;
    // A seal has to match whole, so "12" finds seal 12 and not seal 120. Its digits are made Latin
    // to compare with the folded query.
    const auto seal = m_data->sealOf(a);
    return seal && !seal->isEmpty() && format::latinDigits(seal->trimmed()) == q;
}

QList<AccountEntry> SysAccountsPage::shownManagement() const
{
    QList<AccountEntry> out;
    for (const AccountEntry &a : m_data->management()) {
        // The governorate filter drops admins of other governorates; the sysadmin and director
        // accounts stay, as they are not tied to one. The data must be loaded, which the callers
        // check.
        if (m_governorate && a.role == QLatin1String("admin") && a.governorate != *m_governorate)
            continue;
        if (matches(a))
            out << a;
    }
    return out;
}

QList<BranchInfo> SysAccountsPage::listedBranches() const
{
    QList<BranchInfo> out;
    for (const BranchInfo &b : m_data->branches)
        if (!m_governorate || b.governorate == *m_governorate)
            out << b;
    // Sorted by governorate and then by name, so the cards on screen and the printed sheets follow
    // the same order.
    std::sort(out.begin(), out.end(), [](const BranchInfo &x, const BranchInfo &y) {
        if (x.governorate != y.governorate)
            return x.governorate < y.governorate;
        return x.name < y.name;
    });
    return out;
}

// What the print-all button prints: the governorate filter applies, the search text does not.
// Management goes in when no governorate is chosen. A branch without accounts still gives a group,
// which print() passes over.
QList<SysAccountsPage::Group> SysAccountsPage::allGroups() const
{
    QList<Group> groups;
    if (!m_data)
        return groups;
    if (!m_governorate)
        groups << Group{u"الإدارة"_s, m_data->management(), std::nullopt};
    for (const BranchInfo &b : listedBranches())
        groups << Group{cardsTitle(b), m_data->ofBranch(b.id), b.id};
    return groups;
}

// Throws the rows away and makes them again from the page's fields. What has to survive, such as
// open branches and revealed codes, therefore lives in those fields and not in the widgets.
void SysAccountsPage::rebuild()
{
    // Done before the early return, so the button follows m_busy even while there is no list.
    if (m_printAll)
        m_printAll->setEnabled(!m_busy);
    if (!m_listHolder || !m_data)
        return;
    const int scroll = m_scroll->verticalScrollBar()->value();
    QWidget *focused = focusWidget();
    const QString focusName = focused && m_listHolder->isAncestorOf(focused) ? focused->objectName() : QString();
    // Often reached from a click on one of these very widgets, such as a code button by way of
    // mask(), so they are deleted later and not under their own signal. Hiding takes them off the
    // screen at once.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The management section.
    const QList<AccountEntry> management = shownManagement();
    if (!management.isEmpty()) {
        auto *head = new QWidget(m_listHolder);
        auto *h = new QHBoxLayout(head);
        h->setContentsMargins(4, 0, 4, 0);
        h->addWidget(label(u"الإدارة"_s, 16, QFont::Bold, "ink", head), 1);
        auto *print = new QPushButton(u"طباعة بطاقاتها"_s, head);
        print->setObjectName(QStringLiteral("printManagement"));
        print->setProperty("kind", QStringLiteral("text"));
        print->setIcon(icons::icon(QStringLiteral("print_outlined"), PaletteOf::pal().accent, 18));
        print->setEnabled(!m_busy);
        // The accounts are collected at the click and not when the button is made, and the data is
        // tested because a failed load may have cleared it in between.
        connect(print, &QPushButton::clicked, this, [this] {
            if (m_data)
                this->print({Group{u"الإدارة"_s, shownManagement(), std::nullopt}});
        });
        h->addWidget(print);
        m_list->addWidget(head);
        auto *card = new Card(0, m_listHolder);
        card->setObjectName(QStringLiteral("managementCard"));
        if (QWidget *t = titles(card))
            card->column()->addWidget(t);
        for (int i = 0; i < management.size(); ++i) {
            if (i > 0)
                card->column()->addWidget(divider(card));
            card->column()->addWidget(row(management.at(i), card));
        }
        m_list->addWidget(card);
    }
    // The branches.
    const QList<BranchInfo> branches = listedBranches();
    // Counts the branches the governorate filter leaves; the search may show fewer cards than this
    // number.
    const QString heading = m_governorate
                                ? u"أفرع "_s + *m_governorate + u" — "_s + QString::number(branches.size())
                                : u"الأفرع — "_s + QString::number(branches.size());
    auto *branchHead = label(heading, 16, QFont::Bold, "ink", m_listHolder);
    branchHead->setObjectName(QStringLiteral("branchesHeading"));
    m_list->addWidget(branchHead);
    const bool searching = !m_query.trimmed().isEmpty();
    for (const BranchInfo &b : branches) {
        // While searching, a branch stays if at least one of its accounts matches. none_of is true
        // for an empty list, so a branch without accounts drops out too.
        if (searching) {
            const QList<AccountEntry> of = m_data->ofBranch(b.id);
            if (std::none_of(of.begin(), of.end(), [this](const AccountEntry &a) { return matches(a); }))
                continue;
        }
        m_list->addWidget(branchCard(b, m_listHolder));
    }
    restyle(m_listHolder);
    // Left to the event loop, because the scroll range follows the new rows once they have been
    // laid out; set at once, the value could be cut to an outdated range.
    QTimer::singleShot(0, this, [this, scroll] { m_scroll->verticalScrollBar()->setValue(scroll); });
    if (!focusName.isEmpty())
        if (auto *again = m_listHolder->findChild<QWidget *>(focusName))
            again->setFocus();
}

// The column widths have to agree with the wide layout in row(): 140, the rest, 80, 140, a gap of
// 16, then 160, 70 and 144. The narrow layout has no columns and gets null, which callers test
// for.
QWidget *SysAccountsPage::titles(QWidget *parent) const
{
    if (!m_wide)
        return nullptr;
    auto *t = new QWidget(parent);
    t->setObjectName(QStringLiteral("Titles"));
    auto *h = new QHBoxLayout(t);
    h->setContentsMargins(14, 8, 14, 4);
    h->setSpacing(8);
    // A width of 0 means the column takes the space left over.
    const auto cell = [&](const QString &text, int width) {
        auto *l = label(text, 12.5, QFont::DemiBold, "muted", t);
        if (width > 0)
            l->setFixedWidth(width);
        h->addWidget(l, width > 0 ? 0 : 1);
    };
    cell(u"الصفة"_s, 140);
    cell(u"الاسم"_s, 0);
    cell(u"رقم الختم"_s, 80);
    cell(u"اسم المستخدم"_s, 140);
    h->addSpacing(16);
    cell(u"الرمز"_s, 160);
    cell(u"الحالة"_s, 70);
    cell(QString(), 144);
    return t;
}

// Makes the parts first and then sets the same widgets out in one of two ways: a line of fixed
// columns when wide, two stacked lines when narrow. It needs loaded data.
QWidget *SysAccountsPage::row(const AccountEntry &a, QWidget *parent)
{
    const Palette &p = PaletteOf::pal();
    const AccountsData::Role r = AccountsData::role(a.role);
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("AccountRow"));
    w->setProperty("accountId", a.id);
    auto *badge = new QLabel(r.label, w);
    badge->setObjectName(QStringLiteral("roleBadge"));
    badge->setFont(sized(12, QFont::Bold));
    // The role colours are the cards' own; on the dark look the darkest
    // would vanish, so the badge's text is lifted there.
    const bool dark = p.ink.lightness() > 128;
    // On the dark look a role colour of lightness below 110 is replaced. The branch colour, at
    // about 40, becomes the pale tone, while the reader's blue, at about 111, is kept.
    const QColor ink = dark && r.color.lightness() < 110 ? QColor(0xFFC9D3DE) : r.color;
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 2px 10px;")
                             .arg(ink.name(), theme::alpha(dark ? ink : r.color, dark ? 0.16 : 0.12).name(QColor::HexArgb)));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *name = new ElidedLabel(m_data->nameOf(a), w);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(sized(14.5, m_wide ? QFont::Bold : QFont::ExtraBold));
    tone(name, "ink");
    const auto seal = m_data->sealOf(a);
    auto *user = new QLabel(a.username, w);
    user->setObjectName(QStringLiteral("username"));
    user->setTextFormat(Qt::PlainText);
    user->setFont(sized(14, QFont::Bold));
    // Usernames and codes run left to right even though the page around them is Arabic.
    user->setLayoutDirection(Qt::LeftToRight);
    tone(user, "ink");
    // The code cell.
    QWidget *code;
    // The cell has three states: a plain label when no code is kept, a masked button, or a button
    // showing the code.
    if (!m_data->hasCode(a)) {
        code = label(u"غير محفوظ"_s, 13.5, QFont::Normal, "muted", w);
        code->setObjectName(QStringLiteral("noCode"));
    } else {
        // Open needs both the mark and the code itself, so a row without a code in hand shows
        // dots.
        const bool open = m_revealed.contains(a.id) && m_codes.contains(a.id);
        auto *b = new QPushButton(w);
        b->setObjectName(QStringLiteral("code"));
        b->setProperty("kind", QStringLiteral("text"));
        b->setCursor(Qt::PointingHandCursor);
        b->setLayoutDirection(Qt::LeftToRight);
        b->setIcon(icons::icon(open ? QStringLiteral("visibility_off_outlined") : QStringLiteral("visibility_outlined"),
                               p.muted, 18));
        QFont f = sized(14, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, open ? 1 : 2);
        b->setFont(f);
        // The mask has eight dots whatever the code's length, so it does not give that length
        // away.
        b->setText(open ? m_codes.value(a.id) : QString(8, QChar(0x2022)));
        b->setAccessibleName(open ? u"إخفاء الرمز"_s : u"إظهار الرمز"_s);
        // Copied, because the click comes long after the reference `a` has ended; `entry` further
        // down is a copy for the same reason.
        const QString id = a.id;
        connect(b, &QPushButton::clicked, this, [this, id] {
            if (m_revealed.contains(id))
                mask(id);
            else
                reveal(id);
        });
        code = b;
    }
    auto *status = label(a.disabled ? u"موقوف"_s : u"فعّال"_s, 13.5, QFont::Bold, "ink", w);
    status->setObjectName(QStringLiteral("status"));
    status->setStyleSheet(QStringLiteral("color: %1;").arg((a.disabled ? p.danger : p.success).name()));
    // The buttons.
    auto *buttons = new QWidget(w);
    auto *bh = new QHBoxLayout(buttons);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(2);
    const auto tool = [&](const QString &icon, const QString &tip, const QColor &c, const QString &objectName) {
        auto *t = iconButton(icon, 22, buttons);
        t->setObjectName(objectName);
        t->setToolTip(tip);
        t->setAccessibleName(tip);
        t->setFocusPolicy(Qt::StrongFocus);
        t->setStyleSheet(t->styleSheet() + QStringLiteral(" color: %1;").arg(c.name()));
        t->setEnabled(!m_busy);
        bh->addWidget(t);
        return t;
    };
    const AccountEntry entry = a;
    connect(tool(QStringLiteral("password_rounded"), u"رمز جديد"_s, p.accent, QStringLiteral("newCode")),
            &QPushButton::clicked, this, [this, entry] { newCode(entry); });
    // The user's own account has no toggle, so nobody can shut themselves out from their own row.
    if (a.username != ownUser()) {
        QPushButton *t = a.disabled ? tool(QStringLiteral("play_circle_outline"), u"تفعيل الحساب"_s, p.success,
                                           QStringLiteral("toggle"))
                                    : tool(QStringLiteral("block"), u"إيقاف الحساب"_s, p.danger, QStringLiteral("toggle"));
        connect(t, &QPushButton::clicked, this, [this, entry] { toggle(entry); });
    }
    connect(tool(QStringLiteral("badge_outlined"), u"طباعة بطاقته"_s, p.accent, QStringLiteral("printOne")),
            &QPushButton::clicked, this, [this, entry] { print(printGroupFor(entry)); });
    // The dash fills the empty column in the wide layout; the narrow one replaces the text when
    // there is a seal and hides the label when there is none.
    auto *sealLabel = label(seal && !seal->isEmpty() ? *seal : u"—"_s, 13.5, QFont::Normal, "muted", w);
    sealLabel->setObjectName(QStringLiteral("seal"));
    if (m_wide) {
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(14, 8, 14, 8);
        h->setSpacing(8);
        auto *badgeBox = new QWidget(w);
        badgeBox->setFixedWidth(140);
        auto *bb = new QHBoxLayout(badgeBox);
        bb->setContentsMargins(0, 0, 0, 0);
        bb->addWidget(badge);
        bb->addStretch(1);
        h->addWidget(badgeBox);
        h->addWidget(name, 1);
        sealLabel->setFixedWidth(80);
        h->addWidget(sealLabel);
        user->setFixedWidth(140);
        // AlignAbsolute keeps right as right, where Qt would otherwise mirror it in a
        // right-to-left layout.
        user->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(user);
        h->addSpacing(16);
        code->setFixedWidth(160);
        h->addWidget(code);
        status->setFixedWidth(70);
        h->addWidget(status);
        buttons->setFixedWidth(144);
        // Pushes the buttons to the end of their column, so the user's own row with two lines up
        // with the rows that have three.
        bh->insertStretch(0, 1);
        h->addWidget(buttons);
    } else {
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(8);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(4);
        auto *first = new QHBoxLayout;
        first->setSpacing(8);
        first->addWidget(name, 1);
        first->addWidget(badge);
        if (seal && !seal->isEmpty()) {
            sealLabel->setText(u"ختم "_s + *seal);
            first->addWidget(sealLabel);
        } else {
            sealLabel->hide();
        }
        auto *second = new QHBoxLayout;
        second->setSpacing(10);
        second->addWidget(user);
        second->addWidget(code);
        second->addWidget(status);
        second->addStretch(1);
        lines->addLayout(first);
        lines->addLayout(second);
        h->addLayout(lines, 1);
        h->addWidget(buttons, 0, Qt::AlignVCenter);
    }
    return w;
}

QWidget *SysAccountsPage::branchCard(const BranchInfo &b, QWidget *parent)
{
    const Palette &p = PaletteOf::pal();
    const QList<AccountEntry> of = m_data->ofBranch(b.id);
    const bool searching = !m_query.trimmed().isEmpty();
    // A search opens the cards it leaves without touching m_expanded, so clearing it brings back
    // the branches as they were. A tap on the head during a search is stored and shows afterwards.
    const bool open = searching || m_expanded.contains(b.id);
    auto *card = new Card(0, parent);
    card->setObjectName(QStringLiteral("BranchCard"));
    card->setProperty("branchId", b.id);
    auto *head = new QWidget(card);
    head->setObjectName(QStringLiteral("branchHead"));
    head->setAttribute(Qt::WA_StyledBackground);
    // Its border stays clear until Tab reaches it.
    head->setStyleSheet(QStringLiteral("#branchHead { background: %1; border-radius: %2px; border: 2px solid transparent; }"
                                       "#branchHead:focus { border-color: %3; }")
                            .arg(theme::alpha(p.soft, 0.45).name(QColor::HexArgb))
                            .arg(qRound(theme::rr(12)))
                            .arg(p.accent.name()));
    head->setFocusPolicy(Qt::StrongFocus);
    head->setCursor(Qt::PointingHandCursor);
    // Narrow, the chip and the print button go under the name.
    auto *stackH = new QVBoxLayout(head);
    stackH->setContentsMargins(14, 10, 14, 10);
    stackH->setSpacing(8);
    auto *h = new QHBoxLayout;
    h->setSpacing(10);
    stackH->addLayout(h);
    auto *icon = new QLabel(icons::glyph(QStringLiteral("storefront_outlined")), head);
    icon->setFont(icons::font(QStringLiteral("storefront_outlined"), 22));
    tone(icon, "accent");
    h->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ElidedLabel(b.name, head);
    name->setObjectName(QStringLiteral("branchName"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(sized(16, QFont::Bold));
    tone(name, "ink");
    int readers = 0, missing = 0;
    for (const AccountEntry &a : of) {
        // The comparisons add 1 or 0. With 5 accounts, 3 of them readers and 2 without a kept
        // code, the line says 5 and 3 and the chip says 2.
        readers += a.role == QLatin1String("reader");
        missing += !m_data->hasCode(a);
    }
    auto *line = new ElidedLabel(names::bare(b.governorate) + u" • "_s + QString::number(of.size()) + u" حساب • "_s
                                     + QString::number(readers) + u" قارئ"_s,
                                 head);
    line->setObjectName(QStringLiteral("branchLine"));
    line->setFont(sized(13));
    tone(line, "muted");
    texts->addWidget(name);
    texts->addWidget(line);
    h->addLayout(texts, 1);
    auto *actions = new QWidget(head);
    auto *flow = new FlowLayout(actions, 8, 6);
    if (missing > 0) {
        auto *chip = new QPushButton(QString::number(missing) + u" بلا رمز محفوظ"_s, actions);
        chip->setObjectName(QStringLiteral("missingChip"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setIcon(icons::icon(QStringLiteral("key_off_outlined"), p.warn, 16));
        chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                           "border-radius: 14px; padding: 4px 10px; }")
                                .arg(p.warn.name(), theme::alpha(p.warn, 0.12).name(QColor::HexArgb),
                                     theme::alpha(p.warn, 0.4).name(QColor::HexArgb)));
        chip->setEnabled(!m_busy);
        const QString id = b.id, bn = b.name;
        connect(chip, &QPushButton::clicked, this, [this, id, bn] { renew(id, bn); });
        flow->addWidget(chip);
    }
    auto *print = new QPushButton(u"طباعة بطاقات الفرع"_s, actions);
    print->setObjectName(QStringLiteral("printBranch"));
    print->setProperty("kind", QStringLiteral("outlined"));
    print->setCursor(Qt::PointingHandCursor);
    print->setIcon(icons::icon(QStringLiteral("print_outlined"), p.accent, 16));
    print->setEnabled(!m_busy && !of.isEmpty());
    // Holds the branch's accounts in full, even when a search shows just some of the rows, and is
    // copied into the click handler.
    const Group group{cardsTitle(b), of, b.id};
    connect(print, &QPushButton::clicked, this, [this, group] { this->print({group}); });
    flow->addWidget(print);
    if (m_wide)
        h->addWidget(actions);
    else
        stackH->addWidget(actions);
    auto *arrow = new QLabel(icons::glyph(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more")), head);
    arrow->setObjectName(QStringLiteral("arrow"));
    arrow->setFont(icons::font(QStringLiteral("expand_more"), 24));
    tone(arrow, "muted");
    h->addWidget(arrow);
    const QString id = b.id;
    tapWith(head, [this, id] { setExpanded(id, !m_expanded.contains(id)); });
    card->column()->addWidget(head);
    if (open) {
        if (of.isEmpty()) {
            auto *none = label(u"لا توجد حسابات في الفرع بعد"_s, 13.5, QFont::Normal, "muted", card);
            none->setObjectName(QStringLiteral("noAccounts"));
            none->setContentsMargins(14, 10, 14, 12);
            card->column()->addWidget(none);
        } else {
            if (QWidget *t = titles(card))
                card->column()->addWidget(t);
            // A flag and not an index, because rows that do not match are skipped and a divider
            // belongs between two shown rows.
            bool first = true;
            for (const AccountEntry &a : of) {
                if (!matches(a))
                    continue;
                if (!first)
                    card->column()->addWidget(divider(card));
                first = false;
                card->column()->addWidget(row(a, card));
            }
        }
    }
    return card;
}

void SysAccountsPage::setExpanded(const QString &branchId, bool open)
{
    if (open)
        m_expanded.insert(branchId);
    else
        m_expanded.remove(branchId);
    rebuild();
}

// Harmless for an account that is not revealed: both removals then find nothing and the list is
// just redrawn.
void SysAccountsPage::mask(const QString &accountId)
{
    m_revealed.remove(accountId);
    auto it = m_codes.find(accountId);
    if (it != m_codes.end()) {
        it->fill(QLatin1Char(' '));
        m_codes.erase(it);
    }
    rebuild();
}

// The coroutine is a lambda without captures. Page and id are parameters, which are kept in the
// coroutine's own frame, while captures would end with the temporary lambda at the first
// suspension. The other actions follow the same pattern.
void SysAccountsPage::reveal(const QString &accountId)
{
    // One account's code, read when it is asked for.
    [](SysAccountsPage *page, QString id) -> QCoro::Task<> {
        QPointer<SysAccountsPage> self(page);
        QMap<QString, QString> got;
        try {
            auto task = Cloud::instance().management().keptCodesOf({id});
            got = co_await std::move(task);
        } catch (...) {
            if (self)
                showSnack(self, failureText(std::current_exception()), true);
            co_return;
        }
        // The answer may come after the page has been hidden, when hideEvent() has already dropped
        // the codes, so it is thrown away then. It is also dropped if the server returned no code
        // for this account.
        if (!self || !self->isVisible() || !got.contains(id))
            co_return;
        // Code and mark are stored together before the rebuild, since row() wants both to show the
        // account as open.
        self->m_codes.insert(id, got.value(id));
        self->m_revealed.insert(id);
        self->rebuild();
    }(this, accountId);
}

void SysAccountsPage::newCode(const AccountEntry &account)
{
    if (m_busy || !m_data)
        return;
    m_busy = true; // one action at a time; the buttons keep their look
    [](SysAccountsPage *page, AccountEntry a) -> QCoro::Task<> {
        QPointer<SysAccountsPage> self(page);
        // Taken before the first await, so the later dialog does not depend on m_data still
        // holding this account.
        const QString name = page->m_data->nameOf(a);
        auto asking = confirmDialog(page, u"توليد"_s,
                                    u"يُولَّد رمز جديد لحساب "_s + format::isolate(name) + u" ("_s + format::isolate(a.username)
                                        + u") ويتوقف الرمز القديم. صاحبه يحتاج الرمز الجديد في دخوله التالي."_s,
                                    u"رمز جديد"_s);
        const bool yes = co_await std::move(asking);
        if (yes && self) {
            Action act = [self, a, name]() -> QCoro::Task<> {
                auto making = Cloud::instance().management().resetCode(a.id);
                const Credentials made = co_await std::move(making);
                if (!self)
                    co_return;
                // A revealed code is out of date from here on, so the row is masked before the new
                // code is shown.
                self->mask(a.id);
                auto showing = admin_page::showCredentials(self, made, name);
                co_await std::move(showing);
            };
            auto task = attempt(page, act);
            const bool ok = co_await std::move(task);
            // The reload brings in the changed list of kept codes; after a refusal or a failure
            // there is nothing new to read.
            if (ok && self)
                self->reload();
        }
        // Reached after a yes, a no or a failed attempt alike. Left set, m_busy would block
        // further actions and the timed refresh.
        if (self)
            self->m_busy = false;
    }(this, account);
}

void SysAccountsPage::toggle(const AccountEntry &account)
{
    if (m_busy || !m_data)
        return;
    m_busy = true;
    [](SysAccountsPage *page, AccountEntry a) -> QCoro::Task<> {
        QPointer<SysAccountsPage> self(page);
        const QString name = page->m_data->nameOf(a);
        bool go = true;
        // Asks before switching an account off, since its owner is locked out; switching it on
        // goes ahead without a question.
        if (!a.disabled) {
            auto asking = confirmDialog(page, u"إيقاف"_s,
                                        u"لا يستطيع "_s + format::isolate(name) + u" الدخول ولا المزامنة حتى يُفعَّل الحساب من جديد."_s,
                                        u"إيقاف الحساب"_s, true);
            go = co_await std::move(asking);
        }
        if (go && self) {
            const QString id = a.id;
            // Worked out from the account as its row showed it when clicked.
            const bool disable = !a.disabled;
            Action act = [id, disable]() -> QCoro::Task<> {
                auto saving = Cloud::instance().management().setDisabled(id, disable);
                co_await std::move(saving);
            };
            auto task = attempt(page, act);
            const bool ok = co_await std::move(task);
            if (ok && self)
                self->reload();
        }
        if (self)
            self->m_busy = false;
    }(this, account);
}

void SysAccountsPage::renew(const QString &branchId, const QString &branchName)
{
    if (m_busy)
        return;
    m_busy = true;
    [](SysAccountsPage *page, QString id, QString name) -> QCoro::Task<> {
        QPointer<SysAccountsPage> self(page);
        auto asking = confirmDialog(page, u"توليد"_s,
                                    u"تُولَّد رموز جديدة للحسابات التي لا يُعرف رمزها، وتُحفظ لبطاقاتها. أصحابها يدخلون "
                                     "بالرمز الجديد من دخولهم التالي."_s,
                                    u"رموز جديدة — "_s + name);
        const bool yes = co_await std::move(asking);
        // The busy look is not on yet, so clearing the flag is enough here and no rebuild is
        // needed.
        if (!yes || !self) {
            if (self)
                self->m_busy = false;
            co_return;
        }
        // From here the strip shows and the buttons grey out, as renewing a whole branch may take
        // a while.
        self->setBusy(true);
        Action act = [self, id]() -> QCoro::Task<> {
            auto renewing = Cloud::instance().management().renewCodes(id, false);
            const qint64 n = co_await std::move(renewing);
            if (!self)
                co_return;
            // A count of 0 gets a message of its own, as the codes may have been renewed elsewhere
            // since the chip was drawn.
            showSnack(self, n ? u"جُدّد "_s + QString::number(n) + u" رمز — جاهزة للطباعة"_s : u"لا توجد حسابات بلا رمز"_s);
            self->reload();
        };
        auto task = attempt(page, act);
        co_await std::move(task);
        if (self)
            self->setBusy(false);
    }(this, branchId, branchName);
}

// One account as a group of its own, titled with its name. The branch id goes along as in any
// other group.
QList<SysAccountsPage::Group> SysAccountsPage::printGroupFor(const AccountEntry &a) const
{
    return {Group{m_data->nameOf(a), {a}, a.branchId}};
}

// Runs in stages: find the accounts without a kept code, ask what to do about them, renew if
// wanted, read the codes, draw the card pages and open the preview. The groups are passed by
// value, so a reload in between does not change what is printed.
void SysAccountsPage::print(QList<Group> groups)
{
    if (m_busy || !m_data)
        return;
    m_busy = true;
    [](SysAccountsPage *page, QList<Group> groups) -> QCoro::Task<> {
        QPointer<SysAccountsPage> self(page);
        const QString own = ownUser();
        // The user's own account is not counted as missing, so it does not raise the question by
        // itself.
        QList<AccountEntry> missing;
        for (const Group &g : groups)
            for (const AccountEntry &a : g.accounts)
                if (!page->m_data->hasCode(a) && a.username != own)
                    missing << a;
        // 1 prints without the missing codes, and it stands when nothing is missing and no
        // question is asked. 0 cancels and 2 renews first.
        int choice = 1;
        if (!missing.isEmpty()) {
            const QString text = QString::number(missing.size())
                               + u" من الحسابات لا يُعرف رمزها (الرموز تُحفظ من الآن فقط). إذا جُدّدت تُطبع رموزها "
                                  "الجديدة، وأصحابها يدخلون بالرمز الذي في البطاقة من دخولهم التالي."_s;
            std::function<void(QWidget *, QVBoxLayout *)> fill = [text](QWidget *panel, QVBoxLayout *body) {
                auto *l = admin_dialogs::muted(text, 15, panel);
                l->setObjectName(QStringLiteral("missingText"));
                l->setMinimumWidth(300);
                tone(l, "ink");
                body->addWidget(l);
            };
            QList<admin_dialogs::Answer> answers{
                {u"إلغاء"_s, 0, admin_dialogs::Answer::Look::Text, QStringLiteral("CancelButton")},
                {u"اطبع بدونها"_s, 1, admin_dialogs::Answer::Look::Text, QStringLiteral("printWithout")},
                {u"جدّد واطبع"_s, 2, admin_dialogs::Answer::Look::Filled, QStringLiteral("renewAndPrint")}};
            auto asking = admin_dialogs::ask(page, u"حسابات بلا رمز محفوظ"_s, fill, answers, 520);
            choice = co_await std::move(asking);
        }
        if (!self)
            co_return;
        if (choice <= 0) {
            self->m_busy = false;
            co_return;
        }
        QMap<QString, QString> codes;
        if (choice == 2) {
            self->setBusy(true);
            QSet<QString> ids;
            for (const AccountEntry &a : missing)
                ids.insert(a.id);
            bool ok = true;
            try {
                for (const Group &g : groups) {
                    // A group with nothing missing is passed over, so no renewal is asked for it.
                    const bool touched = std::any_of(g.accounts.begin(), g.accounts.end(),
                                                     [&](const AccountEntry &a) { return ids.contains(a.id); });
                    if (!touched)
                        continue;
                    // A lone account, whether printed from its row or the single one in its
                    // branch, has just its own code reset. Otherwise the renewal goes by group: a
                    // branch sends its id and false, the management group no id and true.
                    if (groups.size() == 1 && g.accounts.size() == 1) {
                        auto resetting = Cloud::instance().management().resetCode(g.accounts.first().id);
                        co_await std::move(resetting);
                    } else {
                        auto renewing = Cloud::instance().management().renewCodes(g.branchId, !g.branchId.has_value());
                        co_await std::move(renewing);
                    }
                    if (!self)
                        co_return;
                }
                // Which codes are kept now, then the printed accounts' codes.
                auto keptIds = Cloud::instance().management().keptCodeIds();
                const QSet<QString> kept = co_await std::move(keptIds);
                if (!self)
                    co_return;
                // hasCode() goes by this set, so without the update the codes just renewed would
                // be left out of the reading below.
                self->m_data->kept = kept;
            } catch (...) {
                // Any failure, the fresh codes' read too, ends the print here.
                ok = false;
                if (self)
                    showSnack(self, failureText(std::current_exception()), true);
            }
            if (!self)
                co_return;
            self->setBusy(false);
            // A failed renewal stops before the preview, so no cards come out with codes missing
            // that the user asked to renew.
            if (!ok) {
                self->m_busy = false;
                co_return;
            }
        }
        // The printed accounts' codes, read for this print only.
        QStringList wanted;
        // Accounts without a kept code are not asked for, yet they still get a card, one with no
        // code on it.
        for (const Group &g : groups)
            for (const AccountEntry &a : g.accounts)
                if (self->m_data->hasCode(a))
                    wanted << a.id;
        self->setBusy(true);
        QList<QByteArray> pages;
        bool ok = true;
        try {
            // With nothing to read the call is skipped and the cards are made without codes.
            if (!wanted.isEmpty()) {
                auto reading = Cloud::instance().management().keptCodesOf(wanted);
                codes = co_await std::move(reading);
            }
            if (!self)
                co_return;
            QList<CardSheet> sheets;
            for (const Group &g : groups) {
                // A branch without accounts gets no sheet, so printing all does not produce empty
                // ones.
                if (g.accounts.isEmpty())
                    continue;
                CardSheet sheet{g.title, {}};
                for (const AccountEntry &a : g.accounts)
                    sheet.cards << self->m_data->cardOf(
                        a, codes.contains(a.id) ? std::optional<QString>(codes.value(a.id)) : std::nullopt);
                sheets << sheet;
            }
            for (auto it = codes.begin(); it != codes.end(); ++it)
                it->fill(QLatin1Char(' '));
            codes.clear();
            // An optional hook that receives the sheets as they go to drawing; it may be unset.
            if (self->onSheets)
                self->onSheets(sheets);
            auto drawing = cards::cardPages(sheets);
            pages = co_await std::move(drawing);
        } catch (...) {
            ok = false;
            if (self)
                showSnack(self, failureText(std::current_exception()), true);
        }
        if (!self)
            co_return;
        // Placed before the test of `ok`, so success and failure both free the page again.
        self->setBusy(false);
        if (!ok)
            co_return;
        reports::Report report;
        report.title = u"بطاقات الحسابات"_s;
        report.fileName = u"varnod_cards_"_s + format::todayKey();
        reports::PreviewOptions options;
        // The preview gets the pages already drawn, so showing or printing them reads no codes
        // again.
        options.pages = [pages]() -> QCoro::Task<QList<QByteArray>> { co_return pages; };
        options.printable = true;
        auto *preview = new reports::ReportPreviewPage(report, options);
        preview->setObjectName(QStringLiteral("CardsPreview"));
        ShellScope::push(self, preview);
    }(this, std::move(groups));
}

} // namespace ui
