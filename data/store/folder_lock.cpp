#include "data/store/folder_lock.h"

#include <QDir>
#include <QLockFile>

#include <cstdio>
#include <memory>

namespace folder_lock {
namespace {

struct Held
{
    QString folder;
    std::unique_ptr<QLockFile> lock;
};

Held &held_()
{
    static Held h;
    return h;
}

} // namespace

void take(const QString &folder)
{
    Held &h = held_();
    if (h.lock && h.folder == folder)
        return;
    release();
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QString::fromLatin1(fileName)));
    // Never stale by age: only a lock whose process is gone is taken over.
    // QLockFile also keeps a system lock on the file while it holds it, so a
    // live holder's lock is never removed, even when its process name does
    // not match the program name the file records.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        h.folder = folder;
        h.lock = std::move(lock);
        return;
    }
    if (lock->error() == QLockFile::LockFailedError)
        throw FolderInUse(folder);
    std::fprintf(stderr, "varnod: cannot lock the data folder %s\n", qPrintable(QDir::toNativeSeparators(folder)));
}

void release()
{
    Held &h = held_();
    h.lock.reset();
    h.folder.clear();
}

QString held() { return held_().folder; }

} // namespace folder_lock
