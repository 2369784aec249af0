/*
 * Runs the shared life of the account dialogs: load, show, act, load again. presentAndWait() puts
 * the content into an overlay and starts load(), which renders a loading state, awaits fetch() and
 * renders the outcome; run() performs one action under a busy flag and then loads again. The
 * coroutines hold the dialog through a QPointer, as it may be deleted while they are suspended,
 * and test it after the wait. clear() empties the dialog for a rebuild, and settle() brings the
 * keyboard focus back to it.
 */
#include "ui/readers/account_dialogs.h"

#include "core/await_signal.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "ui/frame/credentials.h"
#include "ui/frame/dialogs.h"
#include "ui/readers/account_dialog_parts.h"
#include "ui/readers/auditor_accounts_dialog.h"
#include "ui/readers/reader_account_dialog.h"

#include <QCoro/QCoroSignal>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLayoutItem>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using namespace account_dialogs;
namespace {

// Presents before loading, so the overlay is already up while the data is fetched, then waits for
// its finished signal.
QCoro::Task<> presentAndWait(OverlayDialog *dlg, AccountDialog *content)
{
    dlg->body()->addWidget(content);
    dlg->present();
    content->load();
    co_await async::awaitSignal(dlg, &OverlayDialog::finished);
}

} // namespace

// ---- AccountDialog ----------------------------------------------------------------------

AccountDialog::AccountDialog(OverlayDialog *overlay, QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_overlay(overlay)
    , m_page(page)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    // The content and the actions get layouts of their own, so clear() can empty both while the
    // outer frame stays.
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("AccountContent"));
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(10);
    col->addWidget(content);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    col->addLayout(m_actions);
}

void AccountDialog::clear()
{
    // takeAt() hands over the item, which is deleted here; that doesn't delete its widget, so the
    // widget is dealt with separately.
    for (QLayout *layout : {static_cast<QLayout *>(m_content), static_cast<QLayout *>(m_actions)})
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                // Until the event loop deletes it, the widget is still found by findChildren().
                // The mark, set on its descendants too, lets keepFocus() pass over buttons on
                // their way out.
                w->setProperty("gone", true);
                for (QWidget *c : w->findChildren<QWidget *>())
                    c->setProperty("gone", true);
                w->hide();
                // Deferred, so that clear() may run inside a click handler of the very button it
                // removes.
                w->deleteLater();
            }
            delete item;
        }
}

QPushButton *AccountDialog::actionButton(const QString &text, const QString &icon, const char *objectName)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty())
        b->setIcon(icons::icon(icon, Qt::white, 18));
    return b;
}

// The handlers capture the id and the flag by value and so act on the state the buttons were made
// for; after a change, new buttons need a new call.
void AccountDialog::connectAccountActions(QPushButton *code, QPushButton *flip, const QString &accountId,
                                          bool disabled, const QString &codeTitle)
{
    connect(code, &QPushButton::clicked, this, [this, accountId, codeTitle] {
        // Passes a callable, not a running task, so nothing is requested when run() turns the call
        // down as busy.
        run(
            [accountId]() -> QCoro::Task<std::optional<Credentials>> {
                co_return co_await Cloud::instance().management().resetCode(accountId);
            },
            codeTitle, std::nullopt);
    });
    connect(flip, &QPushButton::clicked, this, [this, accountId, disabled] {
        run(
            [accountId, disabled]() -> QCoro::Task<std::optional<Credentials>> {
                // Asks for the opposite of the state the button was made for: with `disabled`
                // false, true is sent. The empty result means there are no credentials to show.
                co_await Cloud::instance().management().setDisabled(accountId, !disabled);
                co_return std::nullopt;
            },
            QString(), std::nullopt);
    });
}

