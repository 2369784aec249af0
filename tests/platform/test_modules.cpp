// The parts loaded at their first use: a module that is missing or is not
// one fails the call that needed it, as the service it stands for fails, and
// the next call tries again; none of it crashes the program.
#include "core/platform/modules.h"
#include "core/platform/platform.h"
#include "core/platform/secure_store.h"
#include "core/zip.h"
#include "wait_for.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QString buildDir() { return qEnvironmentVariable("VARNOD_BUILD_DIR", platform::moduleFolder()); }

// What a call that threw said, or nothing.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        testing_support::waitFor(std::move(task));
    } catch (const std::runtime_error &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(Modules, AKeyringModuleThatIsMissingOrForeignFailsEachCallAsAnUnreachableKeyring)
{
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("libvarnod_keyring.so"));
    const std::unique_ptr<platform::SecureStore> store = platform::keychainStore(missing);
    for (int call = 0; call < 2; ++call) // the second call loads again, and fails again
        EXPECT_TRUE(failureOf(store->read(QStringLiteral("varnod_session")))
                        .startsWith(QStringLiteral("the keyring module is not installed")));
    EXPECT_TRUE(failureOf(store->write(QStringLiteral("k"), QStringLiteral("v")))
                    .startsWith(QStringLiteral("the keyring module is not installed")));
    EXPECT_TRUE(failureOf(store->remove(QStringLiteral("k"))).startsWith(QStringLiteral("the keyring module is not installed")));

    // A library that holds no store is no keyring module.
    const std::unique_ptr<platform::SecureStore> foreign =
        platform::keychainStore(QDir(buildDir()).filePath(QStringLiteral("libvarnod_zip.so")));
    EXPECT_TRUE(failureOf(foreign->read(QStringLiteral("k"))).endsWith(QStringLiteral("is not a keyring module")));
}

TEST(Modules, AZipModuleThatIsMissingFailsTheCallAndTheNextCallLoadsItAgain)
{
    QTemporaryDir dir;
    zip::useModule(QDir(dir.path()).filePath(QStringLiteral("libvarnod_zip.so")));
    EXPECT_THROW(zip::writer(), platform::PlatformError);
    try {
        zip::reader("PK", {});
        ADD_FAILURE() << "a missing module read";
    } catch (const platform::PlatformError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ZIP archives are not installed"))) << e.what();
    }

    zip::useModule({});
    const std::unique_ptr<zip::Writer> writer = zip::writer();
    writer->add({QStringLiteral("a/ب.txt"), "one", QDateTime::currentDateTime(), QFileDevice::ReadOwner});
    writer->add({QStringLiteral("a/"), {}, QDateTime::currentDateTime(), QFileDevice::ReadOwner});
    writer->add({QStringLiteral("c.txt"), "three", QDateTime::currentDateTime(), QFileDevice::ReadOwner});
    const QByteArray bytes = writer->finish();
    const std::unique_ptr<zip::Reader> read = zip::reader(bytes, {1 << 20, 1 << 20, 100, 1 << 20});
    ASSERT_TRUE(read);
    ASSERT_EQ(read->entries().size(), 2) << "the folder is never listed";
    EXPECT_EQ(read->entries().first().name, QStringLiteral("a/ب.txt"));
    ASSERT_TRUE(read->open(0));
    char data[16];
    EXPECT_EQ(read->read(data, sizeof data), 3);
    EXPECT_EQ(QByteArray(data, 3), QByteArray("one"));
    EXPECT_EQ(read->read(data, sizeof data), 0);

    int error = 0;
    EXPECT_FALSE(zip::reader("no archive", {}, &error));
    EXPECT_NE(error, 0);
}

} // namespace
