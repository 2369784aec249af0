#include "ui/readers/account_dialogs.h"

#include "core/await_signal.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "ui/frame/credentials.h"
#include "ui/frame/components.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/widgets.h"

#include <QCoro/QCoroSignal>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {
namespace {

QWidget *hostFor(QWidget *context)
{
    for (QWidget *w = context; w; w = w->parentWidget())
        if (w->property("overlayHost").toBool())
            return w;
    return context->window();
}

QLabel *note(const QString &text, const QColor &color, QWidget *parent, qreal size = 14, int weight = QFont::Normal)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(theme::current().font(size, weight));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

QWidget *spinnerRow(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("AccountSpinner"));
    box->setFixedHeight(80);
    auto *row = new QHBoxLayout(box);
    row->addWidget(new Spinner(box), 0, Qt::AlignCenter);
    return box;
}

// The user name as typed by the backend: Latin, left to right.
QLabel *userName(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(name, parent);
    l->setObjectName(QStringLiteral("AccountUser"));
    l->setTextFormat(Qt::PlainText);
    l->setLayoutDirection(Qt::LeftToRight);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setFont(theme::current().font(15, QFont::Bold));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().ink.name(QColor::HexArgb)));
    return l;
}

const char *const kReaderNote = "سلّم اسم المستخدم والرمز لقارئ المقياس — الرمز لا يظهر مرة ثانية.";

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
    for (QLayout *layout : {static_cast<QLayout *>(m_content), static_cast<QLayout *>(m_actions)})
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                w->setProperty("gone", true);
                for (QWidget *c : w->findChildren<QWidget *>())
                    c->setProperty("gone", true);
                w->hide();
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
    if (!focus || !isAncestorOf(focus) || !focus->isVisible())
        for (QPushButton *b : findChildren<QPushButton *>())
            if (b->isVisible() || !b->isHidden())
                if (b->isEnabled() && !b->property("gone").toBool()) {
                    b->setFocus();
                    break;
                }
}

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
    if (!self || generation != self->m_loads)
        co_return;
    self->m_failure = failure.value_or(QString());
    self->m_state = failure ? State::Failed : State::Loaded;
    self->render();
}

void AccountDialog::run(std::function<QCoro::Task<std::optional<Credentials>>()> act, QString title,
                        std::optional<QString> note)
{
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
    if (self) {
        self->m_busy = false;
        self->load();
    }
    if (made) {
        QWidget *over = self ? static_cast<QWidget *>(self.data()) : page.data();
        if (over) {
            QCoro::Task<> shown = admin_page::showCredentials(over, *made, title, note);
            co_await std::move(shown);
        }
    }
}

// ---- ReaderAccountDialog --------------------------------------------------------------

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

QCoro::Task<> ReaderAccountDialog::fetch()
{
    QPointer<ReaderAccountDialog> self(this);
    const QString id = m_reader.id;
    QCoro::Task<QMap<QString, models::BranchAccount>> reading = Cloud::instance().readerAccounts();
    const QMap<QString, models::BranchAccount> all = co_await std::move(reading);
    if (!self)
        co_return;
    if (all.contains(id))
        self->m_account = all.value(id);
    else
        self->m_account.reset();
}

void ReaderAccountDialog::render()
{
    clear();
    const Palette &pal = PaletteOf::pal();
    QWidget *box = m_content->parentWidget();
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
        holder->setObjectName(QStringLiteral("AccountText"));
        holder->setLayout(line);
        line->setContentsMargins(0, 0, 0, 0);
        m_content->addWidget(holder);
        auto *status = note(m_account->disabled ? u"الحساب موقوف"_s : u"الحساب فعّال"_s,
                            m_account->disabled ? pal.danger : pal.success, box, 14, QFont::DemiBold);
        status->setObjectName(QStringLiteral("AccountStatus"));
        m_content->addWidget(status);
    }

    QPointer<ReaderAccountDialog> self(this);
    const QString name = m_reader.name;
    if (m_state == State::Loaded && !m_busy) {
        if (!m_account) {
            auto *make = actionButton(u"إنشاء حساب"_s, QStringLiteral("person_add_alt_1"), "CreateButton");
            const QString readerId = m_reader.id;
            connect(make, &QPushButton::clicked, this, [this, readerId, name] {
                run(
                    [readerId]() -> QCoro::Task<std::optional<Credentials>> {
                        co_return co_await Cloud::instance().createReaderAccount(readerId);
                    },
                    u"حساب "_s + name, QString::fromUtf8(kReaderNote));
            });
            m_actions->addWidget(make);
        } else {
            const QString accountId = m_account->id;
            const bool disabled = m_account->disabled;
            auto *code = actionButton(u"رمز جديد"_s, QString(), "NewCodeButton");
            code->setProperty("kind", QStringLiteral("tonal"));
            connect(code, &QPushButton::clicked, this, [this, accountId, name] {
                run(
                    [accountId]() -> QCoro::Task<std::optional<Credentials>> {
                        co_return co_await Cloud::instance().resetCode(accountId);
                    },
                    u"رمز جديد — "_s + name, std::nullopt);
            });
            auto *flip = actionButton(disabled ? u"تفعيل"_s : u"إيقاف"_s, QString(), "DisableButton");
            flip->setProperty("kind", disabled ? QStringLiteral("tonal") : QStringLiteral("danger"));
            connect(flip, &QPushButton::clicked, this, [this, accountId, disabled] {
                run(
                    [accountId, disabled]() -> QCoro::Task<std::optional<Credentials>> {
                        co_await Cloud::instance().setDisabled(accountId, !disabled);
                        co_return std::nullopt;
                    },
                    QString(), std::nullopt);
            });
            m_actions->addWidget(code);
            m_actions->addWidget(flip);
        }
    }
    m_actions->addStretch(1);
    m_actions->addWidget(closeButton());
    settle();
}

