/*
 * Shows a meter reader's sign-in account and offers to create it, renew its code, or switch it on
 * and off. fetch() fills m_account from the server, and render() rebuilds the whole dialog from
 * m_state, m_busy and m_account, which makes it the one place that decides what is visible. The
 * buttons pass their work to run() and connectAccountActions().
 */
#include "ui/readers/reader_account_dialog.h"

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

namespace {

// Stored as UTF-8 bytes, so it must be converted with fromUtf8 where it is used. It tells the user
// that the code is not shown a second time.
const char *const kReaderNote = "سلّم اسم المستخدم والرمز لقارئ المقياس — الرمز لا يظهر مرة ثانية.";

} // namespace

QString ReaderAccountDialog::noAccountText()
{
    return u"لا يوجد حساب بعد. بالحساب يسجّل قارئ المقياس القوائم التي يستلمها على هاتفه، وتظهر هنا في «تدقيق القوائم»."_s;
}

ReaderAccountDialog::ReaderAccountDialog(OverlayDialog *overlay, QWidget *page, const models::Reader &reader,
                                         QWidget *parent)
    : AccountDialog(overlay, page, parent)
    , m_reader(reader)
{
    setObjectName(QStringLiteral("ReaderAccountDialog"));
    setMinimumWidth(340);
    setMaximumWidth(420);
}

// Reads the accounts of all readers and picks this one's by id. Nothing is caught here, so a
// failed request reaches the caller as an exception and m_account keeps its earlier value.
QCoro::Task<> ReaderAccountDialog::fetch()
{
    QPointer<ReaderAccountDialog> self(this);
    const QString id = m_reader.id;
    QCoro::Task<QMap<QString, models::BranchAccount>> reading = Cloud::instance().management().readerAccounts();
    const QMap<QString, models::BranchAccount> all = co_await std::move(reading);
    // The dialog can be closed during the request; its members may be touched only after this
    // check.
    if (!self)
        co_return;
    // A missing entry is a valid answer, not a failure: m_account is emptied, and render() then
    // offers to create an account.
    if (all.contains(id))
        self->m_account = all.value(id);
    else
        self->m_account.reset();
}

void ReaderAccountDialog::render()
{
    // Every call starts from nothing, so rows and buttons of the previous state cannot remain
    // beside the new ones.
    clear();
    const Palette &pal = PaletteOf::pal();
    QWidget *box = m_content->parentWidget();
    // Busy counts like loading: while an action runs, the spinner replaces the account even though
    // m_state is still Loaded.
    if (m_state == State::Loading || m_busy) {
        m_content->addWidget(spinnerRow(box));
    } else if (m_state == State::Failed) {
        auto *l = note(m_failure, pal.danger, box);
        l->setObjectName(QStringLiteral("AccountFailure"));
        m_content->addWidget(l);
    } else if (!m_account) {
        auto *l = note(noAccountText(), pal.ink, box);
        l->setObjectName(QStringLiteral("AccountText"));
        m_content->addWidget(l);
        auto *wait = note(u"إذا أُضيف قارئ المقياس الآن، انتظر المزامنة قبل إنشاء الحساب."_s, pal.muted, box, 13);
        wait->setObjectName(QStringLiteral("AccountHint"));
        m_content->addWidget(wait);
    } else {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        auto *caption = note(u"اسم المستخدم: "_s, pal.ink, box);
        caption->setWordWrap(false);
        line->addWidget(caption);
        line->addWidget(userName(m_account->username, box));
        line->addStretch(1);
        auto *holder = new QWidget(box);
        // The same object name as the text shown without an account; only one of the two exists at
        // a time, so a lookup by name finds the current one.
        holder->setObjectName(QStringLiteral("AccountText"));
        holder->setLayout(line);
        // As a widget's own layout the row would take the style's default margins and sit indented
        // against the other rows.
        line->setContentsMargins(0, 0, 0, 0);
        m_content->addWidget(holder);
        auto *status = note(m_account->disabled ? u"الحساب موقوف"_s : u"الحساب فعّال"_s,
                            m_account->disabled ? pal.danger : pal.success, box, 14, QFont::DemiBold);
        status->setObjectName(QStringLiteral("AccountStatus"));
        m_content->addWidget(status);
    }

    QPointer<ReaderAccountDialog> self(this);
    const QString name = m_reader.name;
    // Account actions are offered only on loaded data with nothing running. In the other states
    // the close button is the only one, which also prevents a second request being started from
    // here.
    if (m_state == State::Loaded && !m_busy) {
        if (!m_account) {
            auto *make = actionButton(u"إنشاء حساب"_s, QStringLiteral("person_add_alt_1"), "CreateButton");
            // The id and name are captured by value, so the click handler does not depend on later
            // changes to the dialog's members.
            const QString readerId = m_reader.id;
            connect(make, &QPushButton::clicked, this, [this, readerId, name] {
                run(
                    [readerId]() -> QCoro::Task<std::optional<Credentials>> {
                        co_return co_await Cloud::instance().management().createReaderAccount(readerId);
                    },
                    u"حساب "_s + name, QString::fromUtf8(kReaderNote));
            });
            m_actions->addWidget(make);
        } else {
            // Copied out because a later fetch() may replace or empty m_account while the buttons
            // still hold their handlers.
            const QString accountId = m_account->id;
            const bool disabled = m_account->disabled;
            auto *code = actionButton(u"رمز جديد"_s, QString(), "NewCodeButton");
            code->setProperty("kind", QStringLiteral("tonal"));
            // The label names what a press will do, not the present state: a disabled account gets
            // the enabling text in the tonal style, an enabled one the stopping text in the danger
            // style.
            auto *flip = actionButton(disabled ? u"تفعيل"_s : u"إيقاف"_s, QString(), "DisableButton");
            flip->setProperty("kind", disabled ? QStringLiteral("tonal") : QStringLiteral("danger"));
            connectAccountActions(code, flip, accountId, disabled, u"رمز جديد — "_s + name);
            m_actions->addWidget(code);
            m_actions->addWidget(flip);
        }
    }
    m_actions->addStretch(1);
    m_actions->addWidget(closeButton());
    settle();
}

} // namespace ui
