/*
 * Runs the sign-in screen and, apart from it, the dialog that renews a lost session. The
 * constructor builds the controls and then starts two lookups that finish later in either order:
 * whether an administrator exists, and whether a login was saved. The page's changing state is the
 * busy flag, the error and the administrator answer; refresh() is the one place that turns these
 * into what is shown and enabled. The page can be destroyed while a coroutine of it waits, so each
 * holds a guarded pointer and tests it before touching members again. The renewal dialog needs no
 * LoginPage and shares only the helpers and the saved login.
 */
#include "ui/account/login_page.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/saved_login.h"
#include "ui/account/logo_badge.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/card.h"
#include "ui/frame/spinner.h"
#include "ui/frame/widgets.h"
#include "ui/frame/credentials.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

QLabel *centred(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(sized(13.5, QFont::DemiBold));
    tone(l, "ink");
    return l;
}

} // namespace

LoginPage::LoginPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = scrollingArea(this, QStringLiteral("scroll"));
    // The first Tab stop is the user name, never the scroll area.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Lets the background behind the scroll area show around the card.
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(16, 24, 16, 24);
    auto *card = new Card(28, page);
    m_card = card;
    card->setObjectName(QStringLiteral("card"));
    // An upper bound until the first resize; resizeEvent() then fixes the exact width.
    card->setMaximumWidth(cardWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred between stretches, not by alignment: an aligned item is asked
    // its height at the page's whole width, where the wrapped notes take one
    // line, and is then given less height than its lines need at the card's
    // own width. Here the card's height is asked at its width, so the scroll
    // area makes room for every note and the bootstrap.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(card);
    row->addStretch();
    pageLayout->addStretch();
    pageLayout->addLayout(row);
    pageLayout->addStretch();
    setScrollContent(m_scroll, page);

    QVBoxLayout *col = card->column();
    col->setSpacing(0);

    auto *logo = new LogoBadge(card);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(88, 88);
    col->addWidget(logo, 0, Qt::AlignHCenter);
    col->addSpacing(18);

    auto *title = centred(u"تسجيل الدخول"_s, card);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(sized(28, QFont::ExtraBold));
    tone(title, "ink");
    col->addWidget(title);
    col->addSpacing(6);
    auto *lead = centred(u"ادخل باسم المستخدم والرمز المستلمَين من الدائرة"_s, card);
    lead->setObjectName(QStringLiteral("lead"));
    lead->setFont(sized(14));
    tone(lead, "muted");
    col->addWidget(lead);
    col->addSpacing(24);

    col->addWidget(fieldLabel(u"اسم المستخدم"_s, card));
    col->addSpacing(6);
    m_user = new QLineEdit(card);
    m_user->setObjectName(QStringLiteral("user"));
    m_user->setAccessibleName(u"اسم المستخدم"_s);
    m_user->setPlaceholderText(QStringLiteral("QX000000"));
    m_user->setLayoutDirection(Qt::LeftToRight);
    m_user->setMaxLength(8);
    m_user->setMinimumHeight(46);
    // The pattern allows zero characters so the field can be emptied. It holds back typing and
    // pasting, a dash for example, but not text set by code as readSaved() does. The upper-case
    // preference below is a hint to the on-screen keyboard: small letters are accepted and passed
    // on as typed.
    m_user->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,8}")), m_user));
    m_user->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText | Qt::ImhLatinOnly);
    // Added without an image; restyle() supplies one in the colour of the current theme, and again
    // after each theme change.
    m_userIcon = m_user->addAction(QIcon(), QLineEdit::LeadingPosition);
    col->addWidget(m_user);
    col->addSpacing(14);

    col->addWidget(fieldLabel(u"الرمز"_s, card));
    col->addSpacing(6);
    m_code = new QLineEdit(card);
    m_code->setObjectName(QStringLiteral("code"));
    m_code->setAccessibleName(u"الرمز"_s);
    m_code->setLayoutDirection(Qt::LeftToRight);
    m_code->setMaxLength(8);
    m_code->setMinimumHeight(46);
    // The code stays text from here to the backend call, so leading zeros count: 0042 is not 42.
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), m_code));
    m_code->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_codeIcon = m_code->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_eye = m_code->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("eye"));
    connect(m_eye, &QAction::triggered, this, [this] { setCodeHidden(!m_codeHidden); });
    col->addWidget(m_code);
    connect(m_code, &QLineEdit::returnPressed, this, [this] { signIn(); });
    // Enter moves on from the name to the code, and from the code it signs in.
    connect(m_user, &QLineEdit::returnPressed, this, [this] { m_code->setFocus(); });
    col->addSpacing(14);

    m_remember = new QCheckBox(u"حفظ بيانات الدخول"_s, card);
    m_remember->setObjectName(QStringLiteral("remember"));
    m_remember->setChecked(true);
    m_remember->setFont(sized(14, QFont::DemiBold));
    col->addWidget(m_remember);
    auto *stays = new QLabel(u"تبقى على هذا الجهاز حتى بعد تسجيل الخروج"_s, card);
    stays->setObjectName(QStringLiteral("stays"));
    stays->setFont(sized(12));
    stays->setWordWrap(true);
    stays->setContentsMargins(28, 0, 0, 0);
    tone(stays, "muted");
    col->addWidget(stays);
    m_storeNote = new QLabel(u"خزنة كلمات المرور في النظام غير متاحة، فلا تُحفظ بيانات الدخول على هذا الجهاز"_s, card);
    m_storeNote->setObjectName(QStringLiteral("storeNote"));
    m_storeNote->setFont(sized(12, QFont::DemiBold));
    m_storeNote->setWordWrap(true);
    m_storeNote->setContentsMargins(28, 4, 0, 0);
    tone(m_storeNote, "warn");
    // Stays hidden until readSaved() has learned whether the system's password store can be used.
    m_storeNote->hide();
    col->addWidget(m_storeNote);
    col->addSpacing(12);

    m_errorLabel = new QLabel(card);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    m_errorLabel->setWordWrap(true);
    // The message may hold the text of an exception from outside; as plain text, any markup in it
    // is shown as characters.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setFont(sized(14, QFont::DemiBold));
    m_errorLabel->setContentsMargins(0, 0, 0, 10);
    tone(m_errorLabel, "danger");
    col->addWidget(m_errorLabel);

    m_signIn = new QPushButton(u"دخول"_s, card);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_signIn->setMinimumHeight(48);
    m_signIn->setFont(sized(16, QFont::Bold));
    m_signIn->setCursor(Qt::PointingHandCursor);
    connect(m_signIn, &QPushButton::clicked, this, [this] { signIn(); });
    // While busy the button shows a small spinning ring instead of its text.
    auto *ringRow = new QHBoxLayout(m_signIn);
    ringRow->setContentsMargins(0, 0, 0, 0);
    // A child of the button, centred by the button's own layout. refresh() blanks the button's
    // text whenever the ring is visible, so the two do not overlap.
    m_spinner = new Spinner(m_signIn);
    m_spinner->setObjectName(QStringLiteral("busyRing"));
    m_spinner->setFixedSize(26, 26);
    ringRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    col->addWidget(m_signIn);

    m_bootstrap = new QWidget(card);
    m_bootstrap->setObjectName(QStringLiteral("bootstrap"));
    auto *boot = new QVBoxLayout(m_bootstrap);
    boot->setContentsMargins(0, 20, 0, 0);
    boot->setSpacing(12);
    boot->addWidget(divider(m_bootstrap));
    auto *fresh = centred(u"النظام جديد ولا يوجد فيه حساب أدمن بعد."_s, m_bootstrap);
    fresh->setFont(sized(14));
    tone(fresh, "muted");
    boot->addWidget(fresh);
    m_makeAdmin = new QPushButton(u"تهيئة النظام — إنشاء حساب الأدمن"_s, m_bootstrap);
    m_makeAdmin->setObjectName(QStringLiteral("makeAdmin"));
    m_makeAdmin->setMinimumHeight(46);
    m_makeAdmin->setCursor(Qt::PointingHandCursor);
    m_makeAdmin->setFont(sized(14.5, QFont::Bold));
    m_makeAdmin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_makeAdmin, &QPushButton::clicked, this, [this] { makeAdmin(); });
    boot->addWidget(m_makeAdmin);
    col->addWidget(m_bootstrap);

    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &LoginPage::restyle);
    restyle();
    // The field starts with Qt's normal echo, so this call is what first masks the code, and it
    // brings the tooltip and the eye icon into line.
    setCodeHidden(true);
    // A device the backend stopped was signed out by its account refresh: say why.
    m_error = Cloud::instance().signedOutWhy();
    // Copies the error to its label, so m_error has to be set before it. The administrator answer
    // is still unknown here, which keeps the bootstrap hidden at first.
    refresh();
    // This lookup and the next are started and not awaited, so a slow backend or password store
    // does not hold up the page.
    askAdmin();
    readSaved();
}

