/*
 * Turns the account list from the cloud into a paged list of cards and runs the dialogs behind
 * their buttons. LoadedView hands a loaded list to build, or to update when the page is already
 * showing one; both take lead rows, keys and the row builder from rows, and update compares
 * against the lead count that build stored. Account actions go through run, which starts a
 * coroutine and drops a second action while m_busy is set. An action asks in a dialog, calls the
 * management backend, and reloads if the list may have changed. The page can be destroyed during
 * an await, so coroutines check a QPointer before touching it again.
 */
#include "ui/admin/accounts_page.h"
#include "core/names.h"

#include "core/format.h"

#include "core/await_signal.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/account/sign_ins_page.h"
#include "ui/admin/admin_dialogs.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/credentials.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/figure.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/shell.h"
#include "ui/frame/wide_add_button.h"
#include "ui/frame/widgets.h"
#include "ui/management/gov_scope.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

using namespace models;

namespace ui {

namespace {

// The match is exact and case-sensitive, so an unknown or empty role is false and its account
// stays out of a department's list.
bool branchSide(const QString &role)
{
    static const QStringList roles{QStringLiteral("branch"), QStringLiteral("auditor"), QStringLiteral("booker"),
                                   QStringLiteral("reader")};
    return roles.contains(role);
}

// The name becomes the object name, which is how a button is found among its siblings. The colour
// goes into the style sheet as #AARRGGBB, so a translucent palette colour keeps its alpha.
QPushButton *cardButton(const QString &icon, const QString &text, const QColor &color, const QString &name,
                        QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty("kind", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(icons::icon(icon, color, 18));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(color.name(QColor::HexArgb)));
    return b;
}

// The values are what the callers test: 1 is the confirming press and 0 is cancel. A dialog closed
// without a press gives -1 from ask, so callers compare with 1 rather than with 0. The Filled look
// also makes the confirming button the default one.
QList<admin_dialogs::Answer> okCancel(const QString &confirm)
{
    return {{u"إلغاء"_s, 0, admin_dialogs::Answer::Look::Text, QStringLiteral("CancelButton")},
            {confirm, 1, admin_dialogs::Answer::Look::Filled, QStringLiteral("ConfirmButton")}};
}

} // namespace

QString AccountsPage::defaultBranchNote()
{
    return u"اسم الفرع يظهر في رأس كل الكشوفات المطبوعة. اسم المستخدم والرمز يُولَّدان تلقائياً."_s;
}

// Filters first, then moves the program administrator up. For a director, a list of department A,
// branch B, sysadmin S and department C becomes S, A, C; for a department the same list becomes
// just B.
QList<BranchAccount> AccountsPage::listed(const QList<BranchAccount> &all, bool director)
{
    QList<BranchAccount> out;
    for (const BranchAccount &a : all) {
        const bool keep = director ? (a.isAdmin() || a.isSysadmin()) : branchSide(a.role);
        if (keep)
            out << a;
    }
    // The sort has to be stable: the comparison says nothing about two accounts of the same kind,
    // so these keep the order in which the backend sent them.
    std::stable_sort(out.begin(), out.end(),
                     [](const BranchAccount &x, const BranchAccount &y) { return x.isSysadmin() && !y.isSysadmin(); });
    return out;
}

// A department is titled by its governorate and not by its name field; the name is used for
// whatever is neither program administrator nor department.
QString AccountsPage::headingOf(const BranchAccount &a)
{
    if (a.isSysadmin())
        return u"مسؤول البرنامج"_s;
    if (a.isAdmin())
        return u"قسم مبيعات "_s + a.governorate;
    return a.name;
}

// A governorate counts as taken only while an enabled department account holds it. With
// governorates A, B and C, an enabled account in A and a disabled one in B, the result is B.
QString AccountsPage::firstFree(const QList<BranchAccount> &all)
{
    QSet<QString> taken;
    for (const BranchAccount &a : all)
        if (a.isAdmin() && !a.disabled)
            taken.insert(a.governorate);
    for (const QString &g : governorates())
        if (!taken.contains(g))
            return g;
    // With all of them taken, the first is still offered, so the dialog has a valid preselection.
    // This needs governorates() to be non-empty.
    return governorates().first();
}

AccountsPage::AccountsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountsPage"));
    setProperty("ownAppBar", true);
    // The title is worked out once, here. A reload changes the list below it but not the role or
    // governorate it names.
    const QString title = Cloud::isDirector()
                              ? u"حسابات أقسام المحافظات"_s
                              : names::headed(u"حسابات الأفرع"_s, Repo::instance().setting(QStringLiteral("governorate")));
    setWindowTitle(title);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(title, this);
    col->addWidget(m_bar);
    std::function<QCoro::Task<QList<BranchAccount>>()> load = []() -> QCoro::Task<QList<BranchAccount>> {
        auto task = Cloud::instance().management().accounts();
        co_return co_await std::move(task);
    };
    std::function<QWidget *(QWidget *, const QList<BranchAccount> &, LoadedView::Reload)> builder =
        [this](QWidget *parent, const QList<BranchAccount> &all, LoadedView::Reload) { return build(parent, all); };
    // The load function captures nothing, so a fetch in progress does not depend on the page; the
    // builder does capture it, and the view is its child.
    m_view = new LoadedView(load, builder, {}, this);
    // A later list is taken in place: only the cards whose account changed
    // are made again, the scroll and the number shown stay.
    m_view->setUpdate<QList<BranchAccount>>(
        [this](QWidget *content, const QList<BranchAccount> &all) { return update(content, all); });
    m_view->setFailureTitle(u"تعذّر جلب الحسابات"_s);
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view);
}

