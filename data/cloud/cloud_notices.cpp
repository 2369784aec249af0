// Notices: sent and withdrawn by the management, received, kept and marked
// read by the branch.
#include "data/cloud/management_calls.h"

#include "data/cloud/cloud_management.h"

#include "core/format.h"

#include <QJsonDocument>

using namespace models;
using namespace cloud_io;

namespace {

// Holds the branch's notices as one JSON array in the settings. refreshNotices compares against
// the same key spelled out as a literal, so both spellings must change together.
const QString kCacheKey = QStringLiteral("notices_cache");

// The cached notices as stored; empty when none or unreadable.
QJsonArray cachedNotices()
{
    const QString text = Repo::instance().setting(kCacheKey);
    if (text.isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON that is not an array counts as unreadable too, so callers can loop over the
    // result without checking it.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    return doc.array();
}

QString encoded(const QJsonArray &list) { return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)); }

} // namespace

// ---- management side -----------------------------------------------------------------------

QCoro::Task<QList<Notice>> ManagementCalls::sentNotices()
{
    if (!m_ready)
        throw RepoError(noServer);
    // Any other value of the setting, including an empty one, selects the ordinary notices.
    const bool overruns = setting("admin_mode") == QLatin1String("overruns");
    QList<Notice> out;
    try {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("select"),
                       QStringLiteral("id,branch_id,title,body,kind,created_at,follows,governorate,overruns,notice_reads(branch_id)"));
        q.addQueryItem(QStringLiteral("deleted"), QStringLiteral("eq.false"));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("created_at.desc"));
        q.addQueryItem(QStringLiteral("limit"), QStringLiteral("200"));
        const QJsonArray rows = co_await m_client->select(QStringLiteral("notices"), q);
        for (const QJsonValue &v : rows) {
            const Notice n = Notice::fromMap(v.toObject());
            // The filter runs after the fetch, so the limit of 200 counts both kinds together: 200
            // rows with 30 overruns give 30 notices in overruns mode and 170 otherwise.
            if (n.overruns == overruns)
                out.append(n);
        }
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر جلب التبليغات — تأكّد من الإنترنت"));
    }
    co_return out;
}

// The parameters are taken by value because the coroutine can outlive the caller's arguments while
// it is suspended. An empty branchId is sent as JSON null, and a title of blanks is refused.
QCoro::Task<> ManagementCalls::sendNotice(QString body, std::optional<QString> branchId, NoticeKind kind, QString title,
                                bool overruns)
{
    const QString heading = title.trimmed();
    // Checked outside the try block, whose catch-all would replace this message with the one about
    // the connection.
    if (heading.isEmpty())
        throw RepoError(QStringLiteral("اكتب عنوان التبليغ"));
    try {
        if (!m_client)
            throw RepoError(noServer);
        QJsonObject row{{QStringLiteral("branch_id"), branchId ? QJsonValue(*branchId) : QJsonValue(QJsonValue::Null)},
                        {QStringLiteral("title"), heading},
                        {QStringLiteral("body"), body.trimmed()},
                        {QStringLiteral("kind"), name(kind)}};
        // The field is left out of the row for ordinary notices instead of being sent as false.
        if (overruns)
            row.insert(QStringLiteral("overruns"), true);
        QJsonArray rows;
        rows.append(row);
        co_await m_client->insert(QStringLiteral("notices"), rows);
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر إرسال التبليغ — تأكّد من الإنترنت"));
    }
}

QCoro::Task<> ManagementCalls::sendWarning(QString branchId, QList<PendingDay> days)
{
    co_await sendNotice(warningBody(days), branchId, NoticeKind::warning, QStringLiteral("تحذير — يرجى الترحيل"));
}

// Builds one bullet line per pending day between a fixed heading and a fixed closing request. With
// no days the two are still returned, with an empty line between them.
QString ManagementCalls::warningBody(const QList<PendingDay> &days)
{
    QStringList lines;
    for (const PendingDay &d : days) {
        const QDate date = json::dayOf(d.day);
        // Zero padding keeps the width fixed: 5 March 2024 is written 2024/03/05.
        const QString written = QStringLiteral("%1/%2/%3")
                                    .arg(date.year(), 4, 10, QLatin1Char('0'))
                                    .arg(date.month(), 2, 10, QLatin1Char('0'))
                                    .arg(date.day(), 2, 10, QLatin1Char('0'));
        lines.append(QStringLiteral("• ") + format::weekdayName(date.dayOfWeek()) + QLatin1Char(' ') + written
                     + QStringLiteral(" — ") + d.section() + QStringLiteral(": ") + format::money(d.amount)
                     + QStringLiteral(" د.ع"));
    }
    return QStringLiteral("لديكم مبالغ مستلمة متأخرة عن الترحيل:") + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))
         + QLatin1Char('\n')
         + QStringLiteral("يرجى ترحيلها خلال يومي دوام: اليوم والذي يليه مباشرة، وإلا يُستدعى أمين الصندوق لتقديم أسباب التأخير.");
}