// The 32 is the page layout's left and right margins of 16 each. A page 300 wide gives a card of
// 268; one 200 wide would leave 168, so the lower limit of 240 applies and the card is wider than
// the page. On a wide page the card stops at cardWidth.
void LoginPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The card's own width, or the window's less its margins when narrower.
    m_card->setFixedWidth(qMin(cardWidth, qMax(240, width() - 32)));
}

void LoginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show sets the focus; when the page is hidden and shown again, the field the
    // user was in is not taken from them.
    if (m_focused)
        return;
    m_focused = true;
    // After the window has taken its own first focus.
    QPointer<LoginPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_user->isVisible())
            self->m_user->setFocus(Qt::OtherFocusReason);
    });
    // Runs before the queued request above, so the field already has the focus asked for while the
    // event loop has yet to reach the timer.
    m_user->setFocus(Qt::OtherFocusReason);
}

void LoginPage::restyle()
{
    const Palette &p = PaletteOf::pal();
    // The shared styling comes first, then the parts it does not know: icons are made in a fixed
    // colour and have to be made again when the palette changes.
    ui::restyle(this);
    m_userIcon->setIcon(icons::icon(QStringLiteral("badge_outlined"), p.muted, 20));
    m_codeIcon->setIcon(icons::icon(QStringLiteral("lock_outlined"), p.muted, 20));
    m_eye->setIcon(icons::icon(m_codeHidden ? QStringLiteral("visibility_outlined") : QStringLiteral("visibility_off_outlined"),
                               p.muted, 20));
    // The outlined bootstrap button: accent text and icon on a line border.
    m_makeAdmin->setIcon(icons::icon(QStringLiteral("admin_panel_settings_outlined"), p.accent, 20));
    m_makeAdmin->setIconSize(QSize(20, 20));
    // Each arg call fills the lowest numbers still open, so the calls must follow the numbering:
    // accent and line go to %1 and %2, the radius to %3, the hover and disabled colours to %4 and
    // %5.
    m_makeAdmin->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: %3px;"
                       " padding: 10px 16px; }"
                       "QPushButton:hover { background: %4; }"
                       "QPushButton:focus { border: 2px solid %1; }"
                       "QPushButton:disabled { color: %5; border-color: %2; }")
            .arg(p.accent.name(QColor::HexArgb), p.line.name(QColor::HexArgb))
            .arg(qRound(theme::rr(22)))
            .arg(theme::alpha(p.soft, 0.6).name(QColor::HexArgb), theme::alpha(p.ink, 0.38).name(QColor::HexArgb)));
    // A password field of Qt draws its own dots; ask for the round one.
    m_code->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
}

