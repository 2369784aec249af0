#include "ui/sheets/sheet_list.h"

#include <QHash>
#include <QSet>
#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/motion.h"
#include "ui/sheets/calc_transfers_page.h"
#include "ui/sheets/lists_sheet_page.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/sheets_page.h"
#include "ui/sheets/sheet_card.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sheets/sheets_summary.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <cstdio>

using models::Channel;
using models::Sheet;
using models::SheetStatus;

namespace ui {

SheetList::SheetList(Channel channel, std::optional<bool> transferred, QWidget *parent)
    : QWidget(parent)
    , m_channel(channel)
    , m_transferred(transferred)
{
    setObjectName(QStringLiteral("SheetList"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    QPointer<SheetList> self(this);
    m_builder = RepoBuilder::ofSync<QList<Sheet>>(
        [self] { return self ? self->listSheets() : QList<Sheet>(); },
        [self](QWidget *parent, const QList<Sheet> &sheets) -> QWidget * {
            return self ? self->build(parent, sheets) : new QWidget(parent);
        },
        [self](QWidget *content, const QList<Sheet> &sheets) { return self && self->update(content, sheets); },
        this);
    // A sheet's card shows its sums and its transfer.
    m_builder->setTables({QStringLiteral("sheets"), QStringLiteral("reader_rows"), QStringLiteral("payments"), QStringLiteral("costs"), QStringLiteral("transfers")});
    col->addWidget(m_builder);
}

QList<Sheet> SheetList::listSheets()
{
    const quint64 was = m_readVersion;
    readSheets();
    // A write of other sheets leaves the read as it was: the list too.
    if (was != m_readVersion || m_listedVersion != m_readVersion) {
        m_listed = sheets_page::listed(m_read, m_transferred);
        m_listedVersion = m_readVersion;
    }
    return m_listed;
}

QList<Sheet> SheetList::readSheets()
{
    Repo &repo = Repo::instance();
    // The untransferred tab reads only the sheets it lists, not the year behind them.
    const bool open = m_transferred && !*m_transferred;
    QString where = open ? QStringLiteral("s.channel = ? AND s.status <> ?") : QStringLiteral("s.channel = ?");
    QVariantList args{models::code(m_channel)};
    if (open)
        args << models::name(SheetStatus::transferred);
    // A written transfer may move the transfer date any sheet shows.
    const quint64 transfers = repo.tableGeneration(QStringLiteral("transfers"));
    const std::optional<QStringList> written =
        m_readValid && transfers == m_readTransfers ? sheet_writes::since(m_readMark) : std::nullopt;
    const sheet_writes::Mark mark = sheet_writes::mark();
    constexpr qsizetype kReadAgain = 50;
    if (!written || written->size() > kReadAgain) {
        m_read = repo.sheetsWhere(where, args);
        ++m_readVersion;
    } else if (!written->isEmpty()) {
        QString marks;
        for (const QString &id : *written) {
            marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
            args << id;
        }
        // In the store's order (day, newest first, then as stored).
        const QList<Sheet> fresh = repo.sheetsWhere(where + QStringLiteral(" AND s.id IN (%1)").arg(marks), args);
        QHash<QString, Sheet> byId;
        for (const Sheet &f : fresh)
            byId.insert(f.id, f);
        const QSet<QString> again(written->cbegin(), written->cend());
        const bool held = std::any_of(m_read.cbegin(), m_read.cend(),
                                      [&again](const Sheet &s) { return again.contains(s.id); });
        if (!held && fresh.isEmpty()) {
            // Only other channels' sheets (or ones this list does not read) were written.
            m_readMark = mark;
            m_readTransfers = transfers;
            return m_read;
        }
        ++m_readVersion;
        QList<Sheet> out;
        out.reserve(m_read.size() + fresh.size());
        QSet<QString> placed;
        bool moved = false;
        for (const Sheet &s : std::as_const(m_read)) {
            if (!again.contains(s.id)) {
                out << s;
                continue;
            }
            // Read again in its place; gone when no longer read.
            const auto f = byId.constFind(s.id);
            if (f == byId.cend())
                continue;
            moved = moved || f->date != s.date;
            out << *f;
            placed.insert(s.id);
        }
        // New ones after the sheets of their day and later days: a new sheet
        // is stored after every sheet there is.
        for (const Sheet &f : fresh) {
            if (placed.contains(f.id))
                continue;
            qsizetype at = 0;
            while (at < out.size() && out.at(at).date >= f.date)
                ++at;
            out.insert(at, f);
        }
        // A sheet of another day stands among that day's as stored: read whole.
        m_read = moved ? repo.sheetsWhere(where, args.mid(0, open ? 2 : 1)) : out;
    }
    m_readMark = mark;
    m_readTransfers = transfers;
    m_readValid = true;
    return m_read;
}

void SheetList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_watching) {
        m_watching = true;
        window()->installEventFilter(this);
    }
}

bool SheetList::eventFilter(QObject *watched, QEvent *event)
{
    // The summary moves inline below 640 of window width, at once.
    if (event->type() == QEvent::Resize && watched == window() && m_builder->state() == RepoBuilder::State::Data) {
        const bool narrow = window()->width() < SheetsSummary::wideFrom;
        if (narrow != m_inline && m_transferred)
            m_builder->reload();
    }
    return QWidget::eventFilter(watched, event);
}

SheetsSummary *SheetList::summary() const
{
    return m_builder->content() ? m_builder->content()->findChild<SheetsSummary *>() : nullptr;
}

namespace {

// The figures of a sheet as raw characters, four to a number (a list of
// thousands of sheets keys every one at each reload: no number is written
// out in digits).
void putFigures(QString &key, const Sheet &s)
{
    const auto put = [&key](qint64 v) {
        const auto u = quint64(v);
        for (int shift = 0; shift < 64; shift += 16)
            key += QChar(char16_t((u >> shift) & 0xffff));
    };
    put(s.rowCount);
    put(s.total);
    for (const models::LoadSums *sums : {&s.readerSums, &s.listSums})
        for (qint64 v : {sums->home, sums->commercial, sums->agricultural, sums->government, sums->industrial,
                         sums->highCommercial})
            put(v);
}

// Which card a sheet has: its day, transfer, status and which figures it
// shows. A card whose key stays keeps its widgets and takes the sheet's
// figures in place (SheetCard::setSheet).
QString cardKey(const Sheet &s)
{
    const QString transfer = s.transferDate.value_or(QString());
    QString key;
    key.reserve(s.id.size() + s.date.size() + transfer.size() + 5);
    key += s.id;
    key += QLatin1Char('|');
    key += s.date;
    key += QLatin1Char('|');
    key += transfer;
    key += QLatin1Char('|');
    key += QChar(char16_t(0x30 + int(s.status)));
    key += QChar(char16_t(0x30 + SheetCard::shape(s)));
    return key;
}

// What a sheet adds to a summary: its card's key and its figures.
QString sheetKey(const Sheet &s)
{
    QString key = cardKey(s);
    key.reserve(key.size() + 14 * 4);
    putFigures(key, s);
    return key;
}

} // namespace

std::function<SheetsSummary *()> SheetList::summaryMaker(const QList<Sheet> &sheets, QString *stamp)
{
    if (!m_transferred)
        return {};
    QPointer<SheetList> self(this);
    QList<Sheet> covered = sheets;
    QString title = QStringLiteral("غير المرحّلة");
    if (*m_transferred) {
        const QString month = format::monthKey(format::localNow());
        m_summaryMonth = month;
        covered = sheets_page::ofMonth(sheets, month);
        title = QStringLiteral("ترحيلات ") + format::monthLabel(month);
    }
    if (stamp) {
        *stamp = QStringLiteral("summary|") + title;
        for (const Sheet &c : std::as_const(covered))
            *stamp += QLatin1Char('#') + sheetKey(c);
    }
    const Channel channel = m_channel;
    // Made anew with every build; the flag lives here, so it survives.
    return [self, channel, covered, title] {
        auto *summary = new SheetsSummary(channel, covered, title);
        if (self)
            summary->setExpanded(self->m_expanded);
        summary->onExpandedChanged([self](bool on) {
            if (self)
                self->m_expanded = on;
        });
        return summary;
    };
}

ItemBuilder SheetList::cardBuilder(const QList<Sheet> &sheets, int lead, std::function<SheetsSummary *()> makeSummary)
{
    QPointer<QWidget> page(this);
    return [page, sheets, lead, makeSummary](QWidget *parent, int i) -> QWidget * {
        if (i < lead) {
            SheetsSummary *inlined = makeSummary();
            inlined->setParent(parent);
            return inlined;
        }
        const int at = i - lead;
        return new Entrance(std::min(at, 10), new SheetCard(page, sheets.at(at)), parent);
    };
}

QWidget *SheetList::build(QWidget *parent, const QList<Sheet> &sheets)
{
    m_sheets = sheets;
    if (sheets.isEmpty()) {
        if (m_transferred && *m_transferred)
            return new EmptyState(QStringLiteral("task_alt"), QStringLiteral("لا توجد كشوفات مرحّلة بعد"),
                                  QStringLiteral("جهّز الأيام ثم رحّلها من خانة «الترحيل»"), parent);
        QString subtitle = QStringLiteral("افتح كشف اليوم ثم سجّل مبالغ قارئي المقياس");
        if (m_channel == Channel::ePayments)
            subtitle = QStringLiteral("افتح كشف اليوم ثم أضف القوائم المدفوعة بالبطاقة");
        else if (m_channel == Channel::overrunCosts || m_channel == Channel::eOverrunCosts)
            subtitle = QStringLiteral("افتح كشف اليوم ثم أضف الكلف");
        return new EmptyState(QStringLiteral("edit_calendar"),
                              m_transferred ? QStringLiteral("لا توجد كشوفات غير مرحّلة")
                                            : QStringLiteral("لا توجد كشوفات بعد"),
                              subtitle, parent);
    }
    QString summaryStamp;
    const std::function<SheetsSummary *()> makeSummary = summaryMaker(sheets, &summaryStamp);
    SheetsSummary *summary = makeSummary ? makeSummary() : nullptr;
    m_inline = summary && window()->width() < SheetsSummary::wideFrom;
    m_summaryStamp = summaryStamp;
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const int lead = m_inline ? 1 : 0;
    if (summary && !m_inline) {
        auto *holder = new QWidget(box);
        holder->setObjectName(QStringLiteral("SummaryHolder"));
        auto *h = new QVBoxLayout(holder);
        h->setContentsMargins(20, 12, 20, 12);
        h->addWidget(summary);
        col->addWidget(holder);
    }
    if (m_inline) {
        delete summary;
        summary = nullptr;
    }
    auto *list = new PagedListView(
        int(sheets.size()) + lead, lead, cardBuilder(sheets, lead, makeSummary),
        [](QWidget *parent, int) -> QWidget * {
            auto *gap = new QWidget(parent);
            gap->setFixedHeight(12);
            return gap;
        },
        QMargins(20, summary ? 0 : 12, 20, barRoom(this) + 40), box);
    list->setObjectName(QStringLiteral("SheetPages"));
    list->setKeys(keysOf(sheets, lead ? summaryStamp : QString()));
    col->addWidget(list, 1);
    return box;
}

QStringList SheetList::keysOf(const QList<Sheet> &sheets, const QString &leadStamp)
{
    QStringList keys;
    keys.reserve(sheets.size() + 1);
    if (!leadStamp.isEmpty())
        keys << leadStamp;
    for (const Sheet &s : sheets)
        keys << cardKey(s);
    return keys;
}

bool SheetList::update(QWidget *content, const QList<Sheet> &sheets)
{
    // Only a list that stays a list with its summary where it was is kept.
    auto *list = content->findChild<PagedListView *>(QStringLiteral("SheetPages"));
    if (!list || sheets.isEmpty() || m_sheets.isEmpty())
        return false;
    const bool inlined = m_transferred && window()->width() < SheetsSummary::wideFrom;
    if (inlined != m_inline)
        return false;
    // The same read (a write of other sheets): nothing moved, unless a new
    // month retitles the transferred tab's summary.
    const bool monthStays =
        !m_transferred || !*m_transferred || m_summaryMonth == format::monthKey(format::localNow());
    if (sheets.isSharedWith(m_sheets) && monthStays)
        return true;
    m_sheets = sheets;
    QString summaryStamp;
    const std::function<SheetsSummary *()> makeSummary = summaryMaker(sheets, &summaryStamp);
    if (makeSummary && !m_inline && summaryStamp != m_summaryStamp) {
        QWidget *holder = content->findChild<QWidget *>(QStringLiteral("SummaryHolder"));
        SheetsSummary *old = holder ? holder->findChild<SheetsSummary *>() : nullptr;
        if (!old)
            return false;
        SheetsSummary *next = makeSummary();
        delete holder->layout()->replaceWidget(old, next);
        old->hide();
        old->deleteLater();
        next->show();
    }
    m_summaryStamp = summaryStamp;
    const int lead = m_inline ? 1 : 0;
    // A kept card takes its sheet's figures in place.
    list->updateRows(keysOf(sheets, lead ? summaryStamp : QString()), cardBuilder(sheets, lead, makeSummary),
                     [sheets, lead](QWidget *row, int i) {
                         if (i < lead || i - lead >= sheets.size())
                             return;
                         if (auto *card = row->findChild<SheetCard *>())
                             card->setSheet(sheets.at(i - lead));
                     });
    return true;
}

} // namespace ui
