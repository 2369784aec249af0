/*
 * Builds the settings page of the management accounts in a single pass of the constructor, as
 * cards stacked in one column. The role flags from Cloud are read once there and decide the
 * titles, which cards exist and where their rows lead. The theme and keep-place controls write
 * through settings_page::saveSetting, while follow() sets what they show from Repo, at the end of
 * construction and again on Repo::changed. Look changes arrive through theme::Notifier, where the
 * parts holding fixed colours are made or painted again. The object names given to rows and the
 * footer are the keys by which row() and footer() find them.
 */
#include "ui/account/look_choice.h"
#include "ui/account/privacy_page.h"
#include "ui/admin/admin_settings.h"

#include "ui/account/session_notes.h"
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
#include "ui/admin/director_account_tile.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/figure.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/segments.h"
#include "ui/frame/tile_row.h"
#include "ui/frame/toggle.h"
#include "ui/frame/widgets.h"
#include "ui/frame/credentials.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/shell.h"
#include "ui/management/shared.h"
#include "ui/management/admin_overview.h"
#include "ui/management/holidays.h"
#include "ui/reports/archive_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// May be empty when the build sets no region or only blanks; the callers pass it through joined(),
// which copes with that.
QString region() { return QString::fromUtf8(build_config::orgRegion).trimmed(); }

// A name after a fixed head; without the name the head drops its trailing
// space and dash, so nothing dangles.
QString joined(const QString &head, const QString &name)
{
    // With a name the head is used untouched, so it must bring its own trailing space or dash.
    if (!name.isEmpty())
        return head + name;
    // The order matters: the outer space has to go first for the dash to be the last character,
    // and cutting the dash uncovers the space before it, which the final trim removes. A head "A —
    // " becomes "A —", then "A ", then "A"; a head "A " without a dash is finished after the first
    // trim.
    QString h = head.trimmed();
    if (h.endsWith(QChar(0x2014)))
        h.chop(1);
    return h.trimmed();
}

// A card titled in 16 px bold over its children.
Card *section(const QString &title, QWidget *parent)
{
    // The card is not placed in any layout here; the caller adds its rows to column() and then
    // puts the card into the page's column.
    auto *card = new Card(20, parent);
    auto *t = new QLabel(title, card);
    t->setObjectName(QStringLiteral("sectionTitle"));
    t->setFont(sized(16, QFont::Bold));
    tone(t, "ink");
    card->column()->addWidget(t);
    card->column()->addSpacing(8);
    return card;
}

