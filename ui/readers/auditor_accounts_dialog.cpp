/*
 * Lists the branch's auditor accounts in a dialog, with buttons to issue a new code, switch an
 * account on or off, and create one. fetch() brings the list from the server into m_accounts;
 * render() throws the old widgets away and draws again from m_state, m_busy and that list. The
 * account buttons are wired by connectAccountActions(), while creation goes through run() with a
 * task that yields the new credentials.
 */
#include "ui/readers/auditor_accounts_dialog.h"

#include "core/await_signal.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "ui/frame/credentials.h"
#include "ui/frame/dialogs.h"
#include "ui/readers/account_dialog_parts.h"

#include <QCoro/QCoroSignal>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using namespace account_dialogs;

AuditorAccountsDialog::AuditorAccountsDialog(OverlayDialog *overlay, QWidget *page, QWidget *parent)
    : AccountDialog(overlay, page, parent)
{
    setObjectName(QStringLiteral("AuditorAccountsDialog"));
    setMaximumWidth(420);
    // At most 420 wide, and 64 less than the host when that is narrower: a host of 400 gives 336,
    // one of 800 gives 420. Without a page there is no host to measure, so 420 stands.
    setMinimumWidth(qMin(420, page ? hostFor(page)->width() - 64 : 420));
}

QCoro::Task<> AuditorAccountsDialog::fetch()
{
    // The dialog may be destroyed while the request is under way; the answer is then dropped. A
    // failed request is not caught here but passes through the task to whoever awaits it, leaving
    // m_accounts as it was.
    QPointer<AuditorAccountsDialog> self(this);
    QCoro::Task<QList<models::BranchAccount>> reading = Cloud::instance().management().auditorAccounts();
    const QList<models::BranchAccount> all = co_await std::move(reading);
    if (self)
        self->m_accounts = all;
}

void AuditorAccountsDialog::render()
{
    // render() runs again on the same layouts, so the earlier widgets have to go first or the new
    // ones would be added below them.
    clear();
    const Palette &pal = PaletteOf::pal();
    QWidget *box = m_content->parentWidget();
    // A running action counts as not loaded even when a list is at hand: the spinner takes the
    // list's place and creation stays disabled.
    const bool loaded = m_state == State::Loaded && !m_busy;
    if (m_state == State::Loading || m_busy) {
        m_content->addWidget(spinnerRow(box));
    } else if (m_state == State::Failed) {
        auto *l = note(m_failure, pal.danger, box);
        l->setObjectName(QStringLiteral("AccountFailure"));
        m_content->addWidget(l);
    } else {
        auto *about = note(u"حساب مستقل عن حساب الفرع: يدقّق قوائم قارئي المقياس ويصحّحها، وكل تصحيح يُسجَّل ويراه قارئ المقياس."_s,
                           pal.muted, box, 13.5);
        about->setObjectName(QStringLiteral("AccountText"));
        m_content->addWidget(about);
        if (m_accounts.isEmpty()) {
            auto *none = note(u"لا يوجد حساب مدقق بعد."_s, pal.ink, box);
            none->setObjectName(QStringLiteral("NoAuditor"));
            m_content->addWidget(none);
        }
        for (const models::BranchAccount &a : m_accounts) {
            auto *row = new QWidget(box);
            row->setObjectName(QStringLiteral("AuditorRow"));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 4, 0, 4);
            h->setSpacing(10);
            auto *badge = new QLabel(icons::glyph(QStringLiteral("badge_outlined")), row);
            badge->setFont(icons::font(QStringLiteral("badge_outlined"), 24));
            badge->setStyleSheet(
                QStringLiteral("color: %1;").arg((a.disabled ? pal.muted : pal.accent).name(QColor::HexArgb)));
            h->addWidget(badge);
            auto *col = new QVBoxLayout;
            col->setSpacing(2);
            auto *user = userName(a.username, row);
            // AlignAbsolute keeps the name at the right edge; without it Qt mirrors AlignRight to
            // the left in a right-to-left layout.
            user->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
            col->addWidget(user);
            auto *status = note(a.disabled ? u"موقوف"_s : u"فعّال"_s, a.disabled ? pal.danger : pal.muted, row, 12.5);
            status->setObjectName(QStringLiteral("AuditorStatus"));
            col->addWidget(status);
            h->addLayout(col, 1);
            // Copied out of the list, because a later fetch() replaces m_accounts.
            const QString accountId = a.id;
            const bool disabled = a.disabled;
            auto *code = new QPushButton(u"رمز جديد"_s, row);
            code->setObjectName(QStringLiteral("NewCodeButton"));
            code->setProperty("kind", QStringLiteral("text"));
            // The label names what a press does, not the present state, which the status line
            // above shows.
            auto *flip = new QPushButton(disabled ? u"تفعيل"_s : u"إيقاف"_s, row);
            flip->setObjectName(QStringLiteral("DisableButton"));
            flip->setProperty("kind", QStringLiteral("text"));
            connectAccountActions(code, flip, accountId, disabled, u"رمز جديد — مدقق الحاسبة"_s);
            h->addWidget(code);
            h->addWidget(flip);
            m_content->addWidget(row);
        }
    }
    // After a failed load only the close button is offered. While loading the create button is
    // visible but disabled.
    if (m_state != State::Failed) {
        auto *make = actionButton(u"إنشاء حساب مدقق"_s, QStringLiteral("person_add_alt_1"), "CreateButton");
        make->setEnabled(loaded);
        connect(make, &QPushButton::clicked, this, [this] {
            // The coroutine lambda captures nothing, so its body does not depend on the lambda
            // object outliving the first suspension.
            run(
                []() -> QCoro::Task<std::optional<Credentials>> {
                    co_return co_await Cloud::instance().management().createAuditorAccount();
                },
                u"حساب مدقق الحاسبة"_s, u"سلّم اسم المستخدم والرمز لمدقق الحاسبة — الرمز لا يظهر مرة ثانية."_s);
        });
        m_actions->addWidget(make);
    }
    m_actions->addStretch(1);
    m_actions->addWidget(closeButton());
    settle();
}

} // namespace ui
