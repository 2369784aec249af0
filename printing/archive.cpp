/*
 * Turns stored rows into a ZIP of CSV texts, for one year or for everything. A source walks the
 * shared part list and fills one Part per table, from the device's store in BranchArchive or
 * through the two loaders in ServerArchive. zipArchive then writes each Part through labelOf,
 * value and cell, in that order of escaping, and adds the read-me once the row counts are known.
 * Reading finishes before zipping starts, because zipArchiveAsync hands its worker owned data and
 * no store or loader.
 */
#include "printing/archive.h"

#include "core/format.h"
#include "data/cloud/updates.h"
#include "data/records/models.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "printing/worker.h"

#include "core/zip.h"

#include <QDate>
#include <QFileDevice>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>


#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace archive {

namespace {

// The byte order mark put in front of each text, which becomes the bytes EF BB BF in UTF-8 and
// lets a spreadsheet program recognise the encoding, without which Arabic headers may be read in a
// local code page.
const QChar bom(0xFEFF);
// The longest text one string constant of a spreadsheet formula holds.
constexpr qsizetype kFormulaTextPiece = 255;


// The prefix 00 puts the read-me ahead of parts 01 to 10 in a listing sorted by name, although it
// is the last entry added.
QString readMeName() { return u"00 اقرأني.txt"_s; }

// Entry permissions rw-r--r--.
constexpr QFileDevice::Permissions entryPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Stamps the entry with the local time of this call, so entries of one archive can carry slightly
// different times.
void addEntry(zip::Writer &archive, const QString &name, const QByteArray &bytes)
{
    archive.add({name, bytes, format::localNow(), entryPermissions});
}

// Finds a header in three steps: the caller's extra labels, then the shared map, then the column
// name itself. A column that neither map knows therefore still gets a header, its raw name, and
// the header row keeps as many cells as the data rows.
QString labelOf(const QString &column, const QHash<QString, QString> &extra)
{
    if (const auto it = extra.constFind(column); it != extra.cend())
        return it.value();
    return labels().value(column, column);
}

// What a spreadsheet reads as the start of a formula.
bool formulaLead(const QString &text)
{
    // front() needs a non-empty text, so this test has to come first. It also makes an empty text
    // count as harmless, which keeps it out of asTextFormula.
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// A text a spreadsheet program could read as something else: a formula, a
// flag, or (holding a digit) a number, a date, a time, a fraction or a
// percentage ("12/3" is the third of December, "2026-03-1" a date, "0123"
// the number 123). A long text of words and digits is none of these.
bool readAsOther(const QString &text)
{
    if (formulaLead(text))
        return true;
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0 || text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return true;
    // This comes after the formula test on purpose: a long text starting with "=" has already been
    // caught above, while a long note that merely holds a digit is left as plain text.
    if (text.size() > kFormulaTextPiece)
        return false;
    // isDigit() accepts every Unicode decimal digit, so Arabic-Indic digits count as well. One
    // digit anywhere is enough: "A5" is wrapped, "abc" is not.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// The text as the formula ="…", the one form every spreadsheet program shows
// as that very text: the text is a string constant inside it, so nothing of
// it runs. A constant holds at most 255 characters, so longer texts are
// joined from pieces.
QString asTextFormula(const QString &text)
{
    // Expects a non-empty text, since an empty one would give a bare "="; value() ensures this by
    // asking readAsOther first. More than one piece arises only for a long text with a formula
    // lead: 300 characters starting with "=" give pieces of 255 and 45 joined by "&".
    QStringList pieces;
    for (qsizetype at = 0; at < text.size(); at += kFormulaTextPiece) {
        QString piece = text.mid(at, kFormulaTextPiece);
        // Quotes are doubled after the cut, so a doubled pair cannot be split between two pieces.
        // The limit applies to the constant's value, so the written piece may be longer than 255.
        // The text a"b becomes ="a""b".
        piece.replace(u"\""_s, u"\"\""_s);
        pieces << u'"' + piece + u'"';
    }
    return u'=' + pieces.join(u'&');
}

} // namespace

// The list is built on the first call and shared by reference afterwards. Its order is the order
// of the parts and of their lines in the read-me. Each filter holds exactly one placeholder, bound
// to a pattern such as "2026%", so the filtered columns must be texts that begin with the
// four-digit year.
const QList<PartSpec> &partSpecs()
{
    static const QList<PartSpec> specs = [] {
        // Rows of these tables are placed in a year by the day of their sheet, not by their own
        // entry time. The server column beside it is created_at, so a row entered in January 2026
        // for a sheet of December 2025 belongs to 2025 in a branch archive and to 2026 in a server
        // archive.
        const QString bySheetDay = QStringLiteral("sheet_id IN (SELECT id FROM sheets WHERE date LIKE ?)");
        const QString date = QStringLiteral("date");
        return QList<PartSpec>{
            {u"01 الكشوفات اليومية"_s, QStringLiteral("sheets"), QStringLiteral("date LIKE ?"), date},
            {u"02 مبالغ قارئي المقياس"_s, QStringLiteral("reader_rows"), bySheetDay, QStringLiteral("created_at")},
            {u"03 القوائم المدفوعة في الصندوق"_s, QStringLiteral("payments"), bySheetDay,
             QStringLiteral("created_at")},
            {u"04 الكلف"_s, QStringLiteral("costs"), QStringLiteral("date LIKE ?"), date},
            {u"05 الترحيلات"_s, QStringLiteral("transfers"), QStringLiteral("date LIKE ?"), date},
            {u"06 الغلق النصف شهري والشهري"_s, QStringLiteral("closures"), QStringLiteral("date_from LIKE ?"),
             QStringLiteral("date_from")},
            {u"07 كشوفات قارئي المقياس عند الحاسبة"_s, QStringLiteral("reader_days"), QStringLiteral("date LIKE ?"),
             date},
            {u"08 قوائم قارئي المقياس"_s, QStringLiteral("bills"), QStringLiteral("taken_at LIKE ?"),
             QStringLiteral("taken_at")},
            {u"09 سجل التعديلات"_s, QStringLiteral("bill_edits"),
             QStringLiteral("bill_id IN (SELECT id FROM bills WHERE taken_at LIKE ?)"), QStringLiteral("created_at")},
            {u"10 قارئو المقياس وأمناء الصندوق"_s, QStringLiteral("readers"), QString(), std::nullopt},
        };
    }();
    return specs;
}

// One map serves all tables, so a column name has the same header wherever it appears. A new
// column works without an entry here, but shows its raw name.
const QHash<QString, QString> &labels()
{
    static const QHash<QString, QString> map{
        {QStringLiteral("id"), QStringLiteral("المعرّف")},
        {QStringLiteral("channel"), QStringLiteral("القسم")},
        {QStringLiteral("date"), QStringLiteral("التاريخ")},
        {QStringLiteral("status"), QStringLiteral("الحالة")},
        {QStringLiteral("transfer_id"), QStringLiteral("رقم الترحيل")},
        {QStringLiteral("sheet_id"), QStringLiteral("رقم الكشف")},
        {QStringLiteral("reader_id"), QStringLiteral("رقم قارئ المقياس")},
        {QStringLiteral("reader_name"), QStringLiteral("قارئ المقياس")},
        {QStringLiteral("seal_no"), QStringLiteral("رقم الختم")},
        {QStringLiteral("home_amount"), QStringLiteral("منزلي")},
        {QStringLiteral("commercial_amount"), QStringLiteral("تجاري")},
        {QStringLiteral("agricultural_amount"), QStringLiteral("زراعي")},
        {QStringLiteral("government_amount"), QStringLiteral("حكومي")},
        {QStringLiteral("high_amount"), QStringLiteral("أحمال عالية — صناعي")},
        {QStringLiteral("high_commercial_amount"), QStringLiteral("أحمال عالية — تجاري")},
        {QStringLiteral("receipts"), QStringLiteral("عدد القوائم")},
        {QStringLiteral("held"), QStringLiteral("مستبعد من الترحيل")},
        {QStringLiteral("owner_name"), QStringLiteral("اسم المشترك")},
        {QStringLiteral("account_no"), QStringLiteral("رقم الحساب")},
        {QStringLiteral("account_type"), QStringLiteral("نوع الحساب")},
        {QStringLiteral("amount"), QStringLiteral("المبلغ")},
        {QStringLiteral("cashier_id"), QStringLiteral("رقم أمين الصندوق")},
        {QStringLiteral("cashier_name"), QStringLiteral("أمين الصندوق")},
        {QStringLiteral("type"), QStringLiteral("نوع الكلفة")},
        {QStringLiteral("name"), QStringLiteral("الاسم")},
        {QStringLiteral("notes"), QStringLiteral("ملاحظات")},
        {QStringLiteral("meter_size"), QStringLiteral("حجم المقياس")},
        {QStringLiteral("meter_cost"), QStringLiteral("كلفة المقياس")},
        {QStringLiteral("inspection_fee"), QStringLiteral("أجور الكشف")},
        {QStringLiteral("labor_fee"), QStringLiteral("أجور العمل")},
        {QStringLiteral("rename_fee"), QStringLiteral("إبدال الاسم")},
        {QStringLiteral("close_home_fee"), QStringLiteral("غلق منزلي")},
        {QStringLiteral("close_commercial_fee"), QStringLiteral("غلق تجاري")},
        {QStringLiteral("ready"), QStringLiteral("مجهّزة للترحيل")},
        {QStringLiteral("scope"), QStringLiteral("النطاق")},
        {QStringLiteral("kind"), QStringLiteral("النوع")},
        {QStringLiteral("date_from"), QStringLiteral("من تاريخ")},
        {QStringLiteral("date_to"), QStringLiteral("إلى تاريخ")},
        {QStringLiteral("active"), QStringLiteral("فعّال")},
        {QStringLiteral("role"), QStringLiteral("الصفة")},
        {QStringLiteral("pay"), QStringLiteral("نوع الاستلام")},
        {QStringLiteral("overrun"), QStringLiteral("نظام المتجاوزين")},
        {QStringLiteral("bills_count"), QStringLiteral("عدد القوائم")},
        {QStringLiteral("sent_at"), QStringLiteral("وقت الإرسال للمدقق")},
        {QStringLiteral("audited_at"), QStringLiteral("وقت التدقيق")},
        {QStringLiteral("audited_by_name"), QStringLiteral("المدقق")},
        {QStringLiteral("cashbox_at"), QStringLiteral("وقت الإرسال للصندوق")},
        {QStringLiteral("received_at"), QStringLiteral("وقت الاستلام")},
        {QStringLiteral("received_sheet_id"), QStringLiteral("الكشف الذي دخل فيه")},
        {QStringLiteral("printed_total"), QStringLiteral("المجموع المطلوب")},
        {QStringLiteral("partial"), QStringLiteral("قسط")},
        {QStringLiteral("taken_at"), QStringLiteral("وقت الاستلام من المواطن")},
        {QStringLiteral("half"), QStringLiteral("نصف الشهر")},
        {QStringLiteral("scanned"), QStringLiteral("مصوّرة")},
        {QStringLiteral("day_id"), QStringLiteral("كشف القارئ")},
        {QStringLiteral("bill_id"), QStringLiteral("رقم القائمة")},
        {QStringLiteral("field"), QStringLiteral("الحقل")},
        {QStringLiteral("old_value"), QStringLiteral("القيمة السابقة")},
        {QStringLiteral("new_value"), QStringLiteral("القيمة الجديدة")},
        {QStringLiteral("edited_by_name"), QStringLiteral("عدّلها")},
        {QStringLiteral("editor_role"), QStringLiteral("صفة المعدّل")},
        {QStringLiteral("created_at"), QStringLiteral("وقت الإدخال")},
        {QStringLiteral("updated_at"), QStringLiteral("آخر تعديل")},
    };
    return map;
}

// These keys are made by ServerArchive::readParts and are not columns of the backend. Both places
// must use the same spelling, or the headers fall back to the raw keys.
const QHash<QString, QString> &serverLabels()
{
    static const QHash<QString, QString> map{
        {QStringLiteral("_branch"), u"الفرع"_s},
        {QStringLiteral("_governorate"), u"المحافظة"_s},
    };
    return map;
}

QString cell(const QString &text)
{
    // Leaves a text without special characters untouched, so numbers reach the file bare and can
    // be summed.
    if (!text.contains(u'"') && !text.contains(u',') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    // Doubling the inner quotes must come before the outer pair is added, or the outer pair would
    // be doubled too. A value already wrapped as a formula passes through here again: ="12/3"
    // becomes "=""12/3""" in the file, and the CSV reader restores the formula.
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The stored type decides the form. Numbers, flags and channel labels return early and stay bare,
// so a numeric -5 remains a number, while the text "-5" reaches the last lines and becomes ="-5".
QString value(const QString &column, const QVariant &v)
{
    // Must precede the channel case, so that a missing channel gives an empty cell and not the
    // fallback label. It also covers a row that lacks one of the part's columns, because
    // QVariantMap::value returns an invalid variant then.
    if (!v.isValid() || v.isNull())
        return {};
    if (column == QLatin1String("channel")) {
        const QString code = v.toString();
        for (models::Channel c : models::channels()) {
            if (models::code(c) == code)
                return models::label(c);
        }
        // A code that matches no channel is shown with the label of the cash channel.
        return models::label(models::Channel::cash);
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        // JSON numbers arrive as doubles: a whole one is written as an
        // integer, never in exponent form.
        const double d = v.toDouble();
        // The bound lies just below 2^53 (about 9.007e15), up to which a double holds every whole
        // number exactly, so the cast to qint64 is exact and cannot overflow. 1500000.0 becomes
        // 1500000, while 2.5, infinities and NaN go on to the shortest form below.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
        // Nested values become compact JSON on one line. Its commas and quotes are left for cell()
        // to escape, and it returns before the formula test, so digits inside do not turn it into
        // a formula.
        return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
    default:
        break;
    }
    const QString text = v.toString();
    return readAsOther(text) ? asTextFormula(text) : text;
}

// Each listed character becomes a space instead of vanishing, so the words around it stay apart:
// "A/B" gives "A B". Only the ends are trimmed, so "A: B" keeps two spaces in the middle.
QString cleanName(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        switch (c.unicode()) {
        case u'\\':
        case u'/':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            c = u' ';
            break;
        default:
            break;
        }
    }
    return out.trimmed();
}

// Works on its arguments alone apart from the clock, which is why zipArchiveAsync can run it on
// another thread. A part with no rows still gives a CSV with its header line and counts as 0
// records.
Built zipArchive(const QList<Part> &parts, const QString &owner, const QString &line, std::optional<int> year,
                 const QHash<QString, QString> &extraLabels)
{
    const std::unique_ptr<zip::Writer> archive = zip::writer();

    Built built;
    QList<qint64> counts;
    for (const Part &part : parts) {
        QString csv;
        // A size estimate to avoid repeated growth, at 64 characters a cell with one extra row for
        // the header: 100 rows of 10 columns reserve 64 * 101 * 10 = 64640. Longer texts simply
        // make the string grow.
        csv.reserve(64 * (part.rows.size() + 1) * qMax<qsizetype>(1, part.columns.size()));
        csv += bom;
        QStringList cells;
        for (const QString &column : part.columns)
            cells << cell(labelOf(column, extraLabels));
        csv += cells.join(u',') + QStringLiteral("\r\n");
        for (const QVariantMap &row : part.rows) {
            cells.clear();
            // Cells follow part.columns and not the row's own keys, so each line matches the
            // header. A key missing from the row gives an empty cell, and a key outside the
            // columns is left out.
            for (const QString &column : part.columns)
                cells << cell(value(column, row.value(column)));
            csv += cells.join(u',') + QStringLiteral("\r\n");
        }
        addEntry(*archive, part.name + QStringLiteral(".csv"), csv.toUtf8());
        // Appended once per part in the same order, so that the read-me loop can use one index for
        // both lists.
        counts << part.rows.size();
        built.records += part.rows.size();
    }

    QStringList readMe{
        u"أرشيف بيانات Varnod"_s,
        u"الجهة: "_s + owner,
        line,
        u"الفترة: "_s + (year ? u"سنة "_s + QString::number(*year) : u"كل البيانات"_s),
        u"أُعدّ في: "_s + format::momentLabel(format::localNow()),
        u"نسخة البرنامج: "_s + QString::fromUtf8(updates::versionText),
        QString(),
        u"الملفات (تُفتح ببرنامج Excel):"_s,
    };
    for (qsizetype i = 0; i < parts.size(); ++i)
        readMe << u"- "_s + parts[i].name + u".csv — "_s + QString::number(counts[i]) + u" سجل"_s;
    readMe
        << QString() << u"المجموع: "_s + QString::number(built.records) + u" سجل."_s
        << u"المبالغ بالدينار العراقي. الأوقات كما أُدخلت."_s
        << u"المبالغ والأعداد أرقام تُجمع وتُرتَّب. التواريخ والأوقات وأرقام الحسابات والأختام والمعرّفات وكل نص فيه أرقام تُكتب بالصيغة =\"…\" فيعرضها برنامج الجداول نصاً كما كُتب (لا تاريخاً ولا عدداً)، ولا يُنفَّذ أي نص على أنه معادلة."_s
        << u"افتح الملفات بترميز UTF-8 والفاصلة فاصلاً بين الخانات، مع حساب المعادلات (وهو ما يختاره Excel وLibreOffice عند فتح الملف)."_s;
    // Added after the parts because it states the counts collected while they were written. It
    // uses plain LF line ends, unlike the CR LF of the CSV rows.
    addEntry(*archive, readMeName(), (QString(bom) + readMe.join(u'\n') + u'\n').toUtf8());

    // Closes the archive, so it has to follow the last addEntry.
    built.zip = archive->finish();
    return built;
}

// Takes everything by value and moves it into the worker's lambda, so the job owns its data and
// the caller's objects may go away while it runs. Awaiting the future suspends this coroutine
// without blocking the calling thread.
QCoro::Task<Built> zipArchiveAsync(QList<Part> parts, QString owner, QString line, std::optional<int> year,
                                   QHash<QString, QString> extraLabels)
{
    QFuture<worker::Outcome<Built>> future = worker::start<Built>(
        [parts = std::move(parts), owner = std::move(owner), line = std::move(line), year,
         extra = std::move(extraLabels)] { return zipArchive(parts, owner, line, year, extra); },
        QString::fromUtf8("تعذّر تجهيز ملف الأرشيف"));
    worker::Outcome<Built> out = co_await future;
    co_return worker::valueOf(out);
}

} // namespace archive

using archive::Built;
using archive::Part;

// Only the owner needs cleaning, as it is free text from the settings or the title. An owner "A/B"
// with year 2026 gives a name containing "A B 2026", and no year gives the word for a full archive
// in its place. The date in brackets is the local day of the call.
QString DataArchive::fileName(std::optional<int> year) const
{
    return QString::fromUtf8("أرشيف ") + archive::cleanName(owner()) + u' ' +
           (year ? QString::number(*year) : QString::fromUtf8("كامل")) + QStringLiteral(" (") +
           format::ymd(format::localNow().date(), QStringLiteral("-")) + QStringLiteral(").zip");
}

// ---- BranchArchive ------------------------------------------------------------

BranchArchive::BranchArchive(Repo &repo)
    : m_repo(repo)
{
}

// A stored reader name marks the archive as that reader's and puts the branch after it; otherwise
// the branch name stands alone. The result appears in both the read-me and the file name.
QString BranchArchive::owner() const
{
    const QString reader = m_repo.setting(QStringLiteral("reader_name"));
    const QString branch = m_repo.setting(QStringLiteral("branch_name"));
    if (!reader.isEmpty())
        return QString::fromUtf8("قارئ المقياس ") + reader + QString::fromUtf8(" — ") + branch;
    return branch;
}

// May return fewer than ten parts: a table the store does not have is skipped, and a reader's
// device also drops tables without rows. Elsewhere an empty table stays as a header-only CSV,
// which shows that it was read and held nothing.
QList<Part> BranchArchive::readParts(std::optional<int> year)
{
    const bool readerDevice = m_repo.setting(QStringLiteral("account_role")) == QLatin1String("reader");
    QList<Part> parts;
    for (const archive::PartSpec &spec : archive::partSpecs()) {
        if (!m_repo.hasTable(spec.table))
            continue;
        // The table and the condition come from the list above only.
        QString sql = QStringLiteral("SELECT * FROM ") + spec.table;
        QVariantList args;
        // Both conditions matter: without a year all rows are wanted, and the readers table has no
        // filter, so it is written in full even in a one-year archive. For costs and 2026 the
        // statement becomes SELECT * FROM costs WHERE date LIKE ? ORDER BY created_at, bound to
        // "2026%".
        if (year && !spec.yearFilter.isEmpty()) {
            sql += QStringLiteral(" WHERE ") + spec.yearFilter;
            args << QString::number(*year) + u'%';
        }
        // Applies to every table in the list, so a table added to partSpecs() needs a created_at
        // column.
        sql += QStringLiteral(" ORDER BY created_at");
        Rows rows = m_repo.rawRows(sql, args);
        if (rows.isEmpty() && readerDevice)
            continue;
        // The columns come from the table and not from the rows, so the header is complete even
        // when there are none.
        parts << Part{spec.name, m_repo.columnsOf(spec.table), std::move(rows)};
    }
    return parts;
}

QCoro::Task<Built> BranchArchive::build(std::optional<int> year)
{
    // Reads here, on the store's thread; only the texts and the ZIP go to a worker.
    QList<Part> parts = readParts(year);
    // Named values, no temporaries, go into the coroutine: GCC 12 may destroy
    // a temporary argument twice around co_await.
    QString who = owner();
    QString line = QString::fromUtf8("المحافظة: ") + m_repo.setting(QStringLiteral("governorate"));
    QCoro::Task<Built> zipping = archive::zipArchiveAsync(std::move(parts), std::move(who), std::move(line), year);
    co_return co_await std::move(zipping);
}

// Gathers the years from the dates of four tables. UNION drops repeated texts across them and
// takes the result's column name from the first SELECT, which is why reading "y" works for all
// four.
QCoro::Task<QList<int>> BranchArchive::years()
{
    const Rows rows = m_repo.rawRows(QStringLiteral(
        "SELECT DISTINCT substr(date, 1, 4) AS y FROM sheets UNION SELECT DISTINCT substr(date, 1, 4) FROM "
        "reader_days UNION SELECT DISTINCT substr(date, 1, 4) FROM costs UNION SELECT DISTINCT substr(taken_at, 1, "
        "4) FROM bills"));
    QList<int> years;
    for (const Row &row : rows) {
        bool ok = false;
        const int y = row.value(QStringLiteral("y")).toString().toInt(&ok);
        // An empty, null or malformed date does not parse as a number and is dropped, and
        // contains() catches different texts that parse to the same year.
        if (ok && !years.contains(y))
            years << y;
    }
    std::sort(years.begin(), years.end(), std::greater<>());
    co_return years;
}

// ---- ServerArchive ---------------------------------------------------------------

ServerArchive::ServerArchive(QString title, RowsLoader loadRows, BranchesLoader loadBranches)
    : m_title(std::move(title))
    , m_loadRows(std::move(loadRows))
    , m_loadBranches(std::move(loadBranches))
{
}

// Awaits the loaders one after another, so the object must stay alive until the task has finished.
// An exception from a loader leaves before co_return, and no half-filled list gets out.
QCoro::Task<ServerArchive::Read> ServerArchive::readParts(std::optional<int> year)
{
    const QMap<QString, std::pair<QString, QString>> branches = co_await m_loadBranches();
    // These columns are kept out of the header only. The row maps still hold them, and branch_id
    // is needed below to find the branch.
    static const QSet<QString> leftOut{QStringLiteral("branch_id"), QStringLiteral("server_at"),
                                       QStringLiteral("deleted"), QStringLiteral("account_id"),
                                       QStringLiteral("edited_by")};
    const QString branchKey = QStringLiteral("_branch");
    const QString governorateKey = QStringLiteral("_governorate");
    const QString createdKey = QStringLiteral("created_at");

    // Counts the branches loaded, including those without a single row in the chosen year; build()
    // prints this number in the read-me.
    Read read{{}, int(branches.size())};
    QList<Part> &parts = read.parts;
    for (const archive::PartSpec &spec : archive::partSpecs()) {
        // Column and pattern are set together or stay empty together. Without a year, or for
        // readers, which has no date column, the loader gets neither and is asked for the whole
        // table.
        std::optional<QString> column, pattern;
        if (year && spec.dateColumn) {
            column = spec.dateColumn;
            pattern = QString::number(*year) + u'%';
        }
        const OrderedRows objects = co_await m_loadRows(spec.table, column, pattern);

        // The backend's column order (QJsonObject sorts its keys): the
        // order of first appearance in the answer, then any key it missed.
        Part part{spec.name, {branchKey, governorateKey}, {}};
        // Seeded with the two branch columns, so they stay first and a backend key of the same
        // name cannot add them again.
        QSet<QString> seen(part.columns.cbegin(), part.columns.cend());
        // Appends a key at its first appearance only. An answer with the columns id, branch_id,
        // date gives the header _branch, _governorate, id, date.
        auto take = [&](const QString &key) {
            if (!leftOut.contains(key) && !seen.contains(key)) {
                seen.insert(key);
                part.columns << key;
            }
        };
        for (const QString &key : objects.columns)
            take(key);
        part.rows.reserve(objects.size());
        for (const QJsonObject &object : objects) {
            for (auto it = object.begin(); it != object.end(); ++it)
                take(it.key());
            QVariantMap row = object.toVariantMap();
            // A branch id absent from the map yields a pair of empty names, so the row is kept
            // with two blank cells and sorts ahead of the named branches.
            const auto branch = branches.value(object.value(QStringLiteral("branch_id")).toString());
            row.insert(branchKey, branch.first);
            row.insert(governorateKey, branch.second);
            part.rows << std::move(row);
        }
        // Groups rows by branch name and then orders them by entry time, both compared as text, so
        // times sort correctly as long as they share one format. Rows equal in both keep the order
        // of the answer, and branches with the same name are merged into one run.
        std::stable_sort(part.rows.begin(), part.rows.end(), [&](const QVariantMap &a, const QVariantMap &b) {
            const QString ba = a.value(branchKey).toString(), bb = b.value(branchKey).toString();
            if (ba != bb)
                return ba < bb;
            return a.value(createdKey).toString() < b.value(createdKey).toString();
        });
        parts << std::move(part);
    }
    co_return read;
}

// Reads m_title after the first suspension, another reason the object must outlive the task. The
// extra labels are passed here because only this source adds the two branch columns.
QCoro::Task<Built> ServerArchive::build(std::optional<int> year)
{
    Read read = co_await readParts(year);
    QString line = QString::fromUtf8("الأفرع: ") + QString::number(read.branches) + QString::fromUtf8(" فرع");
    QHash<QString, QString> extra = archive::serverLabels();
    QCoro::Task<Built> zipping =
        archive::zipArchiveAsync(std::move(read.parts), m_title, std::move(line), year, std::move(extra));
    co_return co_await std::move(zipping);
}

// Counts down without asking the backend, so a year without rows can be listed too. 2028 gives
// 2028, 2027, 2026, and a clock set before 2026 gives an empty list.
QList<int> ServerArchive::yearsUpTo(int currentYear)
{
    QList<int> years;
    for (int y = currentYear; y >= 2026; --y)
        years << y;
    return years;
}

QCoro::Task<QList<int>> ServerArchive::years() { co_return yearsUpTo(format::localNow().date().year()); }
