/*
 * Keeps settings as text under string keys in the settings table, with a copy in m_settings. The
 * typed readers take their text from setting() and turn it into flags, numbers, choices or code
 * sets, and several fall back to a default when the text is missing or unreadable. The writers
 * build text and end in saveSettings, which commits first, then updates the copy, then notifies.
 * That order is why no writer may run inside an open transaction.
 */
#include "data/store/repo.h"
#include "core/names.h"

#include "build_config.h"

#include <algorithm>
#include <stdexcept>

namespace {

QString key(const char *k) { return QString::fromLatin1(k); }

// The fallback covers empty text, text that is not a number and a number too large for int: for
// pctGood "75" gives 75, while "" and "7x" give 80.
int wholeOr(const QString &value, int fallback)
{
    bool ok = false;
    const int n = value.toInt(&ok, 10);
    return ok ? n : fallback;
}

// The cost-type catalogue's codes.
const QList<int> &catalogueCodes() { return models::costTypeCodes(); }

} // namespace

void Repo::saveSettings(const QMap<QString, QString> &values)
{
    // The cache may only ever hold committed values; inside a caller's open
    // transaction our commit would not be the real one.
    if (m_txDepth > 0)
        throw std::logic_error("Repo::saveSettings inside an open transaction");
    // Holds the trimmed pairs until the commit is through, so the cache receives exactly the text
    // that was written to the table.
    QList<std::pair<QString, QString>> stored;
    stored.reserve(values.size());
    {
        // One transaction covers every pair. If a write or the commit throws, the loop that fills
        // m_settings is never reached and the cache still matches the table.
        Tx tx(*this);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const QString value = it.value().trimmed();
            exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                 {it.key(), value});
            stored.append({it.key(), value});
        }
        tx.commit();
    }
    for (const auto &[k, v] : stored)
        m_settings.insert(k, v);
    notify();
}

// ---- typed readers ---------------------------------------------------------------

QString Repo::governorate() const { return setting(key("governorate")); }
QString Repo::branchName() const { return setting(key("branch_name")); }
QString Repo::readerId() const { return setting(key("reader_id")); }
bool Repo::needsSetup() const { return setting(key("account_role")).isEmpty(); }
// Flags are on only for the exact text "1"; a missing key or any other text reads as off.
bool Repo::keepPlace() const { return setting(key("keep_place")) == QLatin1String("1"); }
bool Repo::tabletMode() const { return setting(key("tablet_mode")) == QLatin1String("1"); }
bool Repo::bookingRequired() const { return setting(key("booking_required")) == QLatin1String("1"); }
bool Repo::formalLook() const { return setting(key("look")) == QLatin1String("formal"); }

Repo::ThemeMode Repo::themeMode() const
{
    const QString v = setting(key("theme"));
    if (v == QLatin1String("light"))
        return ThemeMode::light;
    if (v == QLatin1String("dark"))
        return ThemeMode::dark;
    // A missing or unknown value follows the system theme.
    return ThemeMode::system;
}

QString Repo::fontChoice() const
{
    const QString v = setting(key("font"));
    if (v == QLatin1String("cairo") || v == QLatin1String("system"))
        return v;
    return QStringLiteral("tajawal");
}

// Goes through fontChoice, so an unknown stored value has already become "tajawal" here. The empty
// result stands for the system choice and names no family.
QString Repo::fontFamily() const
{
    const QString choice = fontChoice();
    if (choice == QLatin1String("cairo"))
        return QStringLiteral("Cairo");
    if (choice == QLatin1String("system"))
        return {};
    return QStringLiteral("Tajawal");
}

int Repo::pctGood() const { return wholeOr(setting(key("pct_good")), 80); }
int Repo::pctMin() const { return wholeOr(setting(key("pct_min")), 60); }
int Repo::warnDays() const { return wholeOr(setting(key("warn_days")), 3); }

qint64 Repo::monthlyCycle() const
{
    bool ok = false;
    const qint64 n = setting(key("monthly_cycle")).toLongLong(&ok, 10);
    return ok ? n : 0;
}

// pinPay without a kind stores empty text, which means no pin. pinnedPay decodes whatever is
// stored, so payPinned is what tells a real pin from none.
bool Repo::payPinned() const { return !setting(key("pay_pin")).isEmpty(); }
models::PayKind Repo::pinnedPay() const { return models::payKindFromCode(setting(key("pay_pin"))); }

// Pieces that are not whole numbers are skipped: "3, x,5" gives 3 and 5.
QSet<int> Repo::hiddenCostTypes() const
{
    QSet<int> out;
    const QString value = setting(key("hidden_costs"));
    if (value.isEmpty())
        return out;
    for (const QString &piece : value.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = piece.trimmed().toInt(&ok, 10);
        if (ok)
            out.insert(n);
    }
    return out;
}

// Until markRefusedSeen has stored a readable time, the whole log counts as unseen. After that
// only bills strictly later than that time count.
int Repo::refusedUnseen() const
{
    const QList<models::RefusedBill> log = bills::readRefusedLog(setting(key("refused_log")));
    const std::optional<QDateTime> seen = models::field::parseIso(setting(key("refused_seen")));
    if (!seen || !seen->isValid())
        return int(log.size());
    return int(std::count_if(log.cbegin(), log.cend(), [&](const models::RefusedBill &r) { return r.at > *seen; }));
}

QString Repo::orgName() const { return names::slashed(QString::fromUtf8(build_config::orgName), governorate()); }

models::HomeMode Repo::branchMode() const { return models::homeModeFromName(setting(key("branch_mode"))); }

// ---- writers ------------------------------------------------------------------------

void Repo::pinPay(std::optional<models::PayKind> kind)
{
    saveSettings({{key("pay_pin"), kind ? models::code(*kind) : QString()}});
}

void Repo::markRefusedSeen() { saveSettings({{key("refused_seen"), now()}}); }

void Repo::setCostTypeShown(int code, bool shown)
{
    QSet<int> hidden = hiddenCostTypes();
    if (shown)
        hidden.remove(code);
    else
        hidden.insert(code);
    // Only catalogue types count: a stale code from an older catalogue or the
    // server must neither block hiding nor let every real type disappear.
    const QList<int> &catalogue = catalogueCodes();
    // With catalogue codes 1, 2 and 3 and 1 and 2 hidden, hiding 3 counts three of three and is
    // refused before anything is saved. A hidden 9 outside the catalogue adds nothing to the
    // count.
    const auto hiddenReal = std::count_if(catalogue.cbegin(), catalogue.cend(), [&](int c) { return hidden.contains(c); });
    if (hiddenReal >= catalogue.size())
        throw RepoError(QStringLiteral("أبقِ نوع كلفة واحداً على الأقل"));
    // A QSet has no fixed order; sorting gives the same text for the same set.
    QList<int> sorted(hidden.cbegin(), hidden.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList pieces;
    for (int c : sorted)
        pieces << QString::number(c);
    // Both keys go in one call, so the list and its dirty mark are committed together.
    saveSettings({{key("hidden_costs"), pieces.join(QLatin1Char(','))}, {key("hidden_costs_dirty"), key("1")}});
}

void Repo::showAllCostTypes() { saveSettings({{key("hidden_costs"), QString()}, {key("hidden_costs_dirty"), key("1")}}); }

void Repo::setBranchMode(models::HomeMode mode) { saveSettings({{key("branch_mode"), models::name(mode)}}); }
