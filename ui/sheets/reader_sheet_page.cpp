/*
 * Reads one sheet's records from the store and turns them into the texts and figures a reader
 * sheet shows. load() gathers the sheet, its reader totals, rows and payments into one value; the
 * query methods derive the held rows, the high-load readers and the list total from that value
 * without going back to the store. The static functions of the page work only on the records
 * passed to them. The constructor hands the data type and the content widget to buildSheetPage,
 * which puts the page together.
 */
#include "ui/sheets/reader_sheet_page.h"


#include "ui/frame/keyboard.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/load_details.h"
#include "ui/frame/locked_banner.h"
#include "ui/frame/page_body.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/wide_add_button.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/sheets/high_load_table.h"
#include "ui/sheets/reader_sheet_content.h"
#include "ui/sheets/sheet_parts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using models::LoadSums;
using models::ReaderRow;
using models::ReaderTotal;
using models::Sheet;
using models::SheetStatus;

namespace ui {

// ---- data -----------------------------------------------------------------------------------

ReaderSheetData ReaderSheetData::load(const QString &sheetId)
{
    Repo &repo = Repo::instance();
    ReaderSheetData d;
    d.sheet = repo.sheet(sheetId);
    d.totals = repo.sheetReaderTotals(sheetId);
    d.rows = repo.readerRows(sheetId);
    d.payments = repo.payments(sheetId);
    return d;
}

// A total with a reader id matches by id alone, whatever the names say. A total without one
// matches only a row that has no id either, so a registered reader of the same name is not taken
// for it. The first match wins, and no match gives nullopt.
std::optional<ReaderRow> ReaderSheetData::rowOf(const ReaderTotal &total) const
{
    for (const ReaderRow &r : rows) {
        if (total.readerId ? r.readerId == total.readerId : (!r.readerId && r.readerName == total.name))
            return r;
    }
    return std::nullopt;
}

qint64 ReaderSheetData::listsTotal() const
{
    qint64 sum = 0;
    for (const models::Payment &p : payments)
        sum += p.amount;
    return sum;
}

QList<ReaderRow> ReaderSheetData::heldRows() const
{
    QList<ReaderRow> out;
    for (const ReaderRow &r : rows)
        if (r.held)
            out << r;
    return out;
}

// Tests the industrial and high commercial amounts as one sum, so a reader with 0 and 250 is
// listed and one with 0 and 0 is not. The order of the totals is kept.
QList<ReaderTotal> ReaderSheetData::highLoadReaders() const
{
    QList<ReaderTotal> out;
    for (const ReaderTotal &t : totals)
        if (t.sums.industrial + t.sums.highCommercial != 0)
            out << t;
    return out;
}

// ---- texts ----------------------------------------------------------------------------------

const QList<int> &ReaderSheetPage::columnFlexes()
{
    // Nine shares, in the column order of headerCells() and readerCells(). A column added, dropped
    // or moved must change in all three.
    static const QList<int> flexes{1, 5, 2, 3, 3, 3, 3, 3, 2};
    return flexes;
}

QStringList ReaderSheetPage::headerCells()
{
    return {QStringLiteral("ت"),      QStringLiteral("اسم قارئ المقياس"), QStringLiteral("رقم الختم"),
            QStringLiteral("المنزلي"), QStringLiteral("التجاري"),          QStringLiteral("الزراعي"),
            QStringLiteral("الحكومي"), QStringLiteral("الكلي"),            QStringLiteral("عدد القوائم")};
}

QStringList ReaderSheetPage::readerCells(int position, const ReaderTotal &t)
{
    const LoadSums &s = t.sums;
    // The high loads stand in their own table, not in this "الكلي".
    const qint64 ordinary = s.home + s.commercial + s.agricultural + s.government;
    // The fourth to seventh cells add up to the eighth: 1000 home and 500 commercial with 200
    // industrial show 1500, not 1700. A receipt count of 0 leaves its cell blank.
    return {QString::number(position),
            t.name,
            t.sealNo,
            cellMoney(s.home),
            cellMoney(s.commercial),
            cellMoney(s.agricultural),
            cellMoney(s.government),
            cellMoney(ordinary),
            t.receipts == 0 ? QString() : QString::number(t.receipts)};
}

QString ReaderSheetPage::phoneDetails(const ReaderTotal &t)
{
    // The seal number comes first in every case; the receipt count is added last and only when it
    // is not 0.
    QStringList parts{QStringLiteral("ختم ") + t.sealNo};
    parts += loadDetails(t.sums);
    if (t.receipts != 0)
        parts << QString::number(t.receipts) + QStringLiteral(" قائمة");
    return parts.join(QStringLiteral("  •  "));
}

// Home, commercial, the lists and the grand total appear even at 0, while the other loads appear
// only with an amount, so the strip has four to seven items. The total is the sheet's own figure,
// not a sum of the items before it.
QList<QPair<QString, qint64>> ReaderSheetPage::stripItems(const Sheet &sheet, qint64 listsTotal)
{
    const LoadSums &s = sheet.readerSums;
    QList<QPair<QString, qint64>> items{{QStringLiteral("المبلغ المنزلي"), s.home},
                                        {QStringLiteral("المبلغ التجاري"), s.commercial}};
    if (s.agricultural != 0)
        items.append({QStringLiteral("الزراعي"), s.agricultural});
    if (s.government != 0)
        items.append({QStringLiteral("الحكومي"), s.government});
    if (sheet.high() != 0)
        items.append({QStringLiteral("الأحمال العالية"), sheet.high()});
    items.append({QStringLiteral("قوائم الصندوق"), listsTotal});
    items.append({QStringLiteral("المبلغ الكلي"), sheet.total});
    return items;
}

// The ready status has its own text and is answered first; any other status is left to lockText.
std::optional<QString> ReaderSheetPage::bannerText(const Sheet &sheet)
{
    if (sheet.status == SheetStatus::ready)
        return QStringLiteral("الكشف مجهّز للترحيل — ارفع العلامة عن أي قارئ لا تريد ترحيله، أو ألغِ التجهيز لتعديله");
    return sheets_page::lockText(sheet);
}

// ---- page -----------------------------------------------------------------------------------

ReaderSheetPage::ReaderSheetPage(const QString &sheetId, QWidget *parent)
    : QWidget(parent)
    , m_sheetId(sheetId)
{
    setObjectName(QStringLiteral("ReaderSheetPage"));
    // The out parameter takes the address of a PageAppBar pointer, which the address of m_bar, a
    // QWidget pointer, would not convert to. Hence the local, copied over afterwards.
    PageAppBar *bar = nullptr;
    m_builder = buildSheetPage<ReaderSheetData, ReaderSheetContent>(this, sheetId, &bar);
    m_bar = bar;
}

} // namespace ui
