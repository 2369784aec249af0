#include "data/store/folder_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cstdio>
#include <memory>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace folder_lock {
namespace {

struct Held
{
    QString folder;
    std::unique_ptr<QLockFile> lock;
    // A lock taken without QLockFile (below): its file and descriptor.
    QString path;
    int fd = -1;
};

#ifndef Q_OS_WIN
// The common case, a folder whose lock file is absent, without QLockFile:
// it syncs the new file to the disk, which costs a start 1 to 15 ms before
// its first frame, and a lock needs no sync (after a crash the file, whole or
// not, names a process that is gone). The file is what QLockFile writes
// (process id, program name, host, machine and boot) and is held with the
// same system lock, so QLockFile in another start reads it, sees a live
// holder and refuses, and takes it over once this process is gone. A lock
// file already there goes to QLockFile, which decides.
int takeFresh(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    const QByteArray contents = QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
        + QSysInfo::bootUniqueId() + '\n';
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    // Held before it is written: a QLockFile that meets the file still empty
    // may take it for stale, but cannot remove it while the lock is held. One
    // that took the system lock first decides (the file is its to remove).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    if (::write(fd, contents.constData(), size_t(contents.size())) != contents.size()) {
        ::unlink(file.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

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
    const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
#ifndef Q_OS_WIN
    if (const int fd = takeFresh(path); fd >= 0) {
        h.folder = folder;
        h.path = path;
        h.fd = fd;
        return;
    }
#endif
    auto lock = std::make_unique<QLockFile>(path);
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
#ifndef Q_OS_WIN
    if (h.fd >= 0) {
        // Removed while still held, so no other start meets it unheld.
        ::unlink(QFile::encodeName(h.path).constData());
        ::close(h.fd);
    }
#endif
    h.fd = -1;
    h.path.clear();
    h.folder.clear();
}

QString held() { return held_().folder; }

} // namespace folder_lock
