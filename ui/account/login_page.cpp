#include "ui/account/login_page.h"

#include "data/cloud/saved_login.h"

#include <QAction>
#include <QCheckBox>
#include <QCoroSignal>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {
namespace {

QLabel *centred(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

} // namespace

LoginPage::LoginPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginPage"));
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    auto *card = new QFrame(page);
    card->setObjectName(QStringLiteral("card"));
    card->setMaximumWidth(420);
    pageLayout->addStretch();
    pageLayout->addWidget(card, 0, Qt::AlignHCenter);
    pageLayout->addStretch();
    scroll->setWidget(page);

    auto *col = new QVBoxLayout(card);
    col->setSpacing(10);

    auto *logo = new QLabel(QStringLiteral("V"), card);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(72, 72);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("background:#1c2430;color:white;border-radius:18px;font-size:32px;font-weight:bold;"));
    col->addWidget(logo, 0, Qt::AlignHCenter);

    auto *title = centred(QStringLiteral("تسجيل الدخول"), card);
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 8);
    tf.setBold(true);
    title->setFont(tf);
    col->addWidget(title);
    auto *lead = centred(QStringLiteral("ادخل باسم المستخدم والرمز المستلمَين من الدائرة"), card);
    lead->setEnabled(false); // the muted colour
    col->addWidget(lead);

    col->addWidget(new QLabel(QStringLiteral("اسم المستخدم"), card));
    m_user = new QLineEdit(card);
    m_user->setObjectName(QStringLiteral("user"));
    m_user->setPlaceholderText(QStringLiteral("QX000000"));
    m_user->setLayoutDirection(Qt::LeftToRight);
    m_user->setMaxLength(8);
    m_user->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,8}")), m_user));
    m_user->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText | Qt::ImhLatinOnly);
    col->addWidget(m_user);

    col->addWidget(new QLabel(QStringLiteral("الرمز"), card));
    m_code = new QLineEdit(card);
    m_code->setObjectName(QStringLiteral("code"));
    m_code->setLayoutDirection(Qt::LeftToRight);
    m_code->setMaxLength(8);
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), m_code));
    m_code->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_code->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    m_eye = m_code->addAction(style()->standardIcon(QStyle::SP_DialogYesButton), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("eye"));
    connect(m_eye, &QAction::triggered, this, [this] { setCodeHidden(!m_codeHidden); });
    col->addWidget(m_code);
    connect(m_code, &QLineEdit::returnPressed, this, [this] { signIn(); });
    connect(m_user, &QLineEdit::returnPressed, this, [this] { m_code->setFocus(); });

    m_remember = new QCheckBox(QStringLiteral("حفظ بيانات الدخول"), card);
    m_remember->setObjectName(QStringLiteral("remember"));
    m_remember->setChecked(true);
    col->addWidget(m_remember);
    auto *stays = new QLabel(QStringLiteral("تبقى على هذا الجهاز حتى بعد تسجيل الخروج"), card);
    QFont sf = stays->font();
    sf.setPointSize(qMax(7, sf.pointSize() - 2));
    stays->setFont(sf);
    stays->setEnabled(false);
    col->addWidget(stays);

    m_errorLabel = new QLabel(card);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color:#c62828;font-weight:600;"));
    col->addWidget(m_errorLabel);

    m_signIn = new QPushButton(QStringLiteral("دخول"), card);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    connect(m_signIn, &QPushButton::clicked, this, [this] { signIn(); });
    col->addWidget(m_signIn);

    m_bootstrap = new QWidget(card);
    m_bootstrap->setObjectName(QStringLiteral("bootstrap"));
    auto *boot = new QVBoxLayout(m_bootstrap);
    boot->setContentsMargins(0, 8, 0, 0);
    auto *line = new QFrame(m_bootstrap);
    line->setFrameShape(QFrame::HLine);
    boot->addWidget(line);
    boot->addWidget(centred(QStringLiteral("النظام جديد ولا يوجد فيه حساب أدمن بعد."), m_bootstrap));
    m_makeAdmin = new QPushButton(QStringLiteral("تهيئة النظام — إنشاء حساب الأدمن"), m_bootstrap);
    m_makeAdmin->setObjectName(QStringLiteral("makeAdmin"));
    m_makeAdmin->setFlat(true);
    connect(m_makeAdmin, &QPushButton::clicked, this, [this] { makeAdmin(); });
    boot->addWidget(m_makeAdmin);
    col->addWidget(m_bootstrap);

    setCodeHidden(true);
    refresh();
    m_user->setFocus();
    askAdmin();
    readSaved();
}

