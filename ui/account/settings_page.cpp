/*
 * Builds the branch settings page as two groups of cards, side by side in a wide window and
 * stacked in a narrow one. The constructor makes both groups once; arrange() only moves them
 * between layouts when resizeEvent() finds that the width calls for it. Controls write through
 * save() or open a dialog or page, while follow() reads the repository back into the widgets on
 * its changed signal. The functions in settings_page at the end give other code the same column,
 * button and sign-out, and carry out the move of the data folder.
 */
#include "ui/account/settings_page.h"
#include "ui/account/session_notes.h"

#include "ui/account/login_page.h"
#include "ui/account/sign_ins_page.h"
#include "ui/readers/account_dialogs.h"

#include "build_config.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/platform/file_dialogs.h"
#include "core/theme.h"
#include "data/records/bills.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/book/booking_unit.h"
#include "data/cloud/updates.h"
#include "ui/account/about_page.h"
#include "ui/account/look_choice.h"
#include "ui/account/privacy_page.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/figure.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/page_body.h"
#include "ui/frame/scroll_body.h"
#include "ui/account/settings_widgets.h"
#include "ui/frame/segments.h"
#include "ui/frame/shell.h"
#include "ui/frame/tile_row.h"
#include "ui/frame/toggle.h"
#include "ui/frame/widgets.h"
#include "printing/archive.h"
#include "ui/reports/archive_dialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ui {

using namespace settings_parts;

namespace {

// The configured firm's name and the governorate, without a dangling
// separator when either is missing.
QString letterheadName()
{
    // Drops one slash at either end and the spaces around it: "/ Basra" gives "Basra", "Firm /"
    // gives "Firm", and a lone "/" gives an empty text, which readAccount() takes as nothing to
    // show. A slash between two names stays.
    QString org = Repo::instance().orgName().trimmed();
    if (org.startsWith(QLatin1String("/")))
        org = org.mid(1).trimmed();
    if (org.endsWith(QLatin1String("/")))
        org.chop(1);
    return org.trimmed();
}

QPushButton *outlined(const QString &icon, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setProperty("kind", QStringLiteral("outlined"));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    b->setFont(sized(14, 600));
    // The icon and style sheet hold fixed colours, so this runs once now and again on each theme
    // change. The button is the connection's context, so the captured pointer is not used after
    // the button is destroyed.
    auto paint = [b, icon] {
        const Palette &p = PaletteOf::pal();
        b->setIcon(icons::icon(icon, p.accent, 18));
        // HexArgb keeps the alpha part of the colours; without it the 0.6 hover tint would turn
        // opaque.
        b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                        " border-radius: %3px; padding: 8px 18px; }"
                                        "QPushButton:hover { background: %4; }")
                             .arg(p.accent.name(QColor::HexArgb), p.line.name(QColor::HexArgb))
                             .arg(qRound(theme::rr(20)))
                             .arg(theme::alpha(p.soft, 0.6).name(QColor::HexArgb)));
    };
    paint();
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, b, paint);
    return b;
}

void pushPage(QWidget *from, QWidget *page)
{
    // The task completes when the page is popped; nothing waits for it here.
    ShellScope::push(from, page);
}

} // namespace

// ---- SettingsPage -------------------------------------------------------------------------

SettingsPage::SettingsPage(QWidget *parent)
    : QWidget(parent)
    , m_repo(Repo::instance())
{
    setObjectName(QStringLiteral("SettingsPage"));
    setWindowTitle(u"الإعدادات"_s);
    setProperty("ownAppBar", true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new TitleBar(u"الإعدادات"_s, this));
    m_scroll = scrollingArea(this, QStringLiteral("scroll"), ScrollGround::clear);
    outer->addWidget(m_scroll, 1);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("content"));
    setScrollContent(m_scroll, m_content);
    m_groupOne = buildGroupOne();
    m_groupTwo = buildGroupTwo();
    m_bottom = new QWidget(m_content);
    // Starts stacked because the final width is not known yet; the first resize corrects it. Both
    // groups and m_bottom must exist by now, as arrange() places all three.
    arrange(false);

    connect(&m_repo, &Repo::changed, this, &SettingsPage::follow);
    // Restyling alone is not enough: readAccount() has to rebuild the figures, whose colours are
    // fixed when they are made.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        restyle(this);
        readAccount();
    });
    // Comes last because it fills the theme selector, the switch, the figures and the row
    // subtitles that the two build functions have made.
    follow();
}

