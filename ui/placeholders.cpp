/*
 * Makes the pages behind the app's entry points: a login page, a branch shell and plain titled
 * pages for the other roles. It also builds the list of branch destinations, where each entry
 * carries its look, its channels, an optional action for when it is picked and a builder that
 * makes its page on demand. That list is built once and shared by reference. The widgets are made
 * without a parent and not kept here, so the caller must take ownership of them.
 */
#include "ui/placeholders.h"

#include "data/repo.h"
#include "ui/login_page.h"

#include <QLabel>
#include <cstdio>
#include <QVBoxLayout>

namespace ui {

// All placeholders are one class, so the object name is what tells one page from another.
PlaceholderPage::PlaceholderPage(const QString &objectName, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(title, this);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(18);
    label->setFont(f);
    layout->addWidget(label);
}

QWidget *makeLoginPage() { return new LoginPage; }
QWidget *makeReaderPage() { return new PlaceholderPage(QStringLiteral("ReaderPage"), QStringLiteral("قارئ المقاييس")); }
QWidget *makeAuditorPage() { return new PlaceholderPage(QStringLiteral("AuditorPage"), QStringLiteral("المدقّق")); }
QWidget *makeBookerPage() { return new PlaceholderPage(QStringLiteral("BookerPage"), QStringLiteral("دفتر الحجز")); }
QWidget *makeSysadminPage()
{
    return new PlaceholderPage(QStringLiteral("SysadminPage"), QStringLiteral("مدير النظام"));
}
QWidget *makeDirectorPage() { return new PlaceholderPage(QStringLiteral("DirectorPage"), QStringLiteral("المدير")); }
QWidget *makeAdminPage() { return new PlaceholderPage(QStringLiteral("AdminPage"), QStringLiteral("قسم المبيعات")); }
QWidget *makeBranchShell()
{
    return new Shell();
}

namespace {

// Returns a factory: no widget exists until it is called, and each call makes a new page. Name and
// title are captured by value because the factory outlives the caller's strings.
std::function<QWidget *()> page(const QString &name, const QString &title)
{
    return [name, title] {
        auto *p = new PlaceholderPage(name, title);
        p->setWindowTitle(title);
        return p;
    };
}

// Returns an action that stores `mode` when it is run, not when the list is built.
std::function<void()> pickMode(models::HomeMode mode)
{
    return [mode] {
        // A std::exception from the store is logged to stderr and ends here, so a failed save
        // doesn't break the pick that ran the action.
        try {
            Repo::instance().setBranchMode(mode);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "varnod: cannot store the home mode: %s\n", e.what());
        }
    };
}

} // namespace

const Destinations &branchDestinations()
{
    using models::Channel;
    // The lambda runs on the first call only, and the list then lives until the program ends, so
    // the returned reference stays valid. C++ makes this initialisation safe against concurrent
    // first calls.
    static const Destinations list = [] {
        Destinations d;
        // The label serves twice, as the destination's label and as its page's title, while `name`
        // goes only to the page as its object name.
        auto add = [&d](QString icon, QString selectedIcon, QString label, bool primary, bool alert,
                        QList<Channel> channels, std::function<void()> onPick, QString name) {
            Destination x;
            x.icon = icon;
            x.selectedIcon = selectedIcon;
            x.label = label;
            x.primary = primary;
            x.alert = alert;
            x.channels = channels;
            x.onPick = onPick;
            x.builder = page(name, label);
            d.append(x);
        };
        // The order of these calls is the order of the list. The two flags are primary, then
        // alert; the braces after them are the channels and the action, and empty ones mean none.
        add(QStringLiteral("space_dashboard_outlined"), "home_rounded", "الرئيسية", true, false, {}, {}, "HomePage");
        add(QStringLiteral("payments_outlined"), {}, "الجباية اليومية", false, false, {Channel::cash}, {}, "SheetsPage");
        add(QStringLiteral("receipt_long_outlined"), {}, "الكلف", false, false, {}, {}, "CostsPage");
        // Picking this also stores the electronic home mode.
        add(QStringLiteral("credit_card"), {}, "الجباية الإلكترونية", false, false, {Channel::eReaders},
            pickMode(models::HomeMode::electronic), "ElectronicPage");
        add(QStringLiteral("outbox_outlined"), {}, "الترحيل", false, false, {}, {}, "TransferPage");
        // The one entry with the alert flag and with two channels; picking it stores the overruns
        // mode.
        add(QStringLiteral("report_outlined"), {}, "التجاوزات", false, true, {Channel::overruns, Channel::eOverruns},
            pickMode(models::HomeMode::overruns), "OverrunsPage");
        add(QStringLiteral("fact_check_outlined"), {}, "الكشوفات", false, false, {}, {}, "StatementsPage");
        add(QStringLiteral("inventory_2_outlined"), {}, "الجرد السنوي", false, false, {}, {}, "InventoryPage");
        add(QStringLiteral("move_to_inbox_outlined"), {}, "تحويلات الحاسبة", false, false, {}, {}, "CalcTransfersPage");
        add(QStringLiteral("badge_outlined"), "people_alt_rounded", "قارئو المقياس", true, false, {}, {}, "ReadersPage");
        add(QStringLiteral("sync"), "cloud_sync_rounded", "المزامنة", true, false, {}, {}, "SyncPage");
        add(QStringLiteral("settings_outlined"), "settings_rounded", "الإعدادات", true, false, {}, {}, "SettingsPage");
        return d;
    }();
    return list;
}

} // namespace ui