void LoginPage::setCodeHidden(bool hidden)
{
    m_codeHidden = hidden;
    m_code->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    m_eye->setToolTip(hidden ? QStringLiteral("إظهار الرمز") : QStringLiteral("إخفاء الرمز"));
    m_eye->setIcon(style()->standardIcon(hidden ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton));
}

void LoginPage::refresh()
{
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_signIn->setEnabled(!m_busy);
    m_signIn->setText(m_busy ? QStringLiteral("…") : QStringLiteral("دخول"));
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
    const auto saved = co_await SavedLogin::read();
    if (!self)
        co_return;
    if (saved && m_user->text().isEmpty()) {
        m_user->setText(saved->first);
        m_code->setText(saved->second);
    }
    Q_EMIT savedLoginRead();
}

QCoro::Task<> LoginPage::signIn()
{
    if (m_busy)
        co_return;
    QPointer<LoginPage> self(this);
    const QString user = m_user->text();
    const QString code = m_code->text();
    const bool remember = m_remember->isChecked();
    setBusy(true);
    setError({});
    QString failure;
    bool ok = false;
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
    setBusy(false);
}

QCoro::Task<> LoginPage::makeAdmin()
{
    if (m_busy)
        co_return;
    QPointer<LoginPage> self(this);
    setBusy(true);
    setError({});
    try {
        const Credentials c = co_await Cloud::instance().makeAdmin();
        if (!self)
            co_return;
        co_await showCredentials(c);
        if (!self)
            co_return;
        m_user->setText(c.username);
        m_code->setText(c.code);
        m_adminExists = true;
    } catch (const RepoError &e) {
        if (!self)
            co_return;
        m_error = e.message();
    } catch (...) {
        if (!self)
            co_return;
        m_error = QStringLiteral("تعذّر الاتصال بالخادم");
    }
    setBusy(false);
}

// A plain in-window sheet with the new credentials; the shared dialogs
// restyle it once they exist.
QCoro::Task<> LoginPage::showCredentials(Credentials c)
{
    auto *sheet = new QFrame(this);
    sheet->setObjectName(QStringLiteral("credentials"));
    sheet->setAutoFillBackground(true);
    sheet->setGeometry(rect());
    auto *lay = new QVBoxLayout(sheet);
    lay->addStretch();
    auto *title = centred(QStringLiteral("حساب الأدمن"), sheet);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    title->setFont(f);
    lay->addWidget(title);
    auto *names = centred(c.username + QLatin1Char('\n') + c.code, sheet);
    names->setObjectName(QStringLiteral("shown"));
    names->setLayoutDirection(Qt::LeftToRight);
    names->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(names);
    lay->addWidget(centred(QStringLiteral("احفظ اسم المستخدم والرمز في مكان آمن — الرمز لا يظهر مرة ثانية. "
                                          "بهذا الحساب تُنشأ حسابات الأفرع."),
                           sheet));
    auto *close = new QPushButton(QStringLiteral("تم"), sheet);
    close->setObjectName(QStringLiteral("close"));
    lay->addWidget(close, 0, Qt::AlignHCenter);
    lay->addStretch();
    m_credentials = sheet;
    sheet->show();
    sheet->raise();
    QPointer<LoginPage> self(this);
    co_await qCoro(close, &QPushButton::clicked);
    if (!self)
        co_return;
    sheet->deleteLater();
    Q_EMIT credentialsClosed();
}

} // namespace ui