QWidget *SettingsPage::buildGroupOne()
{
    auto *group = new QWidget(m_content);
    group->setObjectName(QStringLiteral("groupOne"));
    auto *col = new QVBoxLayout(group);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    // 1. The account card.
    auto *account = new Card(20, group);
    account->setObjectName(QStringLiteral("accountCard"));
    QVBoxLayout *a = account->column();
    a->addWidget(heading(u"حساب الفرع"_s, 16, account));
    a->addSpacing(10);
    // Left empty here; readAccount() fills it and replaces its contents on every refresh.
    m_figures = new QWidget(account);
    m_figures->setObjectName(QStringLiteral("figures"));
    // 28 pixels between figures, 10 between rows when they wrap.
    new FlowLayout(m_figures, 28, 10);
    a->addWidget(m_figures);
    a->addSpacing(10);
    m_letterhead = note(QString(), account, 13);
    m_letterhead->setObjectName(QStringLiteral("letterhead"));
    a->addWidget(m_letterhead);
    a->addSpacing(10);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *log = outlined(QStringLiteral("history"), u"سجل الدخول"_s, account);
    log->setObjectName(QStringLiteral("signIns"));
    auto *out = outlined(QStringLiteral("logout"), u"تسجيل الخروج"_s, account);
    out->setObjectName(QStringLiteral("signOut"));
    buttons->addWidget(log);
    buttons->addWidget(out);
    buttons->addStretch(1);
    a->addLayout(buttons);
    // A session gone or not kept: said in the account's card, with the way back in.
    a->addWidget(new SessionNotes(account));
    connect(log, &QPushButton::clicked, this, [this] { openPushed(new SignInsPage()); });
    // The task is not awaited. A QCoro task starts running when it is called, so dropping it does
    // not stop the sign-out.
    connect(out, &QPushButton::clicked, this, [this] { signOut(); });
    col->addWidget(account);

    // 2. The auditor's account.
    auto *auditor = new TileRow(QStringLiteral("checklist"), u"حساب مدقق الحاسبة"_s,
                                u"حساب مستقل لتدقيق قوائم قارئي المقياس وتصحيحها"_s);
    auditor->setObjectName(QStringLiteral("auditor"));
    auditor->setOnTap([this] { readers_page::showAuditorAccounts(this); });
    col->addWidget(rowCard(auditor, group));

    // 3. The booking unit.
    auto *booking = new TileRow(QStringLiteral("menu_book"), u"شعبة الحجز"_s, QString());
    // readAccount() finds this row by its object name to set the subtitle, so the name must match
    // there. The same holds for "dataFolder" below.
    booking->setObjectName(QStringLiteral("booking"));
    booking->setOnTap([this] { booking_unit::showBookingUnit(this); });
    col->addWidget(rowCard(booking, group));

    // 4. Where the data lives.
    auto *folder = new TileRow(QStringLiteral("save"), u"مكان حفظ البيانات"_s, QString());
    folder->setObjectName(QStringLiteral("dataFolder"));
    // The subtitle holds a folder path chosen by the user; as plain text, characters such as "<"
    // or "&" in it are shown as they are and not read as markup.
    folder->subtitleLabel()->setTextFormat(Qt::PlainText);
    folder->setOnTap([this] { settings_page::moveData(this); });
    col->addWidget(rowCard(folder, group));

    // 5. Archiving.
    auto *archive = new TileRow(QStringLiteral("archive"), u"أرشفة البيانات"_s,
                                u"حفظ بيانات الفرع لسنة أو كاملة في ملف على الحاسبة أو الفلاش"_s);
    archive->setObjectName(QStringLiteral("archive"));
    archive->setOnTap([this] {
        // A new archive object is made for each tap, so one dialog's object is not carried over to
        // the next.
        archive_dialog::showArchiveDialog(this, std::make_shared<BranchArchive>(Repo::instance()));
    });
    col->addWidget(rowCard(archive, group));
    col->addStretch(1);
    return group;
}

