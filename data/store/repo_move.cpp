// Moving the data folder to another place (another drive, usually), so the
// books survive a reinstallation of the computer.

#include "data/store/repo.h"

#include "data/store/folder_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace {

std::function<bool(const QString &, const QString &)> &copier()
{
    static std::function<bool(const QString &, const QString &)> f;
    return f;
}

bool copyFile(const QString &from, const QString &to)
{
    if (copier())
        return copier()(from, to);
    return QFile::copy(from, to);
}

bool samePath(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    const QString pa = fa.exists() ? fa.canonicalFilePath() : QDir::cleanPath(fa.absoluteFilePath());
    const QString pb = fb.exists() ? fb.canonicalFilePath() : QDir::cleanPath(fb.absoluteFilePath());
#ifdef Q_OS_WIN
    return pa.compare(pb, Qt::CaseInsensitive) == 0;
#else
    return pa == pb;
#endif
}

const char *const kCompanions[] = {"-wal", "-shm"};

} // namespace

void Repo::setMoveCopierForTests(std::function<bool(const QString &, const QString &)> f)
{
    copier() = std::move(f);
}

QString Repo::moveDataTo(const QString &folder)
{
    const QString target = QDir(folder).filePath(dataFolderName());
    const QString newFile = QDir(target).filePath(QString::fromLatin1(dbFileName));
    if (samePath(newFile, m_dbPath))
        throw RepoError(QStringLiteral("البيانات محفوظة في هذا المكان أصلاً"));
    if (QFileInfo::exists(newFile))
        throw RepoError(QStringLiteral("يوجد ملف بيانات للبرنامج في هذا المكان — اختر مجلداً آخر"));
    const bool targetExisted = QFileInfo(target).isDir();
    if (!QDir().mkpath(target))
        throw RepoError(QStringLiteral("تعذّر إنشاء المجلد — اختر قرصاً أو مجلداً آخر"));

    // The store's API is synchronous on the UI thread, so nothing else can
    // reach the database while it is closed here.
    const QString old = m_dbPath;
    const QString pointer = pointerPath();
    std::optional<QByteArray> oldPointer;
    if (QFileInfo::exists(pointer)) {
        QFile f(pointer);
        if (f.open(QIODevice::ReadOnly))
            oldPointer = f.readAll();
    }
    closeDb();

    // Whatever fails from here on, the old file is opened again as it was
    // and no half-made copy is left for the drive search to find.
    bool pointerWritten = false;
    const auto undo = [&] {
        QFile::remove(newFile);
        for (const char *suffix : kCompanions)
            QFile::remove(newFile + QLatin1String(suffix));
        if (!targetExisted)
            QDir().rmdir(target);
        if (!pointerWritten)
            return;
        if (oldPointer) {
            QSaveFile out(pointer);
            if (out.open(QIODevice::WriteOnly)) {
                out.write(*oldPointer);
                out.commit();
            }
        } else {
            QFile::remove(pointer);
        }
    };

    bool copied = copyFile(old, newFile);
    for (const char *suffix : kCompanions) {
        const QString from = old + QLatin1String(suffix);
        if (copied && QFileInfo::exists(from))
            copied = copyFile(from, newFile + QLatin1String(suffix));
    }
    if (!copied) {
        undo();
        open(old);
        throw RepoError(QStringLiteral("تعذّر نسخ البيانات إلى المكان الجديد"));
    }

    try {
        QDir().mkpath(QFileInfo(pointer).absolutePath());
        QSaveFile out(pointer);
        if (!out.open(QIODevice::WriteOnly) || out.write(QDir::toNativeSeparators(target).toUtf8()) < 0 ||
            !out.commit())
            throw RepoError(QStringLiteral("تعذّر حفظ موقع البيانات الجديد — لم تُنقل البيانات"));
        pointerWritten = true;
        open(newFile);
    } catch (...) {
        // The new folder's lock goes too, or its folder could not be removed.
        closeDb();
        folder_lock::release();
        undo();
        open(old);
        throw;
    }

    // The old file is set aside, never deleted; a failed rename is harmless
    // because the pointer already names the new place.
    QFile::rename(old, old + QStringLiteral(".نقلت"));
    notify();
    return target;
}