void AccountsPage::reload() { m_view->reload(); }

namespace {

// A card's key: the account and everything its card shows or its buttons act on.
QString cardKey(const BranchAccount &a)
{
    // Each text after its length as one character (no digits written out: a
    // reload keys every account): no two accounts read alike.
    const std::initializer_list<const QString *> parts{&a.id, &a.role, &a.username, &a.name, &a.governorate};
    // One character for the disabled flag, then one length character plus the text for each part.
    // Texts of 1, 6, 3, 5 and 0 characters give 1 + 5 + 15 = 21, so the string is reserved once at
    // its final size.
    qsizetype size = 1;
    for (const QString *part : parts)
        size += 1 + part->size();
    QString k;
    k.reserve(size);
    // A field that a card begins to show, or that its buttons begin to use, has to join this key;
    // otherwise a change in it leaves the old card on screen with its old captured account.
    k += a.disabled ? QLatin1Char('1') : QLatin1Char('0');
    for (const QString *part : parts) {
        // The length is what separates neighbours: username "ab" with name "c" and username "a"
        // with name "bc" would both read "abc" without it. A length is capped at 65535 because a
        // QChar holds 16 bits.
        k += QChar(char16_t(qMin<qsizetype>(part->size(), 0xFFFF)));
        k += *part;
    }
    return k;
}

} // namespace