QWidget *SettingsPage::buildGroupTwo()
{
    auto *group = new QWidget(m_content);
    group->setObjectName(QStringLiteral("groupTwo"));
    auto *col = new QVBoxLayout(group);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    // 1. Appearance.
    auto *looks = new Card(20, group);
    looks->setObjectName(QStringLiteral("appearanceCard"));
    QVBoxLayout *l = looks->column();
    l->addWidget(heading(u"المظهر"_s, 16, looks));
    l->addSpacing(12);
    m_theme = new Segments({{QStringLiteral("system"), u"حسب الجهاز"_s, QStringLiteral("brightness_auto"), {}},
                            {QStringLiteral("light"), u"نهاري"_s, QStringLiteral("light_mode"), {}},
                            {QStringLiteral("dark"), u"ليلي"_s, QStringLiteral("dark_mode"), {}}},
                           looks);
    m_theme->setObjectName(QStringLiteral("theme"));
    connect(m_theme, &Segments::chosen, this, [](const QString &v) { save(QStringLiteral("theme"), v); });
    l->addWidget(m_theme);
    l->addSpacing(16);
    m_lookChoice = new LookChoice(looks);
    l->addWidget(m_lookChoice);
    col->addWidget(looks);

    // 2. Keep place.
    auto *keep = new TileRow(QStringLiteral("bookmark_outlined"), u"تذكّر مكان العمل داخل الأقسام"_s,
                             u"عند الخروج من قسم والعودة إليه يفتح على آخر صفحة كنت فيها. إذا كان مطفأً يفتح القسم "
                              "من صفحته الأولى."_s);
    keep->setObjectName(QStringLiteral("keepPlace"));
    m_keepPlace = new Toggle(keep);
    m_keepPlace->setObjectName(QStringLiteral("keepPlaceSwitch"));
    m_keepPlace->setAccessibleName(keep->title());
    keep->setTrailing(m_keepPlace);
    connect(m_keepPlace, &Toggle::clicked, this,
            [](bool on) { save(QStringLiteral("keep_place"), on ? QStringLiteral("1") : QStringLiteral("0")); });
    // A tap on the row is passed on as a click of the switch, so both ways of toggling save
    // through the one handler above.
    keep->setOnTap([this] { m_keepPlace->click(); });
    col->addWidget(rowCard(keep, group));

    // 3. The information pages.
    auto *info = new Card(4, group);
    auto *privacy = new TileRow(QStringLiteral("privacy_tip_outlined"), u"سياسة الخصوصية"_s, QString(), info);
    privacy->setObjectName(QStringLiteral("privacy"));
    privacy->setOnTap([this] { openPushed(new PrivacyPage); });
    auto *about = new TileRow(QStringLiteral("info_outlined"), u"حول البرنامج"_s, QString(), info);
    about->setObjectName(QStringLiteral("about"));
    about->setOnTap([this] { openPushed(new AboutPage); });
    info->column()->addWidget(privacy);
    info->column()->addWidget(divider(info));
    info->column()->addWidget(about);
    col->addWidget(info);

    // 4. The version line.
    // The line begins with a Latin word: a right-to-left mark makes it read
    // as the Arabic line it is.
    auto *version = note(QChar(0x200F) + QStringLiteral("Varnod — ") + u"الإصدار "_s + QString::fromLatin1(updates::versionText),
                         group, 13);
    version->setObjectName(QStringLiteral("versionLine"));
    version->setAlignment(Qt::AlignCenter);
    col->addWidget(version);
    col->addStretch(1);
    return group;
}

// Swaps the layout around the two groups while keeping the groups themselves, so their widgets,
// connections and state survive a resize.
void SettingsPage::arrange(bool sideBySide)
{
    // m_arranged lets the first call through whatever m_sideBySide starts as; otherwise that call
    // could match it and leave the content without a layout.
    if (m_arranged && sideBySide == m_sideBySide)
        return;
    m_arranged = true;
    m_sideBySide = sideBySide;
    // The groups move to the new arrangement before the old one goes.
    m_groupOne->setParent(m_content);
    m_groupTwo->setParent(m_content);
    // Deleting a layout does not delete the widgets it managed. It has to go before the new one is
    // made, because a widget that already has a layout does not accept a second.
    delete m_content->layout();
    // When stacked, the groups are children of the column inside this holder and would be
    // destroyed with it had they not been moved out above. Deletion waits for the event loop, as
    // this can run inside a resize event.
    if (m_holder)
        m_holder->deleteLater();
    m_holder = nullptr;
    // Both arrangements sit in the same scrolling list: 20 at the sides, 4 at
    // the top, the phone bar's room + 40 at the bottom.
    auto *outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(20, 4, 20, 0);
    outer->setSpacing(0);
    if (sideBySide) {
        // With no width cap the equal stretch factors can share the row evenly: content 1000 wide,
        // less 40 of margins and 20 of spacing, gives each group 470 if its contents allow it.
        m_groupOne->setMaximumWidth(QWIDGETSIZE_MAX);
        m_groupTwo->setMaximumWidth(QWIDGETSIZE_MAX);
        auto *two = new QHBoxLayout;
        two->setSpacing(20);
        // Group one at the start side: the right in a right-to-left layout.
        two->addWidget(m_groupOne, 1, Qt::AlignTop);
        two->addWidget(m_groupTwo, 1, Qt::AlignTop);
        outer->addLayout(two);
    } else {
        auto *column = new QWidget;
        column->setObjectName(QStringLiteral("stacked"));
        auto *one = new QVBoxLayout(column);
        one->setContentsMargins(0, 0, 0, 0);
        one->setSpacing(16);
        one->addWidget(m_groupOne);
        one->addWidget(m_groupTwo);
        m_holder = new PageBody(column, stackedMaxWidth, m_content);
        outer->addWidget(m_holder);
    }
    // setParent() hides a widget, so the groups must be shown again once they are in their new
    // place.
    m_groupOne->show();
    m_groupTwo->show();
    outer->addWidget(m_bottom);
    outer->addStretch(1);
}

void SettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Measures the page and not the scrolled content, so a scroll bar that appears or goes cannot
    // flip the arrangement. A width of exactly sideBySideWidth counts as wide. Most resizes end at
    // the early return in arrange().
    arrange(width() >= sideBySideWidth);
    fitBottom();
}

void SettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitBottom();
    // The phone bar comes and goes with the shell's layout.
    if (Shell *shell = ShellScope::of(this); shell && !m_followsShell) {
        m_followsShell = true;
        connect(shell, &Shell::layoutChanged, this, [this] { fitBottom(); });
    }
}

void SettingsPage::fitBottom()
{
    // With no room taken by the bar the spacer is 40 high; with a room of 60 it is 100.
    m_bottom->setFixedHeight(barRoom(this) + 40);
}

// Refreshes everything that mirrors the account: the three figures, the letterhead sentence and
// the subtitles of the booking and folder rows. It can run any number of times, since it clears
// the old figures first.
void SettingsPage::readAccount()
{
    // These are the stored values before any substitute text, so figureValue("governorate") is
    // empty while the figure itself shows the "no governorate" wording.
    m_values = {{QStringLiteral("branch"), m_repo.setting(QStringLiteral("branch_name"))},
                {QStringLiteral("governorate"), m_repo.setting(QStringLiteral("governorate"))},
                {QStringLiteral("user"), m_repo.setting(QStringLiteral("account_username"))}};
    // Figures take their colours when made: made anew with every redraw.
    QLayout *line = m_figures->layout();
    // takeAt() hands over the layout item but leaves its widget with the parent, so both are
    // deleted. Without the first delete the old figures would stay on as children of m_figures.
    while (QLayoutItem *item = line->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    line->addWidget(new Figure(u"اسم الفرع"_s, m_values.value(QStringLiteral("branch")), false, m_figures));
    const QString gov = m_values.value(QStringLiteral("governorate")).trimmed();
    line->addWidget(new Figure(u"المحافظة"_s, gov.isEmpty() ? u"بلا محافظة"_s : gov, false, m_figures));
    line->addWidget(new Figure(u"اسم المستخدم"_s, m_values.value(QStringLiteral("user")), false, m_figures));
    // Without a firm's name or governorate there is nothing to show after
    // the colon, so the line keeps only its second sentence.
    const QString printed = letterheadName();
    m_letterhead->setText(printed.isEmpty() ? u"تعديل اسم الفرع من الدائرة."_s
                                            : u"رأس المطبوعات: "_s + printed + u". تعديل اسم الفرع من الدائرة."_s);
    row(QStringLiteral("booking"))
        ->setSubtitle(m_repo.bookingRequired()
                          ? u"حسابها، والصندوق ملزم بحجوزاتها"_s
                          : u"حساب مستقل يحجز من «دفتر الحجز» — والصندوق غير ملزم بحجوزاتها"_s);
    // The folder is a path: keep it left to right inside the Arabic line.
    row(QStringLiteral("dataFolder"))
        ->setSubtitle(QChar(0x2066) + QDir::toNativeSeparators(m_repo.dataFolder()) + QChar(0x2069) + QLatin1Char('\n')
                      + u"انقلها إلى قرص آخر (مثل D) حتى تبقى سالمة إذا فُرمتت الحاسبة"_s);
}

void SettingsPage::follow()
{
    m_theme->setSelected(themeName(m_repo.themeMode()));
    // Only the exact text "1" turns the switch on; a missing setting shows as off, the same as a
    // stored "0".
    m_keepPlace->setChecked(m_repo.setting(QStringLiteral("keep_place")) == QLatin1String("1"));
    readAccount();
}

// Searches the whole tree under the page, so a row is found in either arrangement. A name that no
// TileRow carries gives null.
TileRow *SettingsPage::row(const QString &name) const { return findChild<TileRow *>(name); }

QString SettingsPage::letterhead() const { return m_letterhead->text(); }

// An unknown name gives an empty string.
QString SettingsPage::figureValue(const QString &name) const { return m_values.value(name); }

void SettingsPage::openPushed(QWidget *page) { pushPage(this, page); }

QCoro::Task<> SettingsPage::signOut()
{
    return signOutWith(this,
                       u"تُرسل بيانات هذا الجهاز إلى الخادم أولاً، ثم تُمسح من الجهاز. تعود كاملة عند الدخول من "
                        "جديد."_s,
                       false);
}

// ---- moveData -----------------------------------------------------------------------------

namespace settings_page {

void saveSetting(const QString &key, const QString &value) { save(key, value); }

// Lays out an empty settings page and returns the column that the caller fills. The page must not
// have a layout yet, and bottom must point to a variable: it receives a spacer below the body,
// which gets no height here, so setting one is up to the caller.
QVBoxLayout *settingsColumn(QWidget *page, int maxWidth, QWidget **bottom)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new TitleBar(u"الإعدادات"_s, page));
    auto *scroll = scrollingArea(page, QStringLiteral("scroll"), ScrollGround::clear);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget;
    setScrollContent(scroll, content);
    auto *frame = new QVBoxLayout(content);
    frame->setContentsMargins(16, 8, 16, 0);
    frame->setSpacing(0);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("body"));
    // The width limit applies to the body alone; the spacer and the stretch are added to the
    // frame, outside it.
    frame->addWidget(new PageBody(body, maxWidth, content));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    *bottom = new QWidget(content);
    frame->addWidget(*bottom);
    frame->addStretch(1);
    return col;
}

