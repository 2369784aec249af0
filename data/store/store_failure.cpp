/*
 * Turns exceptions from the store into Arabic messages for the user. text() sorts SQLite error
 * codes into a damaged file, a full disk or a file that cannot be written, and gives none for the
 * rest; openText() builds the start-up message on top of it.
 */
#include "data/store/store_failure.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace store_failure {

const QString damaged = QStringLiteral("ملف البيانات تالف ولا يمكن قراءته — لم يُغيَّر فيه شيء. لا تحذفه ولا تكتب "
                                       "فوقه، وراجع الدائرة لاسترجاع البيانات");
const QString diskFull = QStringLiteral("القرص ممتلئ فلم يُحفظ التغيير — ما حُفظ قبله باقٍ. احذف ملفات لا تحتاجها أو "
                                        "أفرغ سلة المحذوفات، ثم أعد المحاولة");
const QString cannotWrite = QStringLiteral("تعذّرت الكتابة في ملف البيانات — تأكّد من أن القرص متصل ويقبل الكتابة، ثم "
                                           "أعد المحاولة");

std::optional<QString> text(const std::exception &e)
{
    const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e);
    if (!sqlite)
        return std::nullopt;
    // The low byte is the primary code, so extended codes fall in with their family:
    // SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10, SQLITE_IOERR.
    switch (sqlite->getErrorCode() & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return damaged;
    case SQLITE_FULL:
        return diskFull;
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return cannotWrite;
    default:
        return std::nullopt;
    }
}

QString openText(const std::exception &e)
{
    const QString why = text(e).value_or(QStringLiteral("أعد تشغيل البرنامج، وإن تكرّر فراجع الدائرة"));
    // The shared text speaks of writing and trying again; at start the advice is to restart the
    // program, so it is replaced.
    if (why == cannotWrite)
        return QStringLiteral("تعذّر فتح قاعدة البيانات:\nتعذّر فتح ملف البيانات — تأكّد من أن القرص متصل ويقبل "
                              "الكتابة، ثم أعد تشغيل البرنامج");
    return QStringLiteral("تعذّر فتح قاعدة البيانات:\n") + why;
}

} // namespace store_failure