// Asks for the label's own hidden flag, not its visibility on screen, so the note can be read
// while the page is not shown.
QString LoginPage::storeNote() const { return m_storeNote->isHidden() ? QString() : m_storeNote->text(); }

// The flag is stored because restyle() needs it to redraw the eye. The icon shows what a click
// will do: the open eye appears while the code is masked.
void LoginPage::setCodeHidden(bool hidden)
{
    m_codeHidden = hidden;
    m_code->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    m_eye->setToolTip(hidden ? u"إظهار الرمز"_s : u"إخفاء الرمز"_s);
    m_eye->setIcon(icons::icon(hidden ? QStringLiteral("visibility_outlined") : QStringLiteral("visibility_off_outlined"),
                               PaletteOf::pal().muted, 20));
}

// Derives everything from m_error, m_busy and m_adminExists, so code that changes one of them has
// to call this, directly or through setBusy() or setError().
void LoginPage::refresh()
{
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_signIn->setEnabled(!m_busy);
    m_signIn->setText(m_busy ? QString() : u"دخول"_s);
    m_spinner->setVisible(m_busy);
    m_makeAdmin->setEnabled(!m_busy);
    // Unknown is not enough: only a clear "no" offers the bootstrap.
    m_bootstrap->setVisible(m_adminExists.has_value() && !*m_adminExists);
}

