/*
 * Drives a transfer page inside a full shell and saves a closure from the real report preview
 * rather than the fixture's recording presenter. SetUp() prepares the destination list,
 * openShell() puts a shell on it in the fixture's window, and the test then goes from dialog to
 * preview to save button and checks the store afterwards. The window must be open before preview()
 * or saveButton() is called.
 */
#include "transfers_fixture.h"

#include "ui/frame/app_bar.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/shell.h"
#include "ui/reports/report_preview.h"
#include "ui/transfers/closures.h"
#include "ui/transfers/transfer_page.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

using models::TransferScope;

// The statements open in the real preview, pushed on the shell's page stack.
class PreviewTest : public TransfersTest
{
public:
    void SetUp() override
    {
        TransfersTest::SetUp();
        // The base SetUp() has just installed a presenter that only records reports, so this has
        // to come after it.
        ui::statements::setPresenterForTests({}); // the real preview
        ui::Destination d;
        d.label = u"الترحيل"_s;
        d.icon = QStringLiteral("outbox_outlined");
        d.builder = [] { return new ui::TransferPage(TransferScope::cash); };
        m_list = {d};
    }
    ui::Shell *openShell(int width)
    {
        QWidget *w = window(width, 860);
        auto *shell = new ui::Shell(&m_list, 9, w);
        shell->resize(w->size());
        shell->show();
        settle();
        return shell;
    }
    reports::ReportPreviewPage *preview() const { return m_window->findChild<reports::ReportPreviewPage *>(); }
    QPushButton *saveButton(const QString &label) const
    {
        for (QWidget *a : preview()->appBar()->actions())
            if (a->toolTip() == label)
                return qobject_cast<QPushButton *>(a);
        return nullptr;
    }
    // The shell is given this list's address, so the list must outlive it; the base TearDown()
    // drops the window before members are destroyed.
    ui::Destinations m_list;
};

TEST_F(PreviewTest, AClosureIsSavedFromItsPreviewOnce)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        // The counts of one below hold only on a store without the light round's closures.
        if (dark)
            restart();
        ui::statements::setPresenterForTests({});
        applyLook(dark);
        openShell(dark ? 420 : 1360);
        auto *page = m_window->findChild<ui::TransferPage *>();
        ASSERT_NE(page, nullptr);
        page->showTab(2);
        settle();
        page->closures()->kindButtons().first()->click();
        settle();
        ASSERT_TRUE(answer("RangePreview"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return preview() && !preview()->pages().isEmpty(); }, 20000));
        QPushButton *save = saveButton(u"حفظ"_s);
        ASSERT_NE(save, nullptr);
        shot(m_window.get(), dark ? QStringLiteral("closure_preview_420_dark") : QStringLiteral("closure_preview_1360_light"));
        save->click();
        save->click(); // a second press while the first runs, or after it, saves nothing more
        ASSERT_TRUE(testing_support::waitUntil([&] { return preview() == nullptr || !preview()->isVisible(); }));
        settle();
        EXPECT_EQ(repo.closures(TransferScope::cash).size(), 1);
        // The page was opened on cash, yet a single save has to leave one closure in each of the
        // two scopes.
        EXPECT_EQ(repo.closures(TransferScope::electronic).size(), 1);
        EXPECT_EQ(snackText(), u"حُفظ في حافظة آذار 2026"_s);
        if (!dark) {
            page->closures()->builder()->reload();
            settle();
            shot(m_window.get(), QStringLiteral("closures_saved_1360_light"));
        }
    }
}
