/*
 * Builds the cards for all roles once, then lets follow() decide what the signed-in account sees.
 * follow() reads the store and the cloud client afresh and rewrites titles, subtitles, tones and
 * visibility; it runs at the end of the constructor and on each change notification of either.
 * Taps start work elsewhere and leave the rows alone, so what a row shows comes from the stored
 * state, not from the tap. Rows are looked up by object name, which makes the names set in the
 * constructor keys that follow(), row() and shows() depend on.
 */
#include "ui/account/account_settings.h"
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
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/account/settings_widgets.h"
#include "ui/frame/segments.h"
#include "ui/frame/tile_row.h"
#include "ui/frame/widgets.h"
#include "printing/archive.h"
#include "ui/reports/archive_dialog.h"

#include <QDateTime>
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

// ---- AccountSettings ----------------------------------------------------------------------

AccountSettings::AccountSettings(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountSettings"));
    setWindowTitle(u"الإعدادات"_s);
    setProperty("ownAppBar", true);
    QVBoxLayout *col = settings_page::settingsColumn(this, 720, &m_bottom);
    QWidget *body = col->parentWidget();

    // 1. The account and sending.
    auto *account = new Card(4, body);
    auto *who = new TileRow(QStringLiteral("badge"), QString(), QString(), account);
    who->setObjectName(QStringLiteral("account"));
    who->setChevron(false);
    auto *send = new TileRow(QStringLiteral("cloud_done"), QString(), QString(), account);
    send->setObjectName(QStringLiteral("send"));
    send->setChevron(false);
    // The choice is made at the moment of the tap, by the same sessionLost() that picks the row's
    // title in follow(). Neither call is awaited: the tap returns and the work goes on from the
    // event loop.
    send->setOnTap([this] {
        if (Cloud::instance().sessionLost())
            login_page::signInAgain(this);
        else
            Cloud::instance().sync();
    });
    account->column()->addWidget(who);
    account->column()->addWidget(divider(account));
    account->column()->addWidget(send);
    col->addWidget(account);
    col->addWidget(new SessionNotes(body));

    // 2. Archiving (not for a booker).
    auto *archive = new TileRow(QStringLiteral("archive"), u"أرشفة البيانات"_s, QString());
    archive->setObjectName(QStringLiteral("archive"));
    // The row is built for a booker too; follow() hides its card. The role is asked at tap time,
    // so the text fits the account signed in then, and each tap gets a new BranchArchive.
    archive->setOnTap([this] {
        archive_dialog::showArchiveDialog(this, std::make_shared<BranchArchive>(Repo::instance()),
                                          Cloud::isAuditor()
                                              ? u"ملف واحد فيه كشوفات قارئي المقياس وقوائمهم وسجل التعديلات"_s
                                              : u"ملف واحد فيه قوائمك وكشوفاتك وسجل التعديلات عليها"_s);
    });
    // The card is kept rather than the row, so that hiding it takes the frame away with its
    // content.
    m_archiveCard = rowCard(archive, body);
    col->addWidget(m_archiveCard);

    // 3. The pinned pay kind (meter reader only).
    auto *pin = new TileRow(QStringLiteral("push_pin"), u"نوع الاستلام الثابت"_s, QString());
    pin->setObjectName(QStringLiteral("pin"));
    pin->setChevron(false);
    auto *unpin = new QPushButton(u"إلغاء التثبيت"_s, pin);
    unpin->setObjectName(QStringLiteral("unpin"));
    unpin->setProperty("kind", QStringLiteral("text"));
    unpin->setFlat(true);
    unpin->setCursor(Qt::PointingHandCursor);
    connect(unpin, &QPushButton::clicked, this, [this] {
        // An empty optional stands for no pinned kind. The button does not hide itself: follow()
        // does that from payPinned() when it next runs.
        attempt(this, action([] { Repo::instance().pinPay(std::nullopt); }));
    });
    pin->setTrailing(unpin);
    m_unpin = unpin;
    m_pinCard = rowCard(pin, body);
    col->addWidget(m_pinCard);

    // 4. Appearance: the theme only.
    auto *looks = new Card(14, body);
    looks->column()->addWidget(heading(u"المظهر"_s, 16, looks));
    looks->column()->addSpacing(8);
    // The first string of each segment is the value that gets stored when it is chosen. It has to
    // match what themeName() gives, because follow() selects the segment by that name.
    m_theme = new Segments({{QStringLiteral("light"), u"نهاري"_s, {}, {}},
                            {QStringLiteral("dark"), u"ليلي"_s, {}, {}},
                            {QStringLiteral("system"), u"تلقائي"_s, {}, {}}},
                           looks);
    m_theme->setObjectName(QStringLiteral("theme"));
    connect(m_theme, &Segments::chosen, this, [](const QString &v) { save(QStringLiteral("theme"), v); });
    looks->column()->addWidget(m_theme);
    col->addWidget(looks);

    // 5. Sign-out.
    auto *out = new TileRow(QStringLiteral("logout"), u"تسجيل الخروج"_s, QString());
    out->setObjectName(QStringLiteral("signOut"));
    out->setChevron(false);
    out->iconLabel()->setTone("danger");
    tone(out->titleLabel(), "danger");
    out->setOnTap([this] { signOut(); });
    col->addWidget(rowCard(out, body));

    connect(&Repo::instance(), &Repo::changed, this, &AccountSettings::follow);
    connect(&Cloud::instance(), &Cloud::changed, this, &AccountSettings::follow);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { restyle(this); });
    // The account and send rows were made with empty titles and subtitles, so this first call is
    // what fills them before any notification arrives.
    follow();
}

