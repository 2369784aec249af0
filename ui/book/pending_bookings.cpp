/*
 * Lists the bookings still waiting for their cost, with a search over them. A RepoBuilder loads
 * the rows; build() makes either the empty state or a scrolling column, and fill() puts the count
 * and the matching tiles into that column. Typing and changed rows both go through fill(), which
 * works from m_rows, m_query and m_now, so these are set before it is called. The free functions
 * at the top do the matching and wording without touching the page.
 */
#include "ui/book/pending_bookings.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/book_rules.h"
#include "data/records/cost_types.h"
#include "data/store/repo.h"
#include "ui/book/pending_tile.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/sync_request.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {
namespace {

QLabel *text(const QString &t, QWidget *parent, qreal px, int weight, const char *role)
{
    auto *l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(px, weight));
    tone(l, role);
    return l;
}

} // namespace

namespace pending_bookings {

// The holder is folded like the query so that spelling variants meet; the account and phone are
// compared as stored. A query of only spaces matches every row.
bool matches(const QVariantMap &row, const QString &query)
{
    const QString q = models::foldArabic(format::latinDigits(query.trimmed()));
    if (q.isEmpty())
        return true;
    return row.value(QStringLiteral("account_no")).toString().contains(q) ||
           models::foldArabic(row.value(QStringLiteral("holder")).toString()).contains(q) ||
           row.value(QStringLiteral("holder_phone")).toString().contains(q);
}

// A booking day after today gives a negative number, which ageText() words as today. From
// 2024-03-01 to 2024-03-08 the result is 7, the first value ageTone() marks as "danger".
int ageDays(const QString &reservedOn, const QDate &today)
{
    const QDate day = QDate::fromString(reservedOn, Qt::ISODate);
    if (!day.isValid() || !today.isValid())
        return 0;
    return int(day.daysTo(today));
}

// The branches follow Arabic number grammar: one and two have their own forms without a numeral, 3
// to 10 take the plural, and 11 upwards the singular.
QString ageText(int days)
{
    if (days <= 0)
        return u"اليوم"_s;
    if (days == 1)
        return u"منذ يوم"_s;
    if (days == 2)
        return u"منذ يومين"_s;
    if (days <= 10)
        return u"منذ "_s + QString::number(days) + u" أيام"_s;
    return u"منذ "_s + QString::number(days) + u" يوماً"_s;
}

const char *ageTone(int days) { return days > 6 ? "danger" : "warn"; }

QString secondLine(const QVariantMap &row, const QMap<QString, QString> &kinds)
{
    QStringList parts;
    const QString holder = row.value(QStringLiteral("holder")).toString();
    if (!holder.isEmpty())
        parts << holder;
    const QString kind = row.value(QStringLiteral("kind")).toString();
    // A key without a label is left out rather than shown raw.
    if (kinds.contains(kind))
        parts << kinds.value(kind);
    const QString parent = row.value(QStringLiteral("parent")).toString();
    // Only a parent of exactly 12 characters is named; an empty or differently sized value adds
    // nothing.
    if (parent.size() == 12)
        parts << u"عداد إضافي لحساب "_s + parent;
    return parts.join(u" — "_s);
}

// Digits are made Latin first, since the filter below keeps only 0 to 9. "+964 770-123" becomes
// "tel:+964770123"; a plus anywhere but at the start is dropped with the other signs.
std::optional<QUrl> telLink(const QString &phone)
{
    const QString latin = format::latinDigits(phone).trimmed();
    QString digits;
    for (QChar c : latin)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    if (digits.isEmpty())
        return std::nullopt;
    const QString number = (latin.startsWith(QLatin1Char('+')) ? QStringLiteral("+") : QString()) + digits;
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(number);
    return url;
}

QMap<QString, QString> kindLabels()
{
    QMap<QString, QString> out;
    for (const reservation_book::PropertyKind &k : reservation_book::propertyKinds())
        out.insert(k.key, k.label);
    return out;
}

} // namespace pending_bookings

