// One program per data folder, with real processes: this test program runs
// itself a second time as the program that holds the folder.
#include "testsupport.h"

#include "core/platform/single_program.h"
#include "data/cloud/cloud.h"
#include "data/store/folder_lock.h"
#include "data/store/repo.h"
#include "app/main.h"

#include <QLockFile>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QProcess>
#include <QPushButton>

#include <cstdio>
#include <memory>

using namespace testing_support;

namespace {

const char *const kHoldEnv = "VARNOD_TEST_HOLD_SUPPORT";

class SecondStart : public TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        Cloud::instance().resetForTests();
    }
    void TearDown() override
    {
        stopHolder();
        qDeleteAll(QCoreApplication::instance()->findChildren<platform::ProgramChannel *>());
        Cloud::instance().resetForTests();
        TempSupport::TearDown();
    }

    // Starts the program that holds this test's data folder; true once it
    // has opened its store.
    bool startHolder()
    {
        m_holder = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHoldEnv), platform::supportDir());
        m_holder->setProcessEnvironment(env);
        m_holder->setProcessChannelMode(QProcess::SeparateChannels);
        m_holder->start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=SecondStart.HolderOfTheFolder")});
        return readHolder("ready");
    }
    // Waits for a line of the holder's.
    bool readHolder(const QByteArray &line, int ms = 20000)
    {
        return waitUntil(
            [&] {
                m_heard += m_holder->readAllStandardOutput();
                return m_heard.contains(line + '\n') || m_holder->state() == QProcess::NotRunning;
            },
            ms)
            && m_heard.contains(line + '\n');
    }
    void stopHolder()
    {
        if (!m_holder)
            return;
        m_holder->kill();
        m_holder->waitForFinished(5000);
        m_holder.reset();
        m_heard += '\n';
        for (const QByteArray &line : m_heard.split('\n')) {
            if (line.startsWith("dir /"))
                QDir(QString::fromLocal8Bit(line.mid(4))).removeRecursively();
            // Killed, the holder leaves its channel's socket behind.
            if (line.startsWith("channel "))
                QLocalServer::removeServer(QString::fromLocal8Bit(line.mid(8)));
        }
    }

    std::unique_ptr<QProcess> m_holder;
    QByteArray m_heard;
};

// The channel a started program listens on, once it listens.
platform::ProgramChannel *listeningChannel()
{
    auto *channel = QCoreApplication::instance()->findChild<platform::ProgramChannel *>();
    return channel && channel->listening() ? channel : nullptr;
}

} // namespace

// The holder's side, run only inside the process the tests start.
TEST_F(SecondStart, HolderOfTheFolder)
{
    const QString support = qEnvironmentVariable(kHoldEnv);
    if (support.isEmpty())
        GTEST_SKIP() << "run by the tests below as the program that holds a folder";
    platform::setSupportDir(support);
    ASSERT_EQ(prepareApplication(), nullptr);
    ASSERT_TRUE(waitUntil([] { return listeningChannel() != nullptr; })) << "the channel is made after the first frame";
    auto *channel = listeningChannel();
    QObject::connect(channel, &platform::ProgramChannel::asked, [] {
        std::printf("asked\n");
        std::fflush(stdout);
    });
    // Killed, this process never removes its own temporary folder: the test
    // that started it does.
    std::printf("dir %s\nchannel %s\nready\n", qPrintable(this->support()),
                qPrintable(platform::programChannel(Repo::instance().dataFolder())));
    std::fflush(stdout);
    waitUntil([] { return false; }, 120000); // until killed
}

TEST_F(SecondStart, IsRefusedInArabicAndBringsTheRunningProgramForward)
{
    if (!qEnvironmentVariableIsEmpty(kHoldEnv))
        GTEST_SKIP();
    ASSERT_TRUE(startHolder()) << m_heard.toStdString() << m_holder->readAllStandardError().toStdString();
    const QString db = QDir(platform::supportDir()).filePath(QStringLiteral("varnod.db"));
    const QByteArray before = [&] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const std::unique_ptr<QWidget> refused(prepareApplication());
    ASSERT_TRUE(refused) << "a second start over the same folder goes no further";
    EXPECT_EQ(refused->objectName(), "SecondStart");
    EXPECT_TRUE(refused->property("forwarded").toBool());
    EXPECT_EQ(refused->findChild<QLabel *>(QStringLiteral("title"))->text(),
              QStringLiteral("البرنامج مفتوح مسبقاً على بيانات هذا الجهاز"));
    EXPECT_TRUE(refused->findChild<QLabel *>(QStringLiteral("line"))->text().startsWith(QStringLiteral("أُظهرت نافذته")));
    EXPECT_TRUE(refused->findChild<QPushButton *>(QStringLiteral("close")));
    if (const QByteArray dir = qgetenv("VARNOD_SHOTS"); !dir.isEmpty()) {
        refused->show();
        QCoreApplication::processEvents();
        refused->grab().save(QString::fromUtf8(dir) + QStringLiteral("/second_start.png"));
    }
    EXPECT_TRUE(readHolder("asked")) << "the running program was asked to come forward";
    EXPECT_FALSE(Repo::instance().isOpen()) << "the store is not opened under the running program";
    EXPECT_FALSE(Cloud::instance().ready());
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "nothing was written to the held database";

    // Another data folder (a second device tried on this machine) starts.
    platform::setSupportDir(path(QStringLiteral("other")));
    EXPECT_EQ(prepareApplication(), nullptr);
    EXPECT_TRUE(Repo::instance().isOpen());
}