// Describes the whole list without making a widget. The keys and the item builder must agree row
// by row: lead buttons first, then either one empty-state row or one row per listed account.
AccountsPage::Rows AccountsPage::rows(const QList<BranchAccount> &all)
{
    const bool director = Cloud::isDirector();
    const QList<BranchAccount> shown = listed(all, director);
    // Looks through the unfiltered list, and a disabled program administrator counts too, so the
    // button is offered to a director just while no such account exists at all.
    const bool offerSysadmin =
        director && std::none_of(all.begin(), all.end(), [](const BranchAccount &a) { return a.isSysadmin(); });
    // The builder is handed to the list and may be called after this method has returned, as may
    // the click handlers, so they hold a guarded pointer instead of a bare this.
    QPointer<AccountsPage> self(this);
    QList<std::function<QWidget *(QWidget *)>> leads;
    leads << [self, director](QWidget *p) -> QWidget * {
        auto *add = new WideAddButton(director ? u"إنشاء حساب قسم مبيعات محافظة"_s : u"إنشاء حساب فرع"_s,
                                      QStringLiteral("add_business"),
                                      [self] {
                                          if (self)
                                              self->create();
                                      },
                                      p);
        add->setObjectName(QStringLiteral("addAccount"));
        return add;
    };
    if (offerSysadmin)
        leads << [self](QWidget *p) -> QWidget * {
            auto *b = new QPushButton(u"إنشاء حساب مسؤول البرنامج"_s, p);
            b->setObjectName(QStringLiteral("makeSysadmin"));
            b->setProperty("kind", QStringLiteral("outlined"));
            b->setCursor(Qt::PointingHandCursor);
            b->setMinimumHeight(44);
            b->setIcon(icons::icon(QStringLiteral("admin_panel_settings"), PaletteOf::pal().accent, 20));
            QObject::connect(b, &QPushButton::clicked, b, [self] {
                if (self)
                    self->createSysadmin();
            });
            return b;
        };
    const int lead = int(leads.size());
    // Captures its lists by value, because rows are built later than this call. With two lead
    // buttons and three accounts, indexes 0 and 1 build the buttons and indexes 2 to 4 build
    // shown[0] to shown[2].
    auto item = [self, leads, shown, director, lead](QWidget *p, int i) -> QWidget * {
        if (i < lead)
            return leads.at(i)(p);
        // Reached with index lead only, since an empty list adds exactly one key. Without this
        // test shown.at(0) would be out of range.
        if (shown.isEmpty()) {
            auto *empty = director ? new EmptyState(QStringLiteral("storefront"), u"لا توجد حسابات أقسام بعد"_s,
                                                    u"أنشئ حساباً لقسم مبيعات كل محافظة وسلّمه اسم المستخدم والرمز"_s, p)
                                   : new EmptyState(QStringLiteral("storefront"), u"لا توجد حسابات أفرع بعد"_s,
                                                    u"أنشئ حساباً لكل فرع وسلّمه اسم المستخدم والرمز"_s, p);
            empty->setObjectName(QStringLiteral("noAccounts"));
            return empty;
        }
        // The list expects a widget for each index, so a blank one stands in when the page has
        // gone.
        if (!self)
            return new QWidget(p);
        // The first argument is the card's place in the list, capped at 10: with one lead row, row
        // 4 passes 3 and row 30 passes 10, so far-down cards share one value.
        return new Entrance(qMin(i - lead, 10), self->card(nullptr, shown.at(i - lead)), p);
    };
    // The fixed keys cannot collide with an account's, since a card key begins with '0' or '1'.
    // They stay the same between loads, which marks these rows as unchanged.
    QStringList keys{QStringLiteral("add")};
    if (offerSysadmin)
        keys << QStringLiteral("makeSysadmin");
    if (shown.isEmpty())
        keys << QStringLiteral("none");
    for (const BranchAccount &a : shown)
        keys << cardKey(a);
    return {lead, std::move(keys), std::move(item)};
}

QWidget *AccountsPage::build(QWidget *parent, const QList<BranchAccount> &all)
{
    Rows r = rows(all);
    const int lead = r.lead;
    // Captures the lead count by value: with two lead rows, the gaps at indexes 0 and 1 are 14
    // high and later ones 10.
    auto gap = [lead](QWidget *p, int i) -> QWidget * {
        auto *g = new QWidget(p);
        g->setFixedHeight(i < lead ? 14 : 10);
        return g;
    };
    // Kept for update, which may reuse this list only while the number of lead rows is the same.
    m_lead = lead;
    // The row count is taken from the keys, so adding a row in rows means adding its key as well.
    // The bottom margin leaves room for the bar plus 40, so the last card can scroll clear of it.
    auto *list = new PagedListView(int(r.keys.size()), lead, r.item, gap, QMargins(16, 16, 16, barRoom(this) + 40));
    list->setObjectName(QStringLiteral("AccountsList"));
    list->setKeys(r.keys);
    return new PageBody(list, 900, parent);
}

bool AccountsPage::update(QWidget *content, const QList<BranchAccount> &all)
{
    // Finds the list by the object name given in build; the two strings must stay equal or the
    // in-place update never happens.
    auto *list = content->findChild<PagedListView *>(QStringLiteral("AccountsList"));
    if (!list)
        return false;
    Rows r = rows(all);
    // The gaps after the lead rows are taller: another number of lead rows builds anew.
    if (r.lead != m_lead)
        return false;
    // Going from no accounts to some is handled here too: the "none" key is replaced by card keys
    // while the lead count stays. Creating the program administrator instead takes the lead count
    // from 2 to 1 and is refused above.
    list->updateRows(r.keys, std::move(r.item));
    return true;
}

