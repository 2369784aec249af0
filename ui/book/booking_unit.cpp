/*
 * Shows the booking requirement switch and the booking unit's account, and changes both through
 * Cloud's management calls. The constructor starts a LoadedView that reads the accounts and hands
 * them to build(), which lays out the switch and a row per account. Buttons that change something
 * pass a coroutine to run(), which marks the dialog busy, awaits it and then gives the view a new
 * key so that the accounts are read again. follow() derives what is visible and enabled from the
 * view's state, m_busy and m_accounts, so it has to run after these change.
 */
#include "ui/book/booking_unit.h"

#include "core/format.h"

#include "core/await_signal.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/credentials.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/spinner.h"
#include "ui/frame/toggle.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {
namespace {

QLabel *text(const QString &t, QWidget *parent, qreal px, int weight, const char *role)
{
    auto *l = new QLabel(t, parent);
    // Account names pass through here; plain text keeps QLabel from detecting and rendering markup
    // in them.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(theme::current().font(px, weight));
    tone(l, role);
    return l;
}

} // namespace

BookingUnitDialog::BookingUnitDialog(QWidget *window)
    : OverlayDialog(window, OverlayDialog::Kind::Dialog, u"شعبة الحجز"_s)
{
    setObjectName(QStringLiteral("BookingUnitDialog"));
    panel()->setMaximumWidth(520);
    // A new key after every action: the spinner shows until the accounts are read again.
    m_view =
        new LoadedView(std::function<QCoro::Task<QList<models::BranchAccount>>()>(
                           [] { return Cloud::instance().management().bookerAccounts(); }),
                       std::function<QWidget *(QWidget *, const QList<models::BranchAccount> &, ScreenLoader::Reload)>(
                           [this](QWidget *parent, const QList<models::BranchAccount> &accounts, ScreenLoader::Reload) {
                               return build(parent, accounts);
                           }),
                       m_actions, panel());
    m_view->setObjectName(QStringLiteral("unitContent"));
    m_view->setClearOnKey(true);
    connect(m_view, &ScreenLoader::settled, this, &BookingUnitDialog::follow);
    body()->addWidget(m_view);
    m_progress = new Spinner(panel());
    m_progress->setObjectName(QStringLiteral("unitProgress"));
    m_progress->hide();
    body()->addWidget(m_progress, 0, Qt::AlignHCenter);
    body()->addSpacing(16);
    auto *actions = new QHBoxLayout;
    m_create = new QPushButton(u"إنشاء حساب الشعبة"_s, panel());
    m_create->setObjectName(QStringLiteral("createUnit"));
    m_create->setIcon(icons::icon(QStringLiteral("person_add_alt_1"), Qt::white, 18));
    connect(m_create, &QPushButton::clicked, this, [this] { run([this] { return create(); }); });
    auto *close = new QPushButton(u"إغلاق"_s, panel());
    close->setObjectName(QStringLiteral("close"));
    close->setProperty("kind", "text");
    connect(close, &QPushButton::clicked, this, [this] { finish(false); });
    actions->addWidget(m_create);
    actions->addStretch(1);
    actions->addWidget(close);
    body()->addLayout(actions);
    m_view->start();
    // Sets the starting look before the first settled signal: progress hidden, and the create
    // button disabled while the accounts are still being read.
    follow();
}

// True while the view waits or is busy with a read; an action in progress is reported by busy()
// instead.
bool BookingUnitDialog::loading() const
{
    return m_view->state() == ScreenLoader::State::Waiting || m_view->busy();
}

// Empty unless the last read ended in failure, so a caller can tell "no failure" from a failure
// with an empty text.
std::optional<QString> BookingUnitDialog::loadFailure() const
{
    if (m_view->state() != ScreenLoader::State::Failed)
        return std::nullopt;
    return m_view->failure();
}