// The row is flagged, not removed. Both fetches ask for deleted = false, so the notice drops out
// of the management list at the next fetch, while a branch keeps its cached copy until
// refreshNotices succeeds.
QCoro::Task<> ManagementCalls::withdrawNotice(QString id)
{
    try {
        if (!m_client)
            throw RepoError(noServer);
        QUrlQuery f;
        f.addQueryItem(QStringLiteral("id"), QStringLiteral("eq.") + id);
        const QJsonObject values{{QStringLiteral("deleted"), true}};
        co_await m_client->update(QStringLiteral("notices"), f, values);
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر سحب التبليغ — تأكّد من الإنترنت"));
    }
}

// ---- branch side --------------------------------------------------------------------------

QList<Notice> ManagementCalls::notices()
{
    const bool overruns = Repo::instance().setting(QStringLiteral("branch_mode")) == QLatin1String("overruns");
    QList<Notice> out;
    try {
        for (const QJsonValue &v : cachedNotices()) {
            const Notice n = Notice::fromMap(v.toObject());
            if (n.overruns == overruns)
                out.append(n);
        }
    } catch (...) {
        return {};
    }
    return out;
}

// Counts through notices(), so unread notices of the other mode are left out. Each call parses the
// cache again.
int ManagementCalls::unreadNotices()
{
    int n = 0;
    for (const Notice &notice : notices())
        if (!notice.read)
            ++n;
    return n;
}

// Marks the cache first and then tells the server, so the notices show as read even when offline.
// refreshNotices rebuilds the flags from the server, so a mark that never arrived turns unread
// again and is sent by the next call.
QCoro::Task<> ManagementCalls::markNoticesRead()
{
    const QString branchId = setting("branch_id");
    // Only the notices this branch mode shows were opened, so only they are
    // reported; the other mode's are marked here for now and the next
    // refresh brings back their state on the server.
    bool anyUnread = false;
    QJsonArray marks;
    // The marks are collected before the cache is rewritten, since afterwards notices() would
    // report nothing as unread.
    for (const Notice &n : notices()) {
        if (n.read)
            continue;
        anyUnread = true;
        // A notice without an id cannot be reported, but it still counts as unread and gets its
        // local mark.
        if (!n.id.isEmpty())
            marks.append(QJsonObject{{QStringLiteral("notice_id"), n.id}, {QStringLiteral("branch_id"), branchId}});
    }
    if (!anyUnread || branchId.isEmpty())
        co_return;

    QJsonArray cache = cachedNotices();
    for (qsizetype i = 0; i < cache.size(); ++i) {
        QJsonObject o = cache.at(i).toObject();
        o.insert(QStringLiteral("read"), true);
        cache.replace(i, o);
    }
    Repo::instance().saveSettings({{kCacheKey, encoded(cache)}});

    if (!m_client || marks.isEmpty())
        co_return;
    // The retry is only noted in the handler, because C++ does not allow co_await inside a catch
    // block.
    bool oneByOne = false;
    try {
        co_await m_client->insert(QStringLiteral("notice_reads"), marks);
    } catch (const BackendError &e) {
        // Some were marked already (another device of the branch): the
        // others then go one by one.
        oneByOne = e.refused() && e.code() == QLatin1String("23505");
    } catch (...) {
        // The local marks stay; the server learns of them next time.
    }
    if (!oneByOne)
        co_return;
    // Each mark has its own try block, so a duplicate fails alone and the remaining marks are
    // still sent.
    for (const QJsonValue &mark : marks) {
        try {
            QJsonArray one;
            one.append(mark);
            co_await m_client->insert(QStringLiteral("notice_reads"), one);
        } catch (...) {
        }
    }
}

// Replaces the cache with the server's latest notices of both modes; notices() picks the mode
// later. Without a branch id or a client it does nothing.
QCoro::Task<> ManagementCalls::refreshNotices()
{
    const QString branchId = setting("branch_id");
    if (branchId.isEmpty() || !m_client)
        co_return;
    try {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("select"),
                       QStringLiteral("id,branch_id,title,body,kind,created_at,overruns,notice_reads(branch_id)"));
        q.addQueryItem(QStringLiteral("deleted"), QStringLiteral("eq.false"));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("created_at.desc"));
        q.addQueryItem(QStringLiteral("limit"), QStringLiteral("100"));
        const QJsonArray rows = co_await m_client->select(QStringLiteral("notices"), q);
        QJsonArray cache;
        for (const QJsonValue &v : rows) {
            QJsonObject o = v.toObject();
            bool read = false;
            // The nested list of readers is reduced to one flag for this branch: readers A and B
            // give read = true for branch B and false for branch C. The list is then dropped, so
            // another branch's reading does not change the cached text.
            for (const QJsonValue &r : o.value(QStringLiteral("notice_reads")).toArray())
                read = read || r.toObject().value(QStringLiteral("branch_id")).toString() == branchId;
            o.remove(QStringLiteral("notice_reads"));
            o.insert(QStringLiteral("read"), read);
            cache.append(o);
        }
        const QString text = encoded(cache);
        // QJsonObject keeps its keys sorted, so equal content gives equal text and an unchanged
        // list causes no write to the settings.
        if (text != setting("notices_cache"))
            Repo::instance().saveSettings({{kCacheKey, text}});
    } catch (...) {
        // The cache stays as it was.
    }
}
