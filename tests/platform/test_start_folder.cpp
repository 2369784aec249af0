// Where the file dialogs start: the documents folder, then wherever the
// person last chose a file or folder while that folder still exists.
#include "core/platform/file_dialogs.h"
#include "core/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs a list of steps against one remembered choice, so each expected folder depends on the steps
// before it.
TEST(StartFolder, DocumentsFirstThenTheLastChosenWhileItExists)
{
    QTemporaryDir docs;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(docs.isValid() && elsewhere.isValid());
    platform::setDocumentsDir(docs.path());
    // Clears whatever choice is already held, so the first step can expect the documents folder.
    platform::forgetChoices();
    const QString inner = QDir(elsewhere.path()).filePath(QStringLiteral("سجلات"));
    ASSERT_TRUE(QDir().mkpath(inner));
    const QString file = QDir(inner).filePath(QStringLiteral("01.xlsx"));
    struct Step
    {
        const char *what;
        QString chosen; // handed to rememberChoice, none when null
        bool removeInner;
        QString expected;
    };
    const Step steps[] = {
        {"nothing chosen yet", {}, false, docs.path()},
        {"a cancel changes nothing", QString(""), false, docs.path()},
        {"a file: its folder", file, false, inner},
        {"a folder: the folder itself", elsewhere.path(), false, elsewhere.path()},
        {"a file again", file, false, inner},
        {"its folder gone: documents", {}, true, docs.path()},
    };
    for (const Step &s : steps) {
        // A null choice skips the call, so that step asks for the start folder with the state left
        // as it was.
        if (!s.chosen.isNull())
            platform::rememberChoice(s.chosen);
        if (s.removeInner) {
            ASSERT_TRUE(QDir(inner).removeRecursively());
        }
        EXPECT_EQ(platform::startFolder(), s.expected) << s.what;
    }
    // Both temporary folders go with this scope, so neither a path nor a choice may stay behind
    // for later tests.
    platform::forgetChoices();
    platform::setDocumentsDir(QString());
}