void LoginPage::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void LoginPage::setError(const QString &error)
{
    m_error = error;
    refresh();
}

// An empty answer means it could not be learned and leaves the bootstrap hidden. The signal is
// sent after refresh(), so listeners find the page already up to date.
QCoro::Task<> LoginPage::askAdmin()
{
    QPointer<LoginPage> self(this);
    const std::optional<bool> answer = co_await Cloud::instance().hasAdmin();
    if (!self)
        co_return;
    m_adminExists = answer;
    refresh();
    Q_EMIT adminAnswered();
}

QCoro::Task<> LoginPage::readSaved()
{
    QPointer<LoginPage> self(this);
    const SavedLogin::Found found = co_await SavedLogin::look();
    if (!self)
        co_return;
    // The read may end after the user has begun typing; a name already in the field is kept and
    // the saved login is then not filled in.
    if (found.login && m_user->text().isEmpty()) {
        m_user->setText(found.login->first);
        m_code->setText(found.login->second);
    }
    m_storeNote->setVisible(found.storeMissing);
    // Nothing can be kept: the box says so too, rather than stand ticked
    // beside the note.
    if (found.storeMissing)
        m_remember->setChecked(false);
    m_remember->setEnabled(!found.storeMissing);
    Q_EMIT savedLoginRead();
}

QCoro::Task<> LoginPage::signIn()
{
    // Disabling the button is not enough: Enter in the code field also leads here and would start
    // a second sign-in.
    if (m_busy)
        co_return;
    QPointer<LoginPage> self(this);
    // Copied before the first wait, because the fields can be edited meanwhile or vanish with the
    // page. What is saved later is thus the same pair that was sent.
    const QString user = m_user->text();
    const QString code = m_code->text();
    const bool remember = m_remember->isChecked();
    setBusy(true);
    setError({});
    // Kept in locals instead of members, since the page may be gone by the time the attempt fails.
    QString failure;
    bool ok = false;
    // A RepoError brings a message that is shown as it stands. Other exceptions get a prefix
    // before their text, and something that is not a std::exception leaves the prefix alone.
    try {
        co_await Cloud::instance().signIn(user, code);
        ok = true;
    } catch (const RepoError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QStringLiteral("تعذّر الدخول: ") + QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("تعذّر الدخول: ");
    }
    if (ok) {
        // The account is in; remembering does not depend on the screen.
        if (remember)
            co_await SavedLogin::save(user, code);
        else
            co_await SavedLogin::forget();
    }
    if (!self)
        co_return;
    if (!ok)
        m_error = failure;
    // Redraws through refresh(), which puts the error set just above on its label; the error
    // therefore has to be assigned first.
    setBusy(false);
}

// Creates the first administrator account, shows its name and code in a dialog and then fills both
// into the form. It does not sign in: that is left to the user.
QCoro::Task<> LoginPage::makeAdmin()
{
    if (m_busy)
        co_return;
    QPointer<LoginPage> self(this);
    setBusy(true);
    setError({});
    try {
        const Credentials c = co_await Cloud::instance().management().makeAdmin();
        if (!self)
            co_return;
        co_await admin_page::showCredentials(
            this, c, u"حساب الأدمن"_s,
            u"احفظ اسم المستخدم والرمز في مكان آمن — الرمز لا يظهر مرة ثانية. بهذا الحساب تُنشأ حسابات الأفرع."_s);
        Q_EMIT credentialsClosed();
        if (!self)
            co_return;
        // The name and code are put in the fields so that the next press of the sign-in button
        // uses them. m_adminExists is set by hand, without asking the backend again, and the
        // closing setBusy() hides the bootstrap from it.
        m_user->setText(c.username);
        m_code->setText(c.code);
        m_adminExists = true;
    } catch (const RepoError &e) {
        // A failure can arrive after the page is gone too, so the handlers test the pointer before
        // they write the error.
        if (!self)
            co_return;
        m_error = e.message();
    } catch (...) {
        if (!self)
            co_return;
        m_error = QStringLiteral("تعذّر الاتصال بالخادم");
    }
    // Reached after success and after failure alike, with the page still alive; it enables the
    // buttons and shows whatever the branches above left in m_error.
    setBusy(false);
}