// The create button and the progress of an action follow the accounts read.
void BookingUnitDialog::follow()
{
    // Data that is being read again does not count as read, so the create button cannot act on a
    // list about to be replaced.
    const bool read = m_view->state() == ScreenLoader::State::Data && !m_view->busy();
    // Accounts of an earlier read must not outlive it: accounts() would otherwise still report
    // them while waiting or after a failure.
    if (m_view->state() != ScreenLoader::State::Data)
        m_accounts.clear();
    const bool hasAccount = read && !m_accounts.isEmpty();
    // The button is hidden once an account is known and enabled once the list is known to be
    // empty. In between it is visible but disabled: after a failed read, for example, m_accounts
    // is empty but read is false, so no second account can be requested by mistake.
    m_create->setVisible(!hasAccount);
    m_create->setEnabled(read && !m_busy && m_accounts.isEmpty());
    m_view->setVisible(!m_busy);
    m_progress->setVisible(m_busy);
}

QWidget *BookingUnitDialog::build(QWidget *parent, const QList<models::BranchAccount> &accounts)
{
    // follow() takes an empty m_accounts together with finished data as "no account exists", so
    // the list is stored here along with the content built from it.
    m_accounts = accounts;
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const Palette &pal = PaletteOf::pal();
    // The switch's state comes from the local store, not from the accounts just read; any value
    // other than "1" counts as off.
    const bool bound = Repo::instance().setting(QStringLiteral("booking_required")) == QLatin1String("1");
    auto *box = new QFrame(content);
    box->setObjectName(QStringLiteral("requiredBox"));
    // The id selector keeps the background off the labels inside the box, and HexArgb keeps the
    // alpha, which QColor::name() drops by default.
    box->setStyleSheet(QStringLiteral("#requiredBox { background: %1; border-radius: 12px; }")
                           .arg(theme::alpha(bound ? pal.warn : pal.line, 0.16).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 14, 10);
    auto *texts = new QVBoxLayout;
    texts->addWidget(text(u"الصندوق ملزم بحجوزات الشعبة"_s, box, 14.5, QFont::Bold, "ink"));
    auto *sub = text(bound ? u"الكلفة على حساب حجزته شعبة الحجز فقط"_s
                           : u"متوقف: الكلفة على أي حساب غير محجوز، وتحجزه مباشرة"_s,
                     box, 12.5, QFont::Normal, "muted");
    sub->setObjectName(QStringLiteral("requiredSubtitle"));
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    auto *toggle = new Toggle(box);
    toggle->setObjectName(QStringLiteral("requiredSwitch"));
    toggle->setCheckable(true);
    toggle->setChecked(bound);
    // The request is the opposite of the stored setting at build time, not the toggle's own
    // checked state. With bound true a click asks for false, and the content is built again
    // afterwards, so a failed request does not leave the toggle standing on the wrong side.
    connect(toggle, &Toggle::clicked, this, [this, bound] {
        run([this, bound] { return setRequired(!bound); });
    });
    row->addWidget(toggle);
    column->addWidget(box);
    column->addWidget(text(u"حساب مستقل عن حساب الفرع: يحجز الحسابات من «دفتر الحجز» ويتابع غير المكتملة "
                            "منها. يدخل عليه أكثر من موظف بنفس الاسم والرمز."_s,
                           content, 12.5, QFont::Normal, "muted"));
    if (accounts.isEmpty()) {
        auto *none = text(u"لا يوجد حساب لشعبة الحجز بعد."_s, content, 14, QFont::Bold, "ink");
        none->setObjectName(QStringLiteral("noAccount"));
        column->addWidget(none);
    }
    for (const models::BranchAccount &a : accounts) {
        auto *line = new QWidget(content);
        line->setObjectName(QStringLiteral("unitAccount"));
        auto *l = new QHBoxLayout(line);
        l->setContentsMargins(0, 0, 0, 0);
        auto *icon = new IconLabel(QStringLiteral("menu_book_outlined"), 22, line);
        icon->setTone(a.disabled ? "muted" : "accent");
        l->addWidget(icon);
        auto *name = text(a.username, line, 14.5, QFont::Bold, "ink");
        name->setWordWrap(false);
        l->addWidget(name);
        auto *status = text(a.disabled ? u"موقوف"_s : u"فعّال"_s, line, 12.5, QFont::Normal, "muted");
        status->setObjectName(QStringLiteral("status"));
        status->setWordWrap(false);
        l->addWidget(status, 1);
        auto *code = new QPushButton(u"رمز جديد"_s, line);
        code->setObjectName(QStringLiteral("newCode"));
        code->setProperty("kind", "text");
        // The account is captured by value because m_accounts can be cleared or replaced while the
        // action is pending.
        connect(code, &QPushButton::clicked, this, [this, a] { run([this, a] { return newCode(a); }); });
        auto *flip = new QPushButton(a.disabled ? u"تفعيل"_s : u"إيقاف"_s, line);
        flip->setObjectName(QStringLiteral("flip"));
        flip->setProperty("kind", "text");
        // Asks for the opposite of the state last read: a disabled account gets setDisabled(a,
        // false), an active one setDisabled(a, true).
        connect(flip, &QPushButton::clicked, this,
                [this, a] { run([this, a] { return setDisabled(a, !a.disabled); }); });
        l->addWidget(code);
        l->addWidget(flip);
        column->addWidget(line);
    }
    restyle(content);
    return content;
}

// The action is taken by value so that it lives in the coroutine's frame; its lambda and captures
// must last until the awaited task ends, long after the click handler has returned.
QCoro::Task<> BookingUnitDialog::run(Action action)
{
    QPointer<BookingUnitDialog> self(this);
    // Set before the first suspension: QCoro tasks start at once, so the content with its buttons
    // is already hidden when the click handler returns.
    m_busy = true;
    follow();
    // The click handlers drop the task returned here, so an exception that escaped would go unseen
    // and leave m_busy set for good.
    try {
        co_await action();
    } catch (...) {
        // Whatever failed, the dialog stays usable and says so.
        if (self)
            showSnack(this, failureText(std::current_exception()), true);
    }
    // The dialog can be destroyed during the await; past this point members are touched, so the
    // coroutine ends here if it is gone.
    if (!self)
        co_return;
    m_busy = false;
    // The view was made with key 0, so the first action sets 1, the next 2. The key changes after
    // failed and cancelled actions too, which brings the list back in line with the backend
    // whatever the action achieved.
    m_view->setKey(++m_actions);
    follow();
}

QCoro::Task<> BookingUnitDialog::create()
{
    QPointer<BookingUnitDialog> self(this);
    const Credentials c = co_await Cloud::instance().management().createBookerAccount();
    // The credentials dialog needs this dialog as its parent, hence the check after the await.
    // Awaiting it keeps run() busy, and so the accounts are read again after it ends.
    if (self)
        co_await admin_page::showCredentials(
            this, c, u"حساب شعبة الحجز"_s, u"سلّم اسم المستخدم والرمز لشعبة الحجز — الرمز لا يظهر مرة ثانية."_s);
}

QCoro::Task<> BookingUnitDialog::newCode(models::BranchAccount account)
{
    QPointer<BookingUnitDialog> self(this);
    // Every clerk of the unit shares this code: ask before it stops working.
    const bool ok = co_await confirmDialog(this, u"توليد"_s,
                                           u"يُولَّد رمز جديد لحساب "_s + format::isolate(account.username) + u" ويتوقف الرمز القديم."_s,
                                           u"رمز جديد"_s);
    // Refusing the confirmation is not an error: the coroutine returns normally and run() reloads
    // the list as after any action.
    if (!self || !ok)
        co_return;
    const Credentials c = co_await Cloud::instance().management().resetCode(account.id);
    if (self)
        co_await admin_page::showCredentials(this, c, u"رمز جديد — شعبة الحجز"_s, QString());
}

// Has no error handling of its own; a failure travels through the co_await to run(), which shows
// it. The same holds for setRequired().
QCoro::Task<> BookingUnitDialog::setDisabled(models::BranchAccount account, bool disabled)
{
    co_await Cloud::instance().management().setDisabled(account.id, disabled);
}

QCoro::Task<> BookingUnitDialog::setRequired(bool required)
{
    co_await Cloud::instance().management().setBookingRequired(required);
}

namespace booking_unit {

// Without a context there is no window to lie over, so it completes at once and opens nothing.
// Otherwise the caller resumes when the dialog emits finished, whichever way it was closed.
QCoro::Task<> showBookingUnit(QWidget *context)
{
    if (!context)
        co_return;
    auto *dlg = new BookingUnitDialog(context->window());
    dlg->present();
    co_await async::awaitSignal(dlg, &OverlayDialog::finished);
}

} // namespace booking_unit

} // namespace ui
