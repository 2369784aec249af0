#include "data/records/registry.h"

#include "core/format.h"

#include "core/zip.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>


#include <algorithm>

namespace registry {

namespace {

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The whitespace class of the register pattern: ASCII white space only, as
// the accounts themselves are ASCII digits.
bool isPatternSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

} // namespace

bool luhnValid(const QString &digits)
{
    if (digits.isEmpty())
        return false;
    int sum = 0;
    int position = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i, ++position) {
        const char16_t c = digits.at(i).unicode();
        if (!isAsciiDigit(c))
            return false;
        int d = c - u'0';
        if (position % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    return sum % 10 == 0;
}

std::pair<QString, int> registerOf(const QString &account)
{
    return {account.left(6), account.mid(6, 5).toInt()};
}

bool isOverrunsAccount(const QString &account) { return account.startsWith(QLatin1String("959")); }

CostNeed costNeed(int costType, bool meterSwap)
{
    if (meterSwap)
        return CostNeed::reserved;
    switch (costType) {
    case 10:
        return CostNeed::either;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        return CostNeed::reserved;
    default:
        return CostNeed::free;
    }
}

QJsonObject RegisterRange::toJson() const
{
    return QJsonObject{
        {QStringLiteral("prefix"), prefix},
        {QStringLiteral("from"), from},
        {QStringLiteral("to"), to},
        {QStringLiteral("stray"), stray},
    };
}

QJsonArray rangesJson(const QList<RegisterRange> &ranges)
{
    QJsonArray out;
    for (const RegisterRange &r : ranges)
        out.append(r.toJson());
    return out;
}

RegisterFile RegisterFile::cells(const QStringList &texts)
{
    // A hand-written scan of (?<![0-9])([0-9]{11,13})(\s*\*)?(?![0-9]):
    // every maximal run of ASCII digits of length 11 to 13 is one match, and
    // the asterisk counts when only white space stands before it and no
    // digit right after it. Large registers make this the hot loop.
    RegisterFile file;
    QSet<QString> seen;
    for (const QString &cell : texts) {
        // A cell in Arabic-Indic digits is read as any other: its runs are
        // accounts or wrong numbers, never dropped.
        const QString text = format::latinDigits(cell);
        const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n) {
            if (!isAsciiDigit(s[i])) {
                ++i;
                continue;
            }
            const qsizetype start = i;
            while (i < n && isAsciiDigit(s[i]))
                ++i;
            const qsizetype length = i - start;
            if (length < 11 || length > 13)
                continue;
            const QString run(reinterpret_cast<const QChar *>(s + start), length);
            qsizetype j = i;
            while (j < n && isPatternSpace(s[j]))
                ++j;
            const bool star = j < n && s[j] == u'*' && !(j + 1 < n && isAsciiDigit(s[j + 1]));
            if (star)
                i = j + 1;
            if (length == 12 && luhnValid(run)) {
                if (!seen.contains(run)) {
                    seen.insert(run);
                    file.accounts.append(run);
                }
                if (star)
                    file.starred.insert(run);
            } else {
                file.rejects.append(run);
            }
        }
    }
    return file;
}

RegisterFile RegisterFile::xlsx(const QByteArray &bytes)
{
    int error = 0;
    const std::optional<QList<zip::Entry>> entries = zip::read(
        bytes,
        [](const QString &name) {
            return name == QLatin1String("xl/sharedStrings.xml")
                || (name.startsWith(QLatin1String("xl/worksheets/")) && name.endsWith(QLatin1String(".xml")));
        },
        &error);
    if (!entries)
        throw FormatError(QStringLiteral("تعذّر فتح الملف كأرشيف مضغوط (رمز الخطأ %1)").arg(error));

    QStringList texts;
    const bool taken = !entries->isEmpty();
    // fromUtf8 replaces malformed sequences rather than failing.
    for (const zip::Entry &entry : *entries)
        texts.append(QString::fromUtf8(entry.bytes));
    if (!taken)
        throw FormatError(QStringLiteral("الملف ليس ملف إكسل"));
    return cells(texts);
}

namespace {

struct Parsed
{
    RegisterFile file;
    std::optional<QString> error;
    bool format = false; // the error says the bytes are no workbook
};

} // namespace

QCoro::Task<RegisterFile> RegisterFile::xlsxInBackground(QByteArray bytes)
{
    // The worker hands back a value, never an exception: QtConcurrent would
    // turn a foreign exception into QUnhandledException and lose its text.
    QFuture<Parsed> future = QtConcurrent::run([bytes = std::move(bytes)]() {
        Parsed parsed;
        try {
            parsed.file = RegisterFile::xlsx(bytes);
        } catch (const FormatError &e) {
            parsed.error = e.message();
            parsed.format = true;
        } catch (const RepoError &e) {
            parsed.error = e.message();
        } catch (const std::exception &e) {
            parsed.error = QStringLiteral("تعذّر قراءة الملف");
        }
        return parsed;
    });
    Parsed parsed = co_await future;
    if (parsed.error && parsed.format)
        throw FormatError(*parsed.error);
    if (parsed.error)
        throw RepoError(*parsed.error);
    co_return std::move(parsed.file);
}

std::optional<QString> RegisterFile::mainPrefix() const
{
    if (accounts.isEmpty())
        return std::nullopt;
    QHash<QString, int> counts;
    QStringList order;
    for (const QString &a : accounts) {
        const QString prefix = a.left(6);
        auto it = counts.find(prefix);
        if (it == counts.end()) {
            counts.insert(prefix, 1);
            order.append(prefix);
        } else {
            ++*it;
        }
    }
    QString best = order.first();
    for (const QString &p : order) {
        if (counts.value(p) > counts.value(best))
            best = p;
    }
    return best;
}

QList<RegisterRange> RegisterFile::ranges() const
{
    QList<QString> order;
    QHash<QString, QList<int>> serials;
    for (const QString &a : accounts) {
        const auto [prefix, serial] = registerOf(a);
        auto it = serials.find(prefix);
        if (it == serials.end()) {
            order.append(prefix);
            it = serials.insert(prefix, {});
        }
        it->append(serial);
    }
    const std::optional<QString> main = mainPrefix();

    QList<RegisterRange> out;
    for (const QString &prefix : order) {
        QList<int> list = serials.value(prefix);
        std::sort(list.begin(), list.end());
        const bool stray = prefix != main && list.size() <= 10;
        for (qsizetype i = 0; i < list.size();) {
            qsizetype j = i;
            if (!stray) {
                while (j + 1 < list.size() && list[j + 1] == list[j] + 1)
                    ++j;
            }
            out.append(RegisterRange{prefix, list[i], list[j], stray});
            i = j + 1;
        }
    }
    return out;
}

QStringList RegisterFile::wrongSystem(bool overruns) const
{
    QStringList out;
    for (const QString &a : accounts) {
        if (isOverrunsAccount(a) != overruns)
            out.append(a);
    }
    return out;
}

} // namespace registry
