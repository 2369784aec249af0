#include "ui/admin/admin_settings.h"
#include "core/names.h"

#include "build_config.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/cloud/updates.h"
#include "data/store/repo.h"
#include "printing/archive.h"
#include "ui/account/about_page.h"
#include "ui/account/settings_page.h"
#include "ui/account/sign_ins_page.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/widgets.h"
#include "ui/frame/credentials.h"
#include "ui/frame/components.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/figures.h"
#include "ui/frame/placeholders.h"
#include "ui/frame/shell.h"
#include "ui/management/admin_home.h"
#include "ui/management/admin_overview.h"
#include "ui/management/holidays.h"
#include "ui/reports/archive_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

QString region() { return QString::fromUtf8(build_config::orgRegion).trimmed(); }

// A name after a fixed head; without the name the head drops its trailing
// space and dash, so nothing dangles.
QString joined(const QString &head, const QString &name)
{
    if (!name.isEmpty())
        return head + name;
    QString h = head.trimmed();
    if (h.endsWith(QChar(0x2014)))
        h.chop(1);
    return h.trimmed();
}

// A card titled in 16 px bold over its children.
Card *section(const QString &title, QWidget *parent)
{
    auto *card = new Card(20, parent);
    auto *t = new QLabel(title, card);
    t->setObjectName(QStringLiteral("sectionTitle"));
    t->setFont(sized(16, QFont::Bold));
    tone(t, "ink");
    card->column()->addWidget(t);
    card->column()->addSpacing(8);
    return card;
}

TileRow *link(Card *card, const QString &name, const QString &icon, const QString &title, const QString &subtitle,
              std::function<void()> action)
{
    auto *row = new TileRow(icon, title, subtitle, card);
    row->setObjectName(name);
    row->setOnTap(std::move(action));
    card->column()->addWidget(row);
    return row;
}

} // namespace

// ---- AdminSettingsPage --------------------------------------------------------------------