namespace login_page {

namespace {

// Takes its arguments by value because the caller does not wait for it, and a coroutine keeps its
// own copies of such parameters. The code is filled in only if the saved login is for this user,
// the field exists and nothing has been typed in it.
QCoro::Task<> fillRemembered(QString user, std::shared_ptr<QPointer<QLineEdit>> code)
{
    const auto saved = co_await SavedLogin::read();
    if (saved && saved->first == user && *code && (*code)->text().isEmpty())
        (*code)->setText(saved->second);
}

} // namespace

// Asks for the code of the account already on this device and gives back the dialog's result. The
// form, the save action and the filling of the saved code are separate pieces that meet in one
// shared holder for the code field.
QCoro::Task<bool> signInAgain(QWidget *context)
{
    const QString user = Cloud::username();
    // The field does not exist until the form is built, so the pieces share a holder that the
    // builder fills. Its guarded pointer turns null when the field is destroyed, and the others
    // test for that.
    auto code = std::make_shared<QPointer<QLineEdit>>();
    FormBuilder build = [user, code](QWidget *form, std::function<void()>) -> QWidget * {
        auto *box = new QWidget(form);
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        auto *lead = new QLabel(u"انتهت جلسة الدخول على هذا الجهاز. ادخل من جديد بالحساب نفسه لتكمل ببياناتك كما "
                                 "هي: لا يُمسح شيء، وتُرسل البيانات المنتظرة بعد الدخول."_s,
                                box);
        lead->setObjectName(QStringLiteral("lead"));
        lead->setWordWrap(true);
        lead->setFont(sized(14));
        col->addWidget(lead);
        col->addWidget(fieldLabel(u"اسم المستخدم"_s, box));
        auto *name = new QLineEdit(user, box);
        name->setObjectName(QStringLiteral("user"));
        name->setAccessibleName(u"اسم المستخدم"_s);
        name->setLayoutDirection(Qt::LeftToRight);
        // The name is for reading only; just the code is handed to the backend client, so the
        // renewal stays with the account whose data is on the device.
        name->setReadOnly(true);
        col->addWidget(name);
        col->addWidget(fieldLabel(u"الرمز"_s, box));
        auto *field = new QLineEdit(box);
        field->setObjectName(QStringLiteral("code"));
        field->setAccessibleName(u"الرمز"_s);
        field->setLayoutDirection(Qt::LeftToRight);
        field->setEchoMode(QLineEdit::Password);
        field->setMaxLength(8);
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), field));
        field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
        col->addWidget(field);
        // Waits one turn of the event loop so that the form can be put on screen first. With the
        // field as context, the call is dropped if the field is destroyed before then.
        QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
        *code = field;
        restyle(box);
        return box;
    };
    Action save = [code]() -> QCoro::Task<> {
        // Read before the first wait: the captured holder belongs to the lambda object, whereas
        // typed lives in the coroutine's own frame and outlasts the wait. If the field is gone,
        // the code is empty.
        const QString typed = *code ? (*code)->text() : QString();
        auto task = Cloud::instance().signInAgain(typed);
        co_await std::move(task);
    };
    auto dialog = formDialog(context, build, save, u"تسجيل الدخول من جديد"_s, u"دخول"_s);
    // The form opens at once; the remembered code, when it is this
    // account's, fills the field once the store answers (a store that never
    // answers must not keep the way back in shut).
    fillRemembered(user, code);
    co_return co_await std::move(dialog);
}

} // namespace login_page

} // namespace ui