PendingBookingsPage::PendingBookingsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PendingBookingsPage"));
    setProperty("ownAppBar", true);
    setWindowTitle(u"الحجوزات غير المكتملة"_s);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new PageAppBar(u"الحجوزات غير المكتملة"_s, this);
    bar->addAction(QStringLiteral("sync"), u"مزامنة الآن"_s, [bar] { syncOrSayWhy(bar); });
    col->addWidget(bar);

    auto *head = new QWidget(this);
    auto *hc = new QVBoxLayout(head);
    hc->setContentsMargins(20, 8, 20, 8);
    hc->setSpacing(10);
    auto *note = text(u"حُجزت من الدفتر ولم تُعمل كلفتها في الصندوق بعد: محجوزة لأصحابها، وتكتمل وتدخل «01» عند الكلفة."_s,
                      head, 13, QFont::Normal, "muted");
    note->setWordWrap(true);
    hc->addWidget(note);
    m_search = new QLineEdit(head);
    m_search->setObjectName(QStringLiteral("pendingSearch"));
    m_search->setPlaceholderText(u"ابحث بالحساب أو الاسم أو الهاتف"_s);
    m_search->addAction(icons::icon(QStringLiteral("search"), PaletteOf::pal().muted, 18), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(42);
    // Filters the rows already loaded, without a new read from the store. The time is refreshed
    // too, so ages stay right on a page left open past midnight.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &q) {
        m_query = q;
        m_now = format::localNow();
        fill();
    });
    hc->addWidget(m_search);
    col->addWidget(head);

    m_builder = RepoBuilder::ofSync<QList<QVariantMap>>(
        [] { return Repo::instance().pendingBookings(); },
        [this](QWidget *parent, const QList<QVariantMap> &rows) { return build(parent, rows); },
        [this](QWidget *, const QList<QVariantMap> &rows) {
            // The list and the empty state swap by a rebuild; rows change in
            // place, the scroll kept.
            if (!m_list || rows.isEmpty())
                return false;
            // Equal rows leave the tiles alone, which spares rebuilding them after a reload that
            // changed nothing here.
            if (rows != m_rows) {
                m_rows = rows;
                m_now = format::localNow();
                fill();
            }
            return true;
        },
        this);
    col->addWidget(m_builder, 1);
}

QWidget *PendingBookingsPage::build(QWidget *parent, const QList<QVariantMap> &rows)
{
    m_rows = rows;
    m_now = format::localNow();
    // The old column belongs to content being replaced. Without this reset, typing in the search
    // field while the empty state is shown would make fill() write into a layout that is gone.
    m_list = nullptr;
    if (rows.isEmpty())
        return new EmptyState(QStringLiteral("task_alt"), u"لا توجد حجوزات غير مكتملة"_s,
                              u"كل ما حجزته الشعبة عُملت كلفته في الصندوق"_s, parent);
    const ScrollBody scrolled =
        scrollBody(parent, QStringLiteral("PendingScroll"), {20, 4, 20, barRoom(this) + 24}, 10);
    m_list = scrolled.column;
    fill();
    return scrolled.area;
}

// Rebuilds the column from scratch; with no column, as in the empty state, it does nothing, and
// the query is kept for the next build.
void PendingBookingsPage::fill()
{
    if (!m_list)
        return;
    QWidget *column = m_list->parentWidget();
    // takeAt() hands the layout item over but not its widget, so both have to be disposed of. The
    // closing stretch is an item without a widget.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QMap<QString, QString> kinds = pending_bookings::kindLabels();
    // Points into m_rows instead of copying the maps; valid because m_rows is not changed before
    // the tiles are made.
    QList<const QVariantMap *> shown;
    for (const QVariantMap &r : m_rows)
        if (pending_bookings::matches(r, m_query))
            shown.append(&r);
    // Shown of total: a search that matches nothing in 12 rows reads 0 of 12, which sets it apart
    // from the empty state for no bookings at all.
    auto *count = text(QString::number(shown.size()) + u" من "_s + QString::number(m_rows.size()), column, 13,
                       QFont::Bold, "muted");
    count->setObjectName(QStringLiteral("countLine"));
    m_list->addWidget(count);
    for (const QVariantMap *r : shown)
        m_list->addWidget(new PendingTile(*r, kinds, m_now, column));
    // Takes up the spare height so that a few tiles stay at the top.
    m_list->addStretch(1);
}

} // namespace ui
