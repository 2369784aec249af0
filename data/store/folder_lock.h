#pragma once

#include "data/store/repo_error.h"

#include <QString>

// One program per data folder: the store locks the folder it opens
// (`varnod.lock`) for as long as it is open there. The lock names this
// process; one whose process is gone (a crash, a kill) is taken over.
namespace folder_lock {

inline constexpr const char *fileName = "varnod.lock";

// Takes the lock of `folder`, letting go of any other folder's lock this
// process holds; nothing when it already holds this one. Throws FolderInUse
// while another running program holds it. A folder where no lock can be
// written (read-only media) is not refused: the database says whether it
// can be used.
void take(const QString &folder);
// Lets go of the lock held, if any.
void release();
// The folder whose lock this process holds, or "".
QString held();

} // namespace folder_lock

// Another running program uses the data folder (it holds the folder's lock).
class FolderInUse : public RepoError
{
public:
    explicit FolderInUse(const QString &folder)
        : RepoError(QStringLiteral("البرنامج مفتوح مسبقاً على هذه البيانات — لا يعمل برنامجان على مجلد بيانات واحد"))
        , m_folder(folder)
    {
    }
    // The data folder in use.
    const QString &folder() const { return m_folder; }

private:
    QString m_folder;
};