TEST_F(SecondStart, TakesOverTheLockOfAProgramThatWasKilled)
{
    if (!qEnvironmentVariableIsEmpty(kHoldEnv))
        GTEST_SKIP();
    ASSERT_TRUE(startHolder()) << m_heard.toStdString();
    const QString lock = QDir(platform::supportDir()).filePath(QString::fromLatin1(folder_lock::fileName));
    ASSERT_TRUE(QFileInfo::exists(lock));
    m_holder->kill(); // SIGKILL: the lock file and the channel's socket stay behind
    ASSERT_TRUE(m_holder->waitForFinished(5000));
    ASSERT_TRUE(QFileInfo::exists(lock)) << "a killed program leaves its lock";

    EXPECT_EQ(prepareApplication(), nullptr) << "the stale lock is taken over";
    EXPECT_TRUE(Repo::instance().isOpen());
    EXPECT_TRUE(waitUntil([] { return listeningChannel() != nullptr; }))
        << "the socket the killed program left is replaced";

    // A normal end lets go of the folder.
    folder_lock::release();
    EXPECT_FALSE(QFileInfo::exists(lock));
}

// The lock a start takes is the file and system lock QLockFile knows, so a
// start of an earlier version (or QLockFile in a second start) sees a live
// holder; this process refuses it too while it holds it.
TEST_F(SecondStart, TheLockIsOneQLockFileReadsAsThisLiveProcess)
{
    if (!qEnvironmentVariableIsEmpty(kHoldEnv))
        GTEST_SKIP();
    folder_lock::take(platform::supportDir());
    const QString lock = QDir(platform::supportDir()).filePath(QString::fromLatin1(folder_lock::fileName));
    QLockFile other(lock);
    other.setStaleLockTime(0);
    EXPECT_FALSE(other.tryLock(0)) << "a live holder's lock is not taken";
    EXPECT_EQ(other.error(), QLockFile::LockFailedError);
    qint64 pid = 0;
    QString host, program;
    ASSERT_TRUE(other.getLockInfo(&pid, &host, &program));
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
    EXPECT_EQ(program, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_TRUE(QFileInfo::exists(lock)) << "the refused attempt left the lock alone";
    folder_lock::release();
    EXPECT_FALSE(QFileInfo::exists(lock));
    EXPECT_TRUE(other.tryLock(0)) << "a released folder is free";
}

// A normal end puts the store's log into the database, so the next start
// reads none through before its first frame, and lets go of the folder;
// every row is still there at the next open.
TEST_F(SecondStart, ANormalEndLeavesNoLogAndNoLock)
{
    if (!qEnvironmentVariableIsEmpty(kHoldEnv))
        GTEST_SKIP();
    openRepo();
    Repo &repo = Repo::instance();
    repo.saveSettings({{QStringLiteral("branch_name"), QStringLiteral("فرع الكرخ")}});
    const QString db = repo.dbPath();
    const QString lock = QDir(platform::supportDir()).filePath(QString::fromLatin1(folder_lock::fileName));
    ASSERT_GT(QFileInfo(db + QStringLiteral("-wal")).size(), 0);
    endRun();
    EXPECT_EQ(QFileInfo(db + QStringLiteral("-wal")).size(), 0) << "the log stays for the next start to read";
    EXPECT_FALSE(QFileInfo::exists(lock));
    repo.open(db);
    EXPECT_EQ(repo.setting(QStringLiteral("branch_name")), QStringLiteral("فرع الكرخ"));
    EXPECT_TRUE(QFileInfo::exists(lock));
}

TEST_F(SecondStart, TheStoreLockFollowsAMoveOfTheDataFolder)
{
    if (!qEnvironmentVariableIsEmpty(kHoldEnv))
        GTEST_SKIP();
    openRepo();
    const QString oldLock = QDir(platform::supportDir()).filePath(QString::fromLatin1(folder_lock::fileName));
    ASSERT_TRUE(QFileInfo::exists(oldLock));
    QDir().mkpath(path(QStringLiteral("D")));
    const QString moved = Repo::instance().moveDataTo(path(QStringLiteral("D")));
    EXPECT_FALSE(QFileInfo::exists(oldLock));
    EXPECT_TRUE(QFileInfo::exists(QDir(moved).filePath(QString::fromLatin1(folder_lock::fileName))));
}