// The ui:: prefix is needed, since the bare name would find this function itself. The number is
// cast without a range check, so mode must be a value of Repo::ThemeMode.
QString themeName(int mode) { return ui::themeName(Repo::ThemeMode(mode)); }

QPushButton *outlinedButton(const QString &icon, const QString &text, QWidget *parent)
{
    return outlined(icon, text, parent);
}

QCoro::Task<> confirmSignOut(QWidget *context, QString message, bool danger)
{
    return signOutWith(context, std::move(message), danger);
}

// Asks for consent, lets the user pick a folder, asks once more if it lies on drive C, then moves
// the data and reports the outcome. Declining a question or picking nothing ends it with the data
// untouched.
QCoro::Task<> moveData(QWidget *context)
{
    // The page can be destroyed while a dialog is open. This pointer then turns null, which is why
    // it is tested after each co_await and used in place of context from there on.
    QPointer<QWidget> page(context);
    const bool go = co_await confirmDialog(
        context, u"اختيار القرص"_s,
        u"اختر قرصاً غير C (مثل D). يُنشأ فيه مجلد «بيانات الجباية» وتُنقل إليه بيانات البرنامج، ويستمر البرنامج "
         "بالحفظ فيه."_s
            + QStringLiteral("\n\n")
            + u"إذا فُرمتت الحاسبة: نصّب البرنامج من جديد، فيجد المجلد وحده ويكمل ببياناتك — حتى ما لم يُرسل منها "
               "إلى الخادم."_s,
        u"نقل البيانات إلى قرص آخر"_s);
    if (!go || !page)
        co_return;
    const QString chosen = co_await platform::fileDialogs().pickFolder(u"اختيار"_s, platform::startFolder());
    if (chosen.isEmpty() || !page)
        co_return;
    // Called before the question about drive C, so a folder there is passed on even if the user
    // then declines it.
    platform::rememberChoice(chosen);
    // Upper-casing makes "c:/data" match as well as "C:/data"; "D:/data" skips the second
    // question.
    if (chosen.toUpper().startsWith(QLatin1String("C:"))) {
        const bool onC = co_await confirmDialog(
            page, u"متابعة"_s, u"القرص C يُمسح عند الفورمات. الأفضل اختيار قرص آخر مثل D. هل تريد المتابعة على C؟"_s,
            u"المكان على القرص C"_s);
        if (!onC || !page)
            co_return;
    }
    try {
        // There is no co_await in the move, so it runs to its end before control returns to the
        // event loop, and an exception from it lands in the handler below. The folder reported is
        // the one returned, not the one picked.
        const QString folder = Repo::instance().moveDataTo(chosen);
        if (page)
            showSnack(page, u"نُقلت البيانات إلى "_s + QDir::toNativeSeparators(folder));
    } catch (...) {
        // A refusal (RepoError) shows its own text; anything else the fixed
        // failure text, so a failed move is never silent.
        const QString text = failureText(std::current_exception());
        // The page only matters for showing the message; without it the failure text is dropped.
        if (page)
            showSnack(page, text, true);
    }
}

} // namespace settings_page

} // namespace ui