QPushButton *AccountDialog::closeButton()
{
    auto *b = new QPushButton(u"إغلاق"_s, this);
    b->setObjectName(QStringLiteral("CloseButton"));
    b->setProperty("kind", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    QPointer<OverlayDialog> overlay = m_overlay;
    connect(b, &QPushButton::clicked, this, [overlay] {
        if (overlay)
            overlay->finish(false);
    });
    return b;
}

// The timer is bound to this dialog, so keepFocus() isn't called if the dialog is deleted first.
void AccountDialog::settle()
{
    // The buttons were made anew and show on the next turn of the loop: the
    // keyboard then stays on the dialog's first one.
    QTimer::singleShot(0, this, [this] { keepFocus(); });
}

void AccountDialog::keepFocus()
{
    // Under another overlay (the credentials just made) the keys stay there.
    if (m_overlay && !m_overlay->isTopMost())
        return;
    QWidget *focus = QApplication::focusWidget();
    // Focus moves only when it is nowhere, outside this dialog or on a hidden widget, so a field
    // in use keeps it.
    if (!focus || !isAncestorOf(focus) || !focus->isVisible())
        for (QPushButton *b : findChildren<QPushButton *>())
            if (b->isVisible() || !b->isHidden())
                if (b->isEnabled() && !b->property("gone").toBool()) {
                    // Reached by the first enabled button that isn't hidden or marked as gone; one
                    // whose parent isn't shown yet counts too.
                    b->setFocus();
                    break;
                }
}

// Renders the loading state first, because loadAction() runs at once up to its first suspension.
// The raised number marks any earlier load as stale.
void AccountDialog::load()
{
    m_state = State::Loading;
    render();
    loadAction(this, ++m_loads);
}

QCoro::Task<> AccountDialog::loadAction(QPointer<AccountDialog> self, int generation)
{
    std::optional<QString> failure;
    try {
        QCoro::Task<> fetching = self->fetch();
        co_await std::move(fetching);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // With loads 1 and 2 both running, m_loads is 2, so load 1 stops here even if it finishes last
    // and can't overwrite the newer result.
    if (!self || generation != self->m_loads)
        co_return;
    self->m_failure = failure.value_or(QString());
    // The optional decides, not its text, so a failure with an empty message still counts as
    // failed.
    self->m_state = failure ? State::Failed : State::Loaded;
    self->render();
}

void AccountDialog::run(std::function<QCoro::Task<std::optional<Credentials>>()> act, QString title,
                        std::optional<QString> note)
{
    // One action at a time: further calls are dropped, not queued, until runAction() clears the
    // flag.
    if (m_busy)
        return;
    m_busy = true;
    render();
    runAction(this, m_page, std::move(act), std::move(title), std::move(note));
}

QCoro::Task<> AccountDialog::runAction(QPointer<AccountDialog> self, QPointer<QWidget> page,
                                       std::function<QCoro::Task<std::optional<Credentials>>()> act, QString title,
                                       std::optional<QString> note)
{
    std::optional<Credentials> made;
    std::optional<QString> failure;
    try {
        // `act` is a by-value parameter, so the callable, and with it the captures its coroutine
        // reads, lives in this frame until the action is done.
        QCoro::Task<std::optional<Credentials>> running = act();
        made = co_await std::move(running);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // The dialog may have been closed meanwhile; the page that opened it
    // still hears how it went.
    QWidget *speaker = self ? static_cast<QWidget *>(self.data()) : page.data();
    if (failure && speaker)
        showSnack(speaker, *failure, true);
    // The flag is cleared before load() renders, so that rendering no longer sees the dialog as
    // busy. The reload follows a failure too, so the dialog shows what fetch() now reports.
    if (self) {
        self->m_busy = false;
        self->load();
    }
    // Credentials are shown even when the dialog has been closed, over the page instead. The
    // choice is made afresh here, after load() has run.
    if (made) {
        QWidget *over = self ? static_cast<QWidget *>(self.data()) : page.data();
        if (over) {
            QCoro::Task<> shown = admin_page::showCredentials(over, *made, title, note);
            co_await std::move(shown);
        }
    }
}

// ---- openers ----------------------------------------------------------------------------

namespace readers_page {

// The reader is taken by value, since the coroutine stays suspended until the dialog closes and a
// reference might not last that long.
QCoro::Task<> showReaderAccount(QWidget *context, models::Reader reader)
{
    if (!context)
        co_return;
    auto *dlg = new OverlayDialog(hostFor(context), OverlayDialog::Kind::Dialog, u"حساب "_s + reader.name);
    dlg->setObjectName(QStringLiteral("AccountOverlay"));
    auto *content = new ReaderAccountDialog(dlg, context, reader, dlg->panel());
    QCoro::Task<> waiting = presentAndWait(dlg, content);
    co_await std::move(waiting);
}

// Takes the same path as showReaderAccount() but for no single reader; a null context opens
// nothing.
QCoro::Task<> showAuditorAccounts(QWidget *context)
{
    if (!context)
        co_return;
    auto *dlg = new OverlayDialog(hostFor(context), OverlayDialog::Kind::Dialog, u"حساب مدقق الحاسبة"_s);
    dlg->setObjectName(QStringLiteral("AccountOverlay"));
    auto *content = new AuditorAccountsDialog(dlg, context, dlg->panel());
    QCoro::Task<> waiting = presentAndWait(dlg, content);
    co_await std::move(waiting);
}

} // namespace readers_page

} // namespace ui