AdminSettingsPage::AdminSettingsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AdminSettingsPage"));
    setWindowTitle(S("الإعدادات"));
    setProperty("ownAppBar", true);
    const bool sysadmin = Cloud::isSysadmin();
    const bool director = Cloud::isDirector();
    const bool above = sysadmin || director; // sees every governorate
    const bool admin = !above;
    const QString governorate = Repo::instance().setting(QStringLiteral("governorate"));

    QVBoxLayout *col = settings_page::settingsColumn(this, 680, &m_bottom);
    QWidget *body = col->parentWidget();

    // 1. The account.
    auto *account = section(sysadmin   ? S("حساب مسؤول البرنامج")
                            : director ? S("حساب مدير مبيعات الطاقة")
                                       : S("حساب قسم المبيعات"),
                            body);
    account->setObjectName(QStringLiteral("accountCard"));
    auto *figures = new QWidget(account);
    new FlowLayout(figures, 28, 10);
    const QString right = sysadmin   ? S("كل المحافظات — مشاهدة، ورفع بيانات ح.ط و 01")
                          : director ? S("كل المحافظات — مشاهدة وإدارة حسابات الأقسام")
                                     : (governorate.trimmed().isEmpty() ? S("قسم المبيعات") : S("قسم مبيعات ") + names::governorate(governorate));
    // Figures take their colours when made: made anew with every look.
    auto fill = [figures, right] {
        QLayout *line = figures->layout();
        while (QLayoutItem *item = line->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        line->addWidget(new Figure(S("اسم المستخدم"), Cloud::username(), false, figures));
        line->addWidget(new Figure(S("الصلاحية"), right, false, figures));
    };
    fill();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, figures, fill);
    account->column()->addWidget(figures);
    account->column()->addSpacing(12);
    // The two buttons wrap onto two lines on a narrow window.
    auto *buttonRow = new QWidget(account);
    auto *buttons = new FlowLayout(buttonRow, 10, 10);
    auto *log = settings_page::outlinedButton(QStringLiteral("history"),
                                              above ? S("سجل الدخول لكل الحسابات") : S("سجل الدخول لحسابات المحافظة"),
                                              buttonRow);
    log->setObjectName(QStringLiteral("signIns"));
    connect(log, &QPushButton::clicked, this,
            [this] { ShellScope::push(this, new SignInsPage(std::nullopt, S("كل الحسابات"))); });
    auto *out = new QPushButton(S("تسجيل الخروج"), buttonRow);
    out->setObjectName(QStringLiteral("signOut"));
    out->setProperty("kind", QStringLiteral("tonal"));
    out->setCursor(Qt::PointingHandCursor);
    out->setMinimumHeight(40);
    auto paintOut = [out] {
        const Palette &p = PaletteOf::pal();
        out->setIcon(icons::icon(QStringLiteral("logout"), p.danger, 18));
        out->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: %3px; padding: 8px 18px; }"
                                          "QPushButton:hover { background: %4; }")
                               .arg(theme::alpha(p.danger, 0.12).name(QColor::HexArgb), p.danger.name(QColor::HexArgb))
                               .arg(qRound(theme::rr(20)))
                               .arg(theme::alpha(p.danger, 0.2).name(QColor::HexArgb)));
    };
    paintOut();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, out, paintOut);
    connect(out, &QPushButton::clicked, this, [this] { admin_home::adminSignOut(this); });
    buttons->addWidget(log);
    buttons->addWidget(out);
    account->column()->addWidget(buttonRow);
    col->addWidget(account);

    // 2. The looks.
    auto *looks = section(S("المظهر"), body);
    looks->setObjectName(QStringLiteral("appearanceCard"));
    m_theme = new Segments({{QStringLiteral("system"), S("حسب الجهاز"), QStringLiteral("brightness_auto"), {}},
                            {QStringLiteral("light"), S("نهاري"), QStringLiteral("light_mode"), {}},
                            {QStringLiteral("dark"), S("ليلي"), QStringLiteral("dark_mode"), {}}},
                           looks);
    m_theme->setObjectName(QStringLiteral("theme"));
    connect(m_theme, &Segments::chosen, this,
            [](const QString &v) { settings_page::saveSetting(QStringLiteral("theme"), v); });
    looks->column()->addWidget(m_theme);
    looks->column()->addSpacing(16);
    looks->column()->addWidget(new LookChoice(looks));
    looks->column()->addSpacing(12);
    auto *keep = new TileRow(QStringLiteral("bookmark_outlined"), S("تذكّر مكان العمل داخل الأقسام"),
                             S("عند العودة إلى قسم يفتح على آخر صفحة كنت فيها"), looks);
    keep->setObjectName(QStringLiteral("keepPlace"));
    m_keepPlace = new Toggle(keep);
    m_keepPlace->setObjectName(QStringLiteral("keepPlaceSwitch"));
    m_keepPlace->setAccessibleName(keep->title());
    keep->setTrailing(m_keepPlace);
    connect(m_keepPlace, &Toggle::clicked, this, [](bool on) {
        settings_page::saveSetting(QStringLiteral("keep_place"), on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    keep->setOnTap([this] { m_keepPlace->click(); });
    looks->column()->addWidget(keep);
    col->addWidget(looks);

    // 3. Archiving the branches' server data.
    auto *archive = section(S("أرشفة البيانات"), body);
    const QString archiveTitle = above ? joined(S("أرشيف "), region()) : joined(S("أرشيف أفرع "), governorate);
    link(archive, QStringLiteral("archive"), QStringLiteral("archive"), archiveTitle,
         S("كل بيانات الأفرع لسنة أو كاملة في ملف على الحاسبة أو الفلاش، يُفتح ببرنامج Excel"), [this, above, governorate] {
             // The server's rows of every branch this account oversees; the
             // backend's policies decide which those are. The owner names
             // the level that made the file, not the link's title.
             const QString owner =
                 above ? joined(S("مدير مبيعات الطاقة — "), region())
                       : (governorate.trimmed().isEmpty() ? S("قسم المبيعات") : S("قسم مبيعات ") + governorate);
             auto source = std::make_shared<ServerArchive>(
                 owner,
                 [](QString table, std::optional<QString> column, std::optional<QString> pattern) {
                     return Cloud::instance().archiveRows(table, column, pattern);
                 },
                 [] { return Cloud::instance().archiveBranches(); });
             archive_dialog::showArchiveDialog(
                 this, source,
                 S("ملف واحد فيه بيانات كل الأفرع: الكشوفات اليومية، مبالغ قارئي المقياس، القوائم، الكلف، الترحيلات "
                   "والغلق، كشوفات الحاسبة وسجل التعديلات — كل سطر باسم فرعه ومحافظته"));
         });
    col->addWidget(archive);

    // 4. The department's alerts and limits.
    if (admin) {
        auto *limits = section(joined(S("التنبيهات والحدود — "), governorate), body);
        link(limits, QStringLiteral("lateDays"), QStringLiteral("notification_important_outlined"), S("مدة تنبيه التأخير"),
             S("بعد كم يوم دوام تصبح المبالغ غير المرحّلة برتقالية ثم حمراء"),
             [this] { admin_home::editLateDays(this); });
        link(limits, QStringLiteral("limits"), QStringLiteral("donut_large_outlined"), S("حدود النسبة الشهرية"),
             S("من أي نسبة يكون الفرع جيداً (أخضر) أو في الحد الأدنى (برتقالي)"),
             [this] { admin_home::editPercentLimits(this); });
        link(limits, QStringLiteral("cycle"), QStringLiteral("edit_note"), S("الدورة الشهرية للأفرع"),
             S("مبلغ الدورة الذي تُقاس عليه نسبة كل فرع"), [this] { ShellScope::openAt(this, AdminAt::cycle()); });
        link(limits, QStringLiteral("holidays"), QStringLiteral("beach_access_outlined"), S("وضع العطلة"),
             S("العطل الرسمية والأعياد، لا تُحسب أيامها تأخيراً"),
             [this] { admin_home::open(this, new HolidaysPage); });
        col->addWidget(limits);
    }

    // 5. The program administrator's account cards; 6. the accounts of the
    // level below.
    if (sysadmin) {
        auto *cards = section(S("الحسابات"), body);
        link(cards, QStringLiteral("cards"), QStringLiteral("badge_outlined"), S("البطاقات"),
             S("حسابات كل الأفرع والقرّاء والإدارة، رمز جديد، إيقاف، وطباعة البطاقات"),
             [this] { ShellScope::openAt(this, 10); });
        col->addWidget(cards);
    } else {
        auto *accounts = section(director ? S("المحافظات والحسابات") : S("الأفرع والحسابات"), body);
        link(accounts, QStringLiteral("accounts"), QStringLiteral("manage_accounts_outlined"),
             director ? S("حسابات أقسام المحافظات") : S("حسابات الأفرع"),
             director ? S("إنشاء حساب قسم مبيعات لكل محافظة، رمز جديد، إيقاف")
                      : S("إنشاء حساب فرع، تعديل الاسم، رمز جديد، إيقاف"),
             [this] { ShellScope::openAt(this, AdminAt::accounts()); });
        if (admin)
            accounts->column()->addWidget(new DirectorAccountTile(accounts));
        col->addWidget(accounts);
    }

    // 7. Privacy and About.
    auto *info = new Card(4, body);
    auto *privacy = new TileRow(QStringLiteral("privacy_tip_outlined"), S("سياسة الخصوصية"),
                                S("ما يحفظه البرنامج ومن يطّلع عليه"), info);
    privacy->setObjectName(QStringLiteral("privacy"));
    privacy->setOnTap([this] { ShellScope::push(this, new PrivacyPage); });
    auto *about = new TileRow(QStringLiteral("info_outlined"), S("حول البرنامج"), S("الإصدار ومن برمجه"), info);
    about->setObjectName(QStringLiteral("about"));
    about->setOnTap([this] { ShellScope::push(this, new AboutPage); });
    info->column()->addWidget(privacy);
    info->column()->addWidget(divider(info));
    info->column()->addWidget(about);
    col->addWidget(info);

    // 8. The footer.
    auto *foot = new QLabel((above ? S("لوحة مدير مبيعات الطاقة") : S("لوحة قسم المبيعات")) + S(" — Varnod — الإصدار ")
                                + QString::fromLatin1(updates::versionText),
                            body);
    foot->setObjectName(QStringLiteral("footer"));
    foot->setAlignment(Qt::AlignCenter);
    foot->setWordWrap(true);
    foot->setFont(sized(13));
    tone(foot, "muted");
    col->addWidget(foot);


    connect(&Repo::instance(), &Repo::changed, this, &AdminSettingsPage::follow);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { restyle(this); });
    follow();
}

void AdminSettingsPage::follow()
{
    const Repo &r = Repo::instance();
    m_theme->setSelected(settings_page::themeName(int(r.themeMode())));
    m_keepPlace->setChecked(r.setting(QStringLiteral("keep_place")) == QLatin1String("1"));
}

TileRow *AdminSettingsPage::row(const QString &name) const { return findChild<TileRow *>(name); }

QString AdminSettingsPage::footer() const
{
    auto *l = findChild<QLabel *>(QStringLiteral("footer"));
    return l ? l->text() : QString();
}

void AdminSettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_bottom->setFixedHeight(barRoom(this) + 24);
}

