// A typed seal number travels into a saved file name: end to end, from the
// builder through the preview's save to the file on disk.
#include "testsupport.h"

#include "core/platform/file_dialogs.h"
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/reports/period.h"
#include "ui/reports/report_preview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Accepts the suggested path as it is.
class AcceptingDialogs : public platform::FileDialogs
{
public:
    QCoro::Task<QString> pickFolder(QString, QString) override { co_return QString(); }
    QCoro::Task<QString> saveFile(QString, QString suggestedPath, QString) override
    {
        // Recorded before the answer goes back, so the test can count the dialogs and see which
        // path was proposed.
        asked << suggestedPath;
        co_return suggestedPath;
    }
    QStringList asked;
};

} // namespace

class SealSave : public testing_support::TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
        theme::loadFonts();
        auto d = std::make_unique<AcceptingDialogs>();
        // The raw pointer is taken before ownership moves to the platform; it serves to read
        // `asked` while these dialogs stay installed.
        dialogs = d.get();
        platform::setFileDialogs(std::move(d));
        // The proposed path is expected in this temporary folder, so the test can list what was
        // written there.
        platform::setDocumentsDir(docs.path());
    }
    void TearDown() override
    {
        // The window goes while the dialogs are still installed. Deletions its objects posted are
        // then delivered by hand, before the platform's overrides and the base fixture go.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::setFileDialogs(nullptr);
        platform::setDocumentsDir({});
        TempSupport::TearDown();
    }
    AcceptingDialogs *dialogs = nullptr;
    QTemporaryDir docs;
    std::unique_ptr<QWidget> window;
};

TEST_F(SealSave, ASealWithASlashSavesOneFileInTheChosenFolder)
{
    Repo &repo = Repo::instance();
    const QString id = repo.saveReader({}, QStringLiteral("زيد"), QStringLiteral("12/3"), models::PersonRole::reader, true);
    models::Reader reader;
    // saveReader returns an id, while the report builder takes the whole record.
    for (const auto &r : repo.readers())
        if (r.id == id)
            reader = r;
    const models::Sheet sheet = repo.openSheet(models::Channel::cash, "2026-03-01");
    models::LoadSums sums;
    sums.home = 5000;
    repo.saveReaderRow(sheet.id, {}, reader, sums, 2);
    repo.setSheetReady(sheet.id, true);
    repo.transfer(models::TransferScope::cash, "2026-03-02");

    const reports::Report report = reports::monthlyReaderReport(reader, "2026-03", reports::PaySide::cash);
    // Here the slash is still in the name. Used as a path it would split into a folder
    // "varnod_reader_12" and a file "3_2026-03".
    ASSERT_EQ(report.fileName, QStringLiteral("varnod_reader_12/3_2026-03"));
    window = std::make_unique<QWidget>();
    window->resize(1000, 800);
    auto *preview = new reports::ReportPreviewPage(report, {}, window.get());
    preview->resize(1000, 800);
    window->show();
    // The pages arrive some time after the widget is made, so sharing waits until there are some.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !preview->pages().isEmpty(); }, 20000));
    auto saving = preview->share();
    ASSERT_TRUE(testing_support::waitUntil([&] { return saving.isReady(); }, 20000));

    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(QFileInfo(dialogs->asked[0]).dir().absolutePath(), QDir(docs.path()).absolutePath());
    // Folders are listed too, so a directory left by the slash would fail this just as a second
    // file would. The seal 12/3 has become 12_3.
    EXPECT_EQ(QDir(docs.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"varnod_reader_12_3_2026-03.pdf"});
    QFile pdf(QDir(docs.path()).filePath("varnod_reader_12_3_2026-03.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}