// Builds one card for a fixed copy of the account. The click handlers capture that copy, so a
// button acts on the account as it was when the card was made; a changed account gets a new key
// and so a new card.
QWidget *AccountsPage::card(QWidget *parent, const BranchAccount &a)
{
    const Palette &p = PaletteOf::pal();
    auto *card = new Card(12, parent);
    card->setObjectName(QStringLiteral("AccountCard"));
    card->setProperty("accountId", a.id);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *title = new ElidedLabel(headingOf(a), card);
    title->setObjectName(QStringLiteral("heading"));
    // Names come from stored data, and a QLabel otherwise guesses whether its text is rich text;
    // plain text shows characters such as < as typed.
    title->setTextFormat(Qt::PlainText);
    title->setFont(sized(17, QFont::Black));
    tone(title, a.disabled ? "muted" : "ink");
    head->addWidget(title, 1);
    if (a.disabled) {
        auto *badge = new QLabel(u"موقوف"_s, card);
        badge->setObjectName(QStringLiteral("stopped"));
        badge->setFont(sized(12, QFont::Bold));
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px;")
                                 .arg(p.danger.name(), theme::alpha(p.danger, 0.12).name(QColor::HexArgb)));
        head->addWidget(badge);
    }
    card->column()->addLayout(head);
    auto *figures = new QWidget(card);
    auto *flow = new FlowLayout(figures, 28, 8);
    auto *user = new Figure(u"اسم المستخدم"_s, a.username, false, figures);
    user->setObjectName(QStringLiteral("username"));
    flow->addWidget(user);
    // A program administrator belongs to no single governorate, so this case is tested before the
    // empty one; otherwise an empty field there would read as "no governorate".
    flow->addWidget(new Figure(u"المحافظة"_s, a.isSysadmin() ? u"كل المحافظات"_s : (a.governorate.trimmed().isEmpty() ? u"بلا محافظة"_s : a.governorate), false, figures));
    card->column()->addWidget(figures);
    card->column()->addWidget(divider(card));
    auto *buttons = new QWidget(card);
    auto *row = new FlowLayout(buttons, 4, 4);
    QPointer<AccountsPage> self(this);
    // Opening the sign-in history changes nothing, so it bypasses run and works even while an
    // action is in progress.
    auto *log = cardButton(QStringLiteral("history"), u"سجل الدخول"_s, p.accent, QStringLiteral("signIns"), buttons);
    QObject::connect(log, &QPushButton::clicked, log, [self, a] {
        if (self)
            ShellScope::push(self, new SignInsPage(a.id, a.name));
    });
    row->addWidget(log);
    // Only a branch has a name of its own to change.
    if (a.role == QLatin1String("branch")) {
        auto *rename = cardButton(QStringLiteral("edit"), u"تعديل الاسم"_s, p.accent, QStringLiteral("rename"), buttons);
        QObject::connect(rename, &QPushButton::clicked, rename, [self, a] {
            if (self)
                self->rename(a);
        });
        row->addWidget(rename);
    }
    auto *code = cardButton(QStringLiteral("password"), u"رمز جديد"_s, p.accent, QStringLiteral("newCode"), buttons);
    QObject::connect(code, &QPushButton::clicked, code, [self, a] {
        if (self)
            self->newCode(a);
    });
    row->addWidget(code);
    // Both forms share the object name "toggle", so the button is found the same way whichever
    // state the account is in.
    auto *toggle = a.disabled ? cardButton(QStringLiteral("play_arrow"), u"تفعيل الحساب"_s, p.success,
                                           QStringLiteral("toggle"), buttons)
                              : cardButton(QStringLiteral("block"), u"إيقاف الحساب"_s, p.danger,
                                           QStringLiteral("toggle"), buttons);
    QObject::connect(toggle, &QPushButton::clicked, toggle, [self, a] {
        if (self)
            self->toggle(a);
    });
    row->addWidget(toggle);
    card->column()->addWidget(buttons);
    restyle(card);
    return card;
}