// ---- DirectorAccountTile ------------------------------------------------------------------

DirectorAccountTile::DirectorAccountTile(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("directorTile"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_inner = new QWidget(this);
    auto *inner = new QVBoxLayout(m_inner);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(divider(m_inner));
    auto *row = new TileRow(QStringLiteral("admin_panel_settings_outlined"), S("إنشاء حساب مدير مبيعات الطاقة"),
                            S("الحساب الأعلى: يشاهد كل المحافظات وينشئ حسابات أقسامها. يُنشأ مرة واحدة."), m_inner);
    row->setObjectName(QStringLiteral("director"));
    row->setOnTap([this] { create(); });
    inner->addWidget(row);
    col->addWidget(m_inner);
    // No room until the backend says clearly that there is no director.
    m_inner->setVisible(false);
}

void DirectorAccountTile::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_asked) {
        m_asked = true;
        ask();
    }
}

QCoro::Task<> DirectorAccountTile::ask()
{
    QPointer<DirectorAccountTile> self(this);
    const bool has = co_await Cloud::instance().hasDirector();
    if (!self)
        co_return;
    m_has = has;
    m_inner->setVisible(!has);
    Q_EMIT answered();
}

QCoro::Task<> DirectorAccountTile::create()
{
    QPointer<DirectorAccountTile> self(this);
    const bool yes = co_await confirmDialog(this, S("إنشاء"), S("يُنشأ حساب واحد فقط، ويظهر اسم المستخدم والرمز مرة واحدة."),
                                            S("حساب مدير مبيعات الطاقة"));
    if (!yes || !self)
        co_return;
    try {
        const Credentials c = co_await Cloud::instance().makeDirector();
        if (!self)
            co_return;
        m_has = true;
        co_await showCredentials(this, c, S("حساب مدير مبيعات الطاقة"),
                                             S("احفظ اسم المستخدم والرمز في مكان آمن — الرمز لا يظهر مرة ثانية."));
        if (self)
            m_inner->setVisible(false);
    } catch (...) {
        // A refusal shows its own text; anything else the fixed failure text.
        if (self)
            showSnack(this, failureText(std::current_exception()), true);
    }
}

// ---- sign-out -----------------------------------------------------------------------------

namespace admin_home {
QCoro::Task<> adminSignOut(QWidget *context)
{
    return settings_page::confirmSignOut(context, S("تخرج من حساب الأدمن على هذا الجهاز."), false);
}
} // namespace admin_home

} // namespace ui