// Holds nothing between calls and sets both outcomes of each condition, so it can run any number
// of times and in any state. A new role-dependent row needs its text and visibility set here, not
// in the constructor.
void AccountSettings::follow()
{
    const Repo &r = Repo::instance();
    const Cloud &c = Cloud::instance();
    const bool booker = Cloud::isBooker();
    const bool auditor = Cloud::isAuditor();
    // A reader is whoever is neither booker nor auditor, so an account of no known role gets the
    // reader's rows as well.
    const bool reader = !booker && !auditor;

    TileRow *who = row(QStringLiteral("account"));
    who->titleLabel()->setText(booker    ? u"حساب شعبة الحجز"_s
                               : auditor ? u"حساب مدقق الحاسبة"_s
                                         : u"حساب قارئ المقياس"_s);
    who->setSubtitle(format::isolate(r.setting(QStringLiteral("account_username"))) + u" — "_s
                     + format::isolate(r.setting(QStringLiteral("branch_name"))));

    TileRow *send = row(QStringLiteral("send"));
    send->iconLabel()->setName(c.syncing() ? QStringLiteral("sync") : QStringLiteral("cloud_done"));
    send->titleLabel()->setText(c.sessionLost()         ? u"تسجيل الدخول من جديد"_s
                                : auditor || booker ? u"مزامنة الآن"_s
                                                    : u"إرسال القوائم الآن"_s);
    // An error takes the place of the last sending time. The tone is set in both branches because
    // the label keeps it: after a failed run the line is in the danger tone, and the next run
    // without an error has to turn it back to muted.
    if (!c.lastError().isEmpty()) {
        send->setSubtitle(c.lastError());
        tone(send->subtitleLabel(), "danger");
    } else {
        tone(send->subtitleLabel(), "muted");
        const QDateTime at = c.lastSyncAt();
        // An invalid time means there is no sending to report yet. The stored moment is turned
        // into local time first: 06:05 UTC reads 09:05 on a device three hours ahead.
        send->setSubtitle(at.isValid() ? u"آخر إرسال "_s + at.toLocalTime().toString(QStringLiteral("HH:mm"))
                                       : u"تُرسل تلقائياً عند الاتصال"_s);
    }
    // Keeps a second tap from starting another run while one is going; the row comes back when
    // follow() next finds syncing() false.
    send->setEnabled(!c.syncing());

    m_archiveCard->setVisible(!booker);
    row(QStringLiteral("archive"))
        ->setSubtitle(auditor ? u"حفظ كشوفات القرّاء وسجل التعديلات في ملف على الحاسبة أو الفلاش"_s
                              : u"حفظ قوائمك وكشوفاتك وتعديلاتها في ملف"_s);

    m_pinCard->setVisible(reader);
    const bool pinned = r.payPinned();
    row(QStringLiteral("pin"))
        ->setSubtitle(pinned ? u"كل قائمة تبدأ على «"_s + models::label(r.pinnedPay()) + u"» — غيّره من نافذة الاستلام"_s
                             : u"غير مثبّت — كل قائمة تبدأ على «نقدي»"_s);
    m_unpin->setVisible(pinned);

    m_theme->setSelected(themeName(r.themeMode()));
}

// Searches the children at any depth, so a row is found inside its card. An unknown name gives
// null, which shows() tests for.
TileRow *AccountSettings::row(const QString &name) const { return findChild<TileRow *>(name); }

QWidget *AccountSettings::unpinButton() const { return m_unpin; }

bool AccountSettings::shows(const QString &name) const
{
    const TileRow *r = row(name);
    // Asks whether the row would be visible if this page were, so the answer reflects the hidden
    // cards even while the page itself is not on screen.
    return r && r->isVisibleTo(const_cast<AccountSettings *>(this));
}

void AccountSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The spacer at the end of the column is the bar's room plus 24, so a bar room of 60 gives 84
    // pixels and the last card can be scrolled clear of it.
    m_bottom->setFixedHeight(barRoom(this) + 24);
}

QCoro::Task<> AccountSettings::signOut()
{
    // Not a coroutine itself: it passes on the task of signOutWith(), which a caller can await and
    // the sign-out row lets run on its own.
    return signOutWith(this, u"تُرسل بياناتك أولاً، ثم تُحذف من هذا الجهاز."_s, true);
}

} // namespace ui