// The actions' coroutines take plain pointers and await tasks held in locals:
// GCC 12 destroys some temporaries of a co_await expression twice.
void AccountsPage::run(std::function<QCoro::Task<>(AccountsPage *page)> act)
{
    // The flag is set before the coroutine starts, so a second click during a dialog or a request
    // returns here. It is dropped, not queued.
    if (m_busy)
        return;
    m_busy = true;
    // This lambda captures nothing on purpose: the page and the action are passed as parameters,
    // which are copied into the coroutine frame. Captures would live in the temporary closure,
    // which is destroyed at the end of this statement while the coroutine may still be suspended.
    [](AccountsPage *page, std::function<QCoro::Task<>(AccountsPage *)> act) -> QCoro::Task<> {
        QPointer<AccountsPage> self(page);
        // Held as a local of the outer coroutine, so the step's own captures stay alive until the
        // guarded run below has finished.
        Action step = [page, act]() -> QCoro::Task<> {
            auto task = act(page);
            co_await std::move(task);
        };
        auto guarded = attempt(page, step);
        co_await std::move(guarded);
        if (self)
            self->m_busy = false;
    }(this, std::move(act));
}

// Gives the list the page holds, waiting for a load that is pending or running. The result is
// empty when the load left no value or the view has gone, so callers cannot tell that from having
// no accounts.
QCoro::Task<QList<BranchAccount>> AccountsPage::current()
{
    // m_view is read before the first suspension; after it only this guarded local is used, so
    // resuming does not touch the page.
    QPointer<LoadedView> view(m_view);
    if (view && (view->busy() || view->state() == LoadedView::State::Waiting)) {
        view->start();
        auto settled = async::awaitSignal(view.data(), &LoadedView::settled);
        co_await std::move(settled);
    }
    QList<BranchAccount> out;
    if (view)
        if (const auto *all = view->value<QList<BranchAccount>>())
            out = *all;
    co_return out;
}

void AccountsPage::create()
{
    // The role is read when the action starts, and it alone decides which of the two dialogs
    // opens.
    run([](AccountsPage *page) -> QCoro::Task<> {
        auto task = Cloud::isDirector() ? page->createDepartment(page) : page->createBranch(page);
        co_await std::move(task);
    });
}

// Waits for the list, asks for a governorate, creates the account, shows its credentials and then
// reloads. The list is needed first, for the preselection and the marks on taken governorates.
QCoro::Task<> AccountsPage::createDepartment(AccountsPage *page)
{
    QPointer<AccountsPage> self(page);
    auto loading = page->current();
    const QList<BranchAccount> all = co_await std::move(loading);
    if (!self)
        co_return;
    // Uses the same rule as firstFree, so the preselected governorate carries no mark unless all
    // of them are taken.
    QSet<QString> taken;
    for (const BranchAccount &a : all)
        if (a.isAdmin() && !a.disabled)
            taken.insert(a.governorate);
    // The choice outlives the dialog's widgets, which go when it closes.
    auto choice = std::make_shared<QString>(firstFree(all));
    std::function<void(QWidget *, QVBoxLayout *)> fill = [taken, choice](QWidget *panel, QVBoxLayout *body) {
        body->addWidget(admin_dialogs::muted(u"المحافظة"_s, 13, panel));
        auto *box = new QComboBox(panel);
        box->setObjectName(QStringLiteral("governorate"));
        box->setAccessibleName(u"المحافظة"_s);
        // A taken governorate is marked but can still be chosen. The item data keeps the bare
        // name, so the mark in the label never reaches the backend.
        for (const QString &g : governorates())
            box->addItem(taken.contains(g) ? g + u" — لها حساب"_s : g, g);
        // Must come before the connect below. Adding the first item to an empty combo box already
        // moves its index to 0 and emits the signal, so an earlier connection would overwrite the
        // preselected choice with the first governorate.
        box->setCurrentIndex(int(governorates().indexOf(*choice)));
        QObject::connect(box, &QComboBox::currentIndexChanged, box,
                         [box, choice](int i) { *choice = box->itemData(i).toString(); });
        body->addWidget(box);
        body->addSpacing(10);
        auto *note = admin_dialogs::muted(
            u"هذا الحساب يدخل على «لوحة قسم المبيعات» لهذه المحافظة وحدها، ومنه تُنشأ حسابات أفرعها."_s, 13, panel);
        note->setObjectName(QStringLiteral("note"));
        note->setMinimumWidth(280);
        body->addWidget(note);
    };
    auto asking = admin_dialogs::ask(page, u"حساب قسم مبيعات محافظة"_s, fill, okCancel(u"إنشاء"_s));
    const int answer = co_await std::move(asking);
    // Covers cancel (0) and a closed dialog (-1) alike; nothing has been sent to the backend yet.
    if (answer != 1 || !self)
        co_return;
    // Copied once the dialog is closed, so the request, the title and the handover text name the
    // same governorate.
    const QString governorate = *choice;
    auto making = Cloud::instance().management().createDepartment(governorate);
    const Credentials made = co_await std::move(making);
    if (!self)
        co_return;
    auto showing = admin_page::showCredentials(
        page, made, u"قسم مبيعات "_s + governorate,
        u"سلّم اسم المستخدم والرمز لقسم مبيعات "_s + governorate
            + u". الرمز لا يظهر مرة ثانية؛ إذا ضاع يُولَّد رمز جديد."_s);
    // The reload waits until the credentials dialog is closed, so the list is not refreshed behind
    // it.
    co_await std::move(showing);
    if (self)
        self->reload();
}