// Appends a tappable row to the card's column. The name becomes the row's object name, which is
// what AdminSettingsPage::row() searches for, so it has to be unique within the page.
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
    // The constructor decides the content once for the role signed in at that moment. A later
    // change of role or governorate does not rebuild the cards, since follow() refreshes only the
    // two controls.
    setObjectName(QStringLiteral("AdminSettingsPage"));
    setWindowTitle(u"الإعدادات"_s);
    setProperty("ownAppBar", true);
    const bool sysadmin = Cloud::isSysadmin();
    const bool director = Cloud::isDirector();
    const bool above = sysadmin || director; // sees every governorate
    // The department account is defined as what remains: neither sysadmin nor director. Where both
    // flags could apply, the sysadmin wording wins because it is tested first.
    const bool admin = !above;
    // Copied into the titles and the archive action below, so these keep the value read here for
    // the life of the page.
    const QString governorate = Repo::instance().setting(QStringLiteral("governorate"));

    // Also hands back m_bottom through the pointer. showEvent() uses that widget without a null
    // test, so this call must come before the page is first shown.
    QVBoxLayout *col = settings_page::settingsColumn(this, 680, &m_bottom);
    // The cards are parented to the widget that carries the column, not to the page itself.
    QWidget *body = col->parentWidget();

    // 1. The account.
    auto *account = section(sysadmin   ? u"حساب مسؤول البرنامج"_s
                            : director ? u"حساب مدير مبيعات الطاقة"_s
                                       : u"حساب قسم المبيعات"_s,
                            body);
    account->setObjectName(QStringLiteral("accountCard"));
    auto *figures = new QWidget(account);
    // Not kept in a variable: it installs itself on the widget, and fill fetches it again through
    // figures->layout().
    new FlowLayout(figures, 28, 10);
    const QString right = sysadmin   ? u"كل المحافظات — مشاهدة، ورفع بيانات ح.ط و 01"_s
                          : director ? u"كل المحافظات — مشاهدة وإدارة حسابات الأقسام"_s
                                     : (governorate.trimmed().isEmpty() ? u"قسم المبيعات"_s : u"قسم مبيعات "_s + names::governorate(governorate));
    // Figures take their colours when made: made anew with every look.
    auto fill = [figures, right] {
        QLayout *line = figures->layout();
        // takeAt() only detaches an item. A layout item does not own its widget, so both are
        // deleted; otherwise the old figures would stay visible beneath the new ones. The loop
        // ends when takeAt() returns null on the emptied layout, which on the first run is at
        // once.
        while (QLayoutItem *item = line->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        line->addWidget(new Figure(u"اسم المستخدم"_s, Cloud::username(), false, figures));
        line->addWidget(new Figure(u"الصلاحية"_s, right, false, figures));
    };
    fill();
    // With figures as the context object the connection ends when that widget is destroyed, so
    // fill cannot run on a dead pointer.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, figures, fill);
    account->column()->addWidget(figures);
    account->column()->addSpacing(12);
    // The two buttons wrap onto two lines on a narrow window.
    auto *buttonRow = new QWidget(account);
    auto *buttons = new FlowLayout(buttonRow, 10, 10);
    // Only the caption depends on the role; the page opened by the click is created the same way
    // for the three accounts.
    auto *log = settings_page::outlinedButton(QStringLiteral("history"),
                                              above ? u"سجل الدخول لكل الحسابات"_s : u"سجل الدخول لحسابات المحافظة"_s,
                                              buttonRow);
    log->setObjectName(QStringLiteral("signIns"));
    connect(log, &QPushButton::clicked, this,
            [this] { ShellScope::push(this, new SignInsPage(std::nullopt, u"كل الحسابات"_s)); });
    auto *out = new QPushButton(u"تسجيل الخروج"_s, buttonRow);
    out->setObjectName(QStringLiteral("signOut"));
    out->setProperty("kind", QStringLiteral("tonal"));
    out->setCursor(Qt::PointingHandCursor);
    out->setMinimumHeight(40);
    // The icon and the style sheet hold literal colours and a literal radius, so they do not
    // follow a look change by themselves. The lambda runs once now and again on each Notifier
    // signal.
    auto paintOut = [out] {
        const Palette &p = PaletteOf::pal();
        out->setIcon(icons::icon(QStringLiteral("logout"), p.danger, 18));
        // %1 serves both background and border, which keeps the border the same tint as the fill.
        // HexArgb is needed because the default colour name leaves out the alpha, and the 12 % and
        // 20 % tints would come out as the solid colour.
        out->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: %3px; padding: 8px 18px; }"
                                          "QPushButton:hover { background: %4; }")
                               .arg(theme::alpha(p.danger, 0.12).name(QColor::HexArgb), p.danger.name(QColor::HexArgb))
                               .arg(qRound(theme::rr(20)))
                               .arg(theme::alpha(p.danger, 0.2).name(QColor::HexArgb)));
    };
    paintOut();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, out, paintOut);
    // The returned task is dropped on purpose of the slot: a QCoro task starts at once and runs on
    // without anyone awaiting it.
    connect(out, &QPushButton::clicked, this, [this] { admin_home::adminSignOut(this); });
    buttons->addWidget(log);
    buttons->addWidget(out);
    account->column()->addWidget(buttonRow);
    // A session gone or not kept: said under the account, with the way back in.
    account->column()->addWidget(new SessionNotes(account));
    col->addWidget(account);

    // 2. The looks.
    auto *looks = section(u"المظهر"_s, body);
    looks->setObjectName(QStringLiteral("appearanceCard"));
    // The values "system", "light" and "dark" are what gets saved under "theme", and follow()
    // selects by settings_page::themeName(), so the two sets of words have to agree.
    m_theme = new Segments({{QStringLiteral("system"), u"حسب الجهاز"_s, QStringLiteral("brightness_auto"), {}},
                            {QStringLiteral("light"), u"نهاري"_s, QStringLiteral("light_mode"), {}},
                            {QStringLiteral("dark"), u"ليلي"_s, QStringLiteral("dark_mode"), {}}},
                           looks);
    m_theme->setObjectName(QStringLiteral("theme"));
    connect(m_theme, &Segments::chosen, this,
            [](const QString &v) { settings_page::saveSetting(QStringLiteral("theme"), v); });
    looks->column()->addWidget(m_theme);
    looks->column()->addSpacing(16);
    looks->column()->addWidget(new LookChoice(looks));
    looks->column()->addSpacing(12);
    auto *keep = new TileRow(QStringLiteral("bookmark_outlined"), u"تذكّر مكان العمل داخل الأقسام"_s,
                             u"عند العودة إلى قسم يفتح على آخر صفحة كنت فيها"_s, looks);
    keep->setObjectName(QStringLiteral("keepPlace"));
    m_keepPlace = new Toggle(keep);
    m_keepPlace->setObjectName(QStringLiteral("keepPlaceSwitch"));
    m_keepPlace->setAccessibleName(keep->title());
    keep->setTrailing(m_keepPlace);
    // Saving hangs on clicked rather than on a change of state. Qt's buttons do not emit clicked
    // from setChecked(), so follow() can set the switch without writing the setting again. The
    // stored form is "1" or "0", and follow() compares with "1".
    connect(m_keepPlace, &Toggle::clicked, this, [](bool on) {
        settings_page::saveSetting(QStringLiteral("keep_place"), on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    // A tap on the row is turned into a click of the switch, so both ways run through the same
    // save above.
    keep->setOnTap([this] { m_keepPlace->click(); });
    looks->column()->addWidget(keep);
    col->addWidget(looks);

    // 3. Archiving the branches' server data.
    auto *archive = section(u"أرشفة البيانات"_s, body);
    // Both heads survive a missing name: with an empty region the title is just the word for
    // archive, without a trailing space.
    const QString archiveTitle = above ? joined(u"أرشيف "_s, region()) : joined(u"أرشيف أفرع "_s, governorate);
    link(archive, QStringLiteral("archive"), QStringLiteral("archive"), archiveTitle,
         u"كل بيانات الأفرع لسنة أو كاملة في ملف على الحاسبة أو الفلاش، يُفتح ببرنامج Excel"_s, [this, above, governorate] {
             // The server's rows of every branch this account oversees; the
             // backend's policies decide which those are. The owner names
             // the level that made the file, not the link's title.
             const QString owner =
                 above ? joined(u"مدير مبيعات الطاقة — "_s, region())
                       : (governorate.trimmed().isEmpty() ? u"قسم المبيعات"_s : u"قسم مبيعات "_s + governorate);
             // The source is shared with the dialog, so it can outlive this lambda. Its two
             // callables capture nothing and look up Cloud when called; the first takes its
             // arguments by value, so a pending request does not depend on the caller's strings.
             auto source = std::make_shared<ServerArchive>(
                 owner,
                 [](QString table, std::optional<QString> column, std::optional<QString> pattern) {
                     return Cloud::instance().management().archiveRows(table, column, pattern);
                 },
                 [] { return Cloud::instance().management().archiveBranches(); });
             archive_dialog::showArchiveDialog(
                 this, source,
                 u"ملف واحد فيه بيانات كل الأفرع: الكشوفات اليومية، مبالغ قارئي المقياس، القوائم، الكلف، الترحيلات "
                  "والغلق، كشوفات الحاسبة وسجل التعديلات — كل سطر باسم فرعه ومحافظته"_s);
         });
    col->addWidget(archive);

    // 4. The department's alerts and limits.
    if (admin) {
        // Built for the department account alone. For the other two roles row() returns null for
        // "lateDays", "limits", "cycle" and "holidays".
        auto *limits = section(joined(u"التنبيهات والحدود — "_s, governorate), body);
        link(limits, QStringLiteral("lateDays"), QStringLiteral("notification_important_outlined"), u"مدة تنبيه التأخير"_s,
             u"بعد كم يوم دوام تصبح المبالغ غير المرحّلة برتقالية ثم حمراء"_s,
             [this] { admin_home::editLateDays(this); });
        link(limits, QStringLiteral("limits"), QStringLiteral("donut_large_outlined"), u"حدود النسبة الشهرية"_s,
             u"من أي نسبة يكون الفرع جيداً (أخضر) أو في الحد الأدنى (برتقالي)"_s,
             [this] { admin_home::editPercentLimits(this); });
        // This row moves to an existing destination of the shell, whereas the holidays row below
        // opens a page created at the tap.
        link(limits, QStringLiteral("cycle"), QStringLiteral("edit_note"), u"الدورة الشهرية للأفرع"_s,
             u"مبلغ الدورة الذي تُقاس عليه نسبة كل فرع"_s, [this] { ShellScope::openAt(this, Dest::cycle); });
        link(limits, QStringLiteral("holidays"), QStringLiteral("beach_access_outlined"), u"وضع العطلة"_s,
             u"العطل الرسمية والأعياد، لا تُحسب أيامها تأخيراً"_s,
             [this] { admin_home::open(this, new HolidaysPage); });
        col->addWidget(limits);
    }

    // 5. The program administrator's account cards; 6. the accounts of the
    // level below.
    if (sysadmin) {
        // The sysadmin gets the cards destination in place of the accounts one, so "cards" and
        // "accounts" are never both on the page.
        auto *cards = section(u"الحسابات"_s, body);
        link(cards, QStringLiteral("cards"), QStringLiteral("badge_outlined"), u"البطاقات"_s,
             u"حسابات كل الأفرع والقرّاء والإدارة، رمز جديد، إيقاف، وطباعة البطاقات"_s,
             [this] { ShellScope::openAt(this, Dest::cards); });
        col->addWidget(cards);
    } else {
        // The same destination serves both remaining roles; only the wording changes, departments
        // for the director and branches for the department.
        auto *accounts = section(director ? u"المحافظات والحسابات"_s : u"الأفرع والحسابات"_s, body);
        link(accounts, QStringLiteral("accounts"), QStringLiteral("manage_accounts_outlined"),
             director ? u"حسابات أقسام المحافظات"_s : u"حسابات الأفرع"_s,
             director ? u"إنشاء حساب قسم مبيعات لكل محافظة، رمز جديد، إيقاف"_s
                      : u"إنشاء حساب فرع، تعديل الاسم، رمز جديد، إيقاف"_s,
             [this] { ShellScope::openAt(this, Dest::accounts); });
        // Only the department account can be offered the creation of the director account. The
        // tile decides by itself whether to show anything, and its inner row carries the name
        // "director", so row() finds it even while it is hidden.
        if (admin)
            accounts->column()->addWidget(new DirectorAccountTile(accounts));
        col->addWidget(accounts);
    }

    // 7. Privacy and About.
    auto *info = new Card(4, body);
    auto *privacy = new TileRow(QStringLiteral("privacy_tip_outlined"), u"سياسة الخصوصية"_s,
                                u"ما يحفظه البرنامج ومن يطّلع عليه"_s, info);
    privacy->setObjectName(QStringLiteral("privacy"));
    privacy->setOnTap([this] { ShellScope::push(this, new PrivacyPage); });
    auto *about = new TileRow(QStringLiteral("info_outlined"), u"حول البرنامج"_s, u"الإصدار ومن برمجه"_s, info);
    about->setObjectName(QStringLiteral("about"));
    about->setOnTap([this] { ShellScope::push(this, new AboutPage); });
    info->column()->addWidget(privacy);
    info->column()->addWidget(divider(info));
    info->column()->addWidget(about);
    col->addWidget(info);

    // 8. The footer.
    auto *foot = new QLabel((above ? u"لوحة مدير مبيعات الطاقة"_s : u"لوحة قسم المبيعات"_s) + u" — Varnod — الإصدار "_s
                                + QString::fromLatin1(updates::versionText),
                            body);
    // footer() looks the label up by this name.
    foot->setObjectName(QStringLiteral("footer"));
    foot->setAlignment(Qt::AlignCenter);
    foot->setWordWrap(true);
    foot->setFont(sized(13));
    tone(foot, "muted");
    col->addWidget(foot);

    // Connected last, after both controls exist, because follow() dereferences them without a
    // test. The direct call afterwards gives them their first state.
    connect(&Repo::instance(), &Repo::changed, this, &AdminSettingsPage::follow);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { restyle(this); });
    follow();
}

// Brings the two controls in line with the stored settings, also when these were changed
// elsewhere. A keep_place that was never stored is not "1" and therefore shows as off.
void AdminSettingsPage::follow()
{
    const Repo &r = Repo::instance();
    m_theme->setSelected(settings_page::themeName(int(r.themeMode())));
    m_keepPlace->setChecked(r.setting(QStringLiteral("keep_place")) == QLatin1String("1"));
}

// Searches the whole tree below the page, so rows nested inside cards and tiles are found too.
// Returns null when the signed-in role has no such row; callers must test for it.
TileRow *AdminSettingsPage::row(const QString &name) const { return findChild<TileRow *>(name); }

// Reads the text back from the label itself, and gives an empty string if the label is not found.
QString AdminSettingsPage::footer() const
{
    auto *l = findChild<QLabel *>(QStringLiteral("footer"));
    return l ? l->text() : QString();
}

// The spare room at the end of the column is worked out at each show, not in the constructor, so
// that it fits the place where the page now sits. With a bar room of 60 the spacer becomes 84 px
// high.
void AdminSettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_bottom->setFixedHeight(barRoom(this) + 24);
}

// ---- sign-out -----------------------------------------------------------------------------

namespace admin_home {
// Not a coroutine itself: it hands on the task of confirmSignOut(), so awaiting it waits for the
// whole question and sign-out.
QCoro::Task<> adminSignOut(QWidget *context)
{
    return settings_page::confirmSignOut(context, u"تخرج من حساب الأدمن على هذا الجهاز."_s, false);
}
} // namespace admin_home

} // namespace ui