// ---- AuditorAccountsDialog ------------------------------------------------------------

AuditorAccountsDialog::AuditorAccountsDialog(OverlayDialog *overlay, QWidget *page, QWidget *parent)
    : AccountDialog(overlay, page, parent)
{
    setObjectName(QStringLiteral("AuditorAccountsDialog"));
    setMaximumWidth(420);
    setMinimumWidth(qMin(420, page ? hostFor(page)->width() - 64 : 420));
}

QCoro::Task<> AuditorAccountsDialog::fetch()
{
    QPointer<AuditorAccountsDialog> self(this);
    QCoro::Task<QList<models::BranchAccount>> reading = Cloud::instance().auditorAccounts();
    const QList<models::BranchAccount> all = co_await std::move(reading);
    if (self)
        self->m_accounts = all;
}

void AuditorAccountsDialog::render()
{
    clear();
    const Palette &pal = PaletteOf::pal();
    QWidget *box = m_content->parentWidget();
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
            user->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
            col->addWidget(user);
            auto *status = note(a.disabled ? u"موقوف"_s : u"فعّال"_s, a.disabled ? pal.danger : pal.muted, row, 12.5);
            status->setObjectName(QStringLiteral("AuditorStatus"));
            col->addWidget(status);
            h->addLayout(col, 1);
            const QString accountId = a.id;
            const bool disabled = a.disabled;
            auto *code = new QPushButton(u"رمز جديد"_s, row);
            code->setObjectName(QStringLiteral("NewCodeButton"));
            code->setProperty("kind", QStringLiteral("text"));
            connect(code, &QPushButton::clicked, this, [this, accountId] {
                run(
                    [accountId]() -> QCoro::Task<std::optional<Credentials>> {
                        co_return co_await Cloud::instance().resetCode(accountId);
                    },
                    u"رمز جديد — مدقق الحاسبة"_s, std::nullopt);
            });
            auto *flip = new QPushButton(disabled ? u"تفعيل"_s : u"إيقاف"_s, row);
            flip->setObjectName(QStringLiteral("DisableButton"));
            flip->setProperty("kind", QStringLiteral("text"));
            connect(flip, &QPushButton::clicked, this, [this, accountId, disabled] {
                run(
                    [accountId, disabled]() -> QCoro::Task<std::optional<Credentials>> {
                        co_await Cloud::instance().setDisabled(accountId, !disabled);
                        co_return std::nullopt;
                    },
                    QString(), std::nullopt);
            });
            h->addWidget(code);
            h->addWidget(flip);
            m_content->addWidget(row);
        }
    }
    if (m_state != State::Failed) {
        auto *make = actionButton(u"إنشاء حساب مدقق"_s, QStringLiteral("person_add_alt_1"), "CreateButton");
        make->setEnabled(loaded);
        connect(make, &QPushButton::clicked, this, [this] {
            run(
                []() -> QCoro::Task<std::optional<Credentials>> {
                    co_return co_await Cloud::instance().createAuditorAccount();
                },
                u"حساب مدقق الحاسبة"_s, u"سلّم اسم المستخدم والرمز لمدقق الحاسبة — الرمز لا يظهر مرة ثانية."_s);
        });
        m_actions->addWidget(make);
    }
    m_actions->addStretch(1);
    m_actions->addWidget(closeButton());
    settle();
}

// ---- openers ----------------------------------------------------------------------------

namespace readers_page {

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