// Needs no list beforehand, unlike the department case: the name is typed freely and not compared
// with existing branches here. The dialog returns it trimmed and non-empty.
QCoro::Task<> AccountsPage::createBranch(AccountsPage *page)
{
    QPointer<AccountsPage> self(page);
    auto asking = askBranch(page, u"إنشاء"_s, u"إنشاء حساب فرع"_s);
    const std::optional<QString> name = co_await std::move(asking);
    if (!name || !self)
        co_return;
    auto making = Cloud::instance().management().createBranch(*name);
    const Credentials made = co_await std::move(making);
    if (!self)
        co_return;
    auto showing = admin_page::showCredentials(page, made, u"حساب "_s + *name);
    co_await std::move(showing);
    if (self)
        self->reload();
}

void AccountsPage::createSysadmin()
{
    // The lambda captures nothing, since the account to make takes no input; the page arrives as a
    // parameter and so lives in the coroutine frame.
    run([](AccountsPage *page) -> QCoro::Task<> {
        QPointer<AccountsPage> self(page);
        auto asking = confirmDialog(page, u"إنشاء"_s,
                                    u"حساب واحد فوق كل المحافظات: يشاهد كل الأفرع، ويرفع بيانات ح.ط وتقارير 01. اسم "
                                     "المستخدم والرمز يظهران مرة واحدة."_s,
                                    u"حساب مسؤول البرنامج"_s);
        const bool yes = co_await std::move(asking);
        if (!yes || !self)
            co_return;
        auto making = Cloud::instance().management().makeSysadmin();
        const Credentials made = co_await std::move(making);
        if (!self)
            co_return;
        auto showing = admin_page::showCredentials(
            page, made, u"مسؤول البرنامج"_s, u"الرمز لا يظهر مرة ثانية؛ إذا ضاع يُولَّد رمز جديد من هذه الصفحة."_s);
        co_await std::move(showing);
        if (self)
            self->reload();
    });
}

// Sends the new name under the account's id, so the request does not depend on the old name.
// Confirming an unchanged name still sends it.
void AccountsPage::rename(const BranchAccount &account)
{
    run([account](AccountsPage *page) -> QCoro::Task<> {
        const BranchAccount a = account; // the closure may go before the frame
        QPointer<AccountsPage> self(page);
        auto asking = askBranch(page, u"حفظ"_s, u"تعديل اسم الفرع"_s, a.name,
                                u"يتغيّر الاسم في رأس الكشوفات على أجهزة الفرع عند مزامنتها التالية."_s);
        const std::optional<QString> name = co_await std::move(asking);
        if (!name || !self)
            co_return;
        auto saving = Cloud::instance().management().renameBranch(a.id, *name);
        co_await std::move(saving);
        if (!self)
            co_return;
        // Shown after the save has been awaited, so the message never precedes the backend's
        // answer.
        showSnack(page, u"حُفظ اسم الفرع"_s);
        page->reload();
    });
}

