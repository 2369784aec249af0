// The management settings' sign-in log and archive as the accounts above
// and of a governorate open them.
#include "admin_test.h"

#include "ui/account/sign_ins_page.h"
#include "ui/admin/admin_settings.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/tile_row.h"
#include "ui/roles/director_shell.h"
#include "ui/reports/archive_dialog.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

using namespace ui;

// Opens the settings page inside the director's shell and follows two of its links: the sign-in
// log, which has to name all accounts in its title, and the archive dialog, which has to say what
// the file holds. Pages and dialogs are polled for until a visible one exists, and each is left
// before the next is opened.
class SettingsLinks : public ScreenTest
{
};

TEST_F(SettingsLinks, TheSignInLogListsEveryAccountAndTheArchiveSaysWhatItHolds)
{
    role(QStringLiteral("director"));
    window(1360, 860);
    auto *home = new DirectorPage;
    hold(home);
    // Settings is the last entry of the shell, so its index is the size less one: 6 of 7 entries.
    const int settings = int(home->items().size()) - 1;
    home->open(settings);
    QApplication::processEvents();
    AdminSettingsPage *page = nullptr;
    ASSERT_TRUE(mgmt::waitFor([&] {
        // The shell may hold hidden pages as well, so only a visible one counts.
        for (auto *p : home->findChildren<AdminSettingsPage *>())
            if (p->isVisible())
                page = p;
        return page != nullptr;
    }));
    admin_ui::button(page, "signIns")->click();
    SignInsPage *log = nullptr;
    ASSERT_TRUE(mgmt::waitFor([&] {
        for (auto *p : home->findChildren<SignInsPage *>())
            if (p->isVisible())
                log = p;
        return log != nullptr;
    }));
    EXPECT_EQ(log->windowTitle(), QStringLiteral("سجل الدخول — كل الحسابات"));
    EXPECT_EQ(log->windowTitle(), SignInsPage::titleFor(QStringLiteral("كل الحسابات")));
    log->appBar()->goBack();
    // The archive row is on the settings page, which has to be back on show before it is tapped.
    ASSERT_TRUE(mgmt::waitFor([&] { return page->isVisible(); }));

    page->row(QStringLiteral("archive"))->tap();
    ArchiveDialog *dialog = nullptr;
    ASSERT_TRUE(mgmt::waitFor([&] {
        for (auto *d : m_window->findChildren<ArchiveDialog *>())
            if (d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    EXPECT_TRUE(dialog->description().startsWith(QStringLiteral("ملف واحد فيه بيانات كل الأفرع: الكشوفات اليومية، مبالغ قارئي المقياس، القوائم، الكلف، "
                             "الترحيلات والغلق، كشوفات الحاسبة وسجل التعديلات — كل سطر باسم فرعه ومحافظته")))
        << dialog->description().toStdString();
    // Closing may delete the dialog. A QPointer then turns null, whereas the plain pointer would
    // dangle in the wait below.
    QPointer<ArchiveDialog> open(dialog);
    ASSERT_TRUE(mgmt::waitFor([&] { return !dialog->busy(); }));
    admin_ui::button(dialog, "CloseButton")->click();
    ASSERT_TRUE(mgmt::waitFor([&] { return !open || !open->isVisible(); }));
    // Deferred deletions wait for the event loop; running them here ends the dialog within this
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