void AccountsPage::newCode(const BranchAccount &account)
{
    // This action ends without a reload, as a card shows nothing of the code.
    run([account](AccountsPage *page) -> QCoro::Task<> {
        // Copied before the first suspension, because a coroutine lambda reads its captures
        // through the closure object and not from its own frame.
        const BranchAccount a = account;
        QPointer<AccountsPage> self(page);
        auto asking = confirmDialog(page, u"توليد"_s,
                                    u"يُولَّد رمز جديد لحساب "_s + format::isolate(a.username) + u" ويتوقف الرمز القديم."_s, u"رمز جديد"_s);
        const bool yes = co_await std::move(asking);
        if (!yes || !self)
            co_return;
        auto making = Cloud::instance().management().resetCode(a.id);
        const Credentials made = co_await std::move(making);
        if (!self)
            co_return;
        auto showing =
            admin_page::showCredentials(page, made, a.name.isEmpty() ? u"رمز جديد"_s : u"رمز جديد — "_s + a.name);
        co_await std::move(showing);
    });
}

// Only stopping an account asks first. Enabling one goes straight to the request.
void AccountsPage::toggle(const BranchAccount &account)
{
    run([account](AccountsPage *page) -> QCoro::Task<> {
        const BranchAccount a = account;
        QPointer<AccountsPage> self(page);
        if (!a.disabled) {
            auto asking = confirmDialog(page, u"إيقاف"_s,
                                        u"لا يستطيع "_s + format::isolate(a.name) + u" الدخول ولا المزامنة حتى يُفعَّل الحساب من جديد."_s,
                                        u"إيقاف الحساب"_s, true);
            const bool yes = co_await std::move(asking);
            if (!yes || !self)
                co_return;
        }
        // The new state is the opposite of the one on the card, not of a freshly read one. A card
        // showing a stopped account sends false, and pressing it twice on stale data sends false
        // again rather than flipping back.
        auto saving = Cloud::instance().management().setDisabled(a.id, !a.disabled);
        co_await std::move(saving);
        if (self)
            self->reload();
    });
}

// The strings are taken by value because the coroutine suspends while the dialog is open and a
// caller's temporaries would be gone by then.
QCoro::Task<std::optional<QString>> AccountsPage::askBranch(QWidget *context, QString confirmLabel, QString title,
                                                            QString name, QString note)
{
    // Shared by the field, the accept check and the return below, so the typed text survives the
    // dialog's widgets. It starts with the given name, so confirming without typing returns that
    // name.
    auto text = std::make_shared<QString>(name);
    auto field = std::make_shared<QPointer<QLineEdit>>();
    std::function<void(QWidget *, QVBoxLayout *)> fill = [text, field, note](QWidget *panel, QVBoxLayout *body) {
            body->addWidget(admin_dialogs::muted(u"اسم الفرع"_s, 13, panel));
            auto *edit = new QLineEdit(*text, panel);
            edit->setObjectName(QStringLiteral("branchName"));
            edit->setAccessibleName(u"اسم الفرع"_s);
            edit->setPlaceholderText(u"مبيعات حي المهندسين"_s);
            edit->setMinimumWidth(300);
            edit->setProperty("autofocus", true);
            QObject::connect(edit, &QLineEdit::textChanged, edit, [text](const QString &t) { *text = t; });
            body->addWidget(edit);
            body->addSpacing(8);
            auto *gov = new QLabel(names::governorate(Repo::instance().setting(QStringLiteral("governorate"))), panel);
            gov->setObjectName(QStringLiteral("governorate"));
            gov->setTextFormat(Qt::PlainText);
            gov->setFont(sized(14, QFont::DemiBold));
            tone(gov, "accent");
            body->addWidget(gov);
            auto *n = admin_dialogs::muted(note, 13, panel);
            n->setObjectName(QStringLiteral("note"));
            body->addWidget(n);
            *field = edit;
        };
    // Applies to the confirming value alone: a text of blanks keeps the dialog open on 1, while 0
    // passes and cancel always works.
    std::function<bool(int)> accept = [text](int value) { return value != 1 || !text->trimmed().isEmpty(); };
    auto asking = admin_dialogs::ask(context, title, fill, okCancel(confirmLabel), 420, accept);
    const int answer = co_await std::move(asking);
    Q_UNUSED(field);
    if (answer != 1)
        co_return std::nullopt;
    co_return text->trimmed();
}

} // namespace ui
