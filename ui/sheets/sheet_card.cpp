/*
 * Shows one sheet as a card with its day, status, key figures and actions, and opens the sheet
 * when tapped. figures() decides which figures appear, and the constructor makes one widget for
 * each in that order. setSheet() later rewrites those widgets by position, which works only while
 * the new record yields the same set of figures. shape() condenses that set into a number, so it
 * must follow the same conditions as figures().
 */
#include "ui/sheets/sheet_card.h"


#include <QHash>
#include <QSet>
#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/figure.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/status_chip.h"
#include "ui/frame/transferred_tag.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/motion.h"
#include "ui/sheets/calc_transfers_page.h"
#include "ui/sheets/lists_sheet_page.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/sheet_actions.h"
#include "ui/sheets/sheets_page.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sheets/sheets_summary.h"
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <cstdio>

using models::Channel;
using models::Sheet;

namespace ui {

// A reader channel gives four fixed figures and up to three more for loads that are not 0. Other
// channels give a row count and a sum, where only the label of the count depends on the channel.
// The total comes last in both and is the one marked strong.
QList<SheetCard::Fig> SheetCard::figures(const Sheet &sheet)
{
    QList<Fig> out;
    const models::LoadSums &s = sheet.readerSums;
    if (sheets_page::readerChannel(sheet.channel)) {
        out.append({QStringLiteral("الدافعون"), QString::number(sheet.rowCount)});
        out.append({QStringLiteral("المنزلي"), format::money(s.home)});
        out.append({QStringLiteral("التجاري"), format::money(s.commercial)});
        if (s.agricultural != 0)
            out.append({QStringLiteral("الزراعي"), format::money(s.agricultural)});
        if (s.government != 0)
            out.append({QStringLiteral("الحكومي"), format::money(s.government)});
        if (sheet.high() != 0)
            out.append({QStringLiteral("أحمال عالية"), format::money(sheet.high())});
        out.append({QStringLiteral("الكلي"), format::moneyIqd(sheet.total), true});
    } else {
        // The two overrun channels count costs; the remaining ones count lists.
        const bool costs = sheet.channel == Channel::overrunCosts || sheet.channel == Channel::eOverrunCosts;
        out.append({costs ? QStringLiteral("الكلف") : QStringLiteral("القوائم"), QString::number(sheet.rowCount)});
        out.append({QStringLiteral("المجموع"), format::moneyIqd(sheet.total), true});
    }
    return out;
}

SheetCard::SheetCard(QWidget *page, const Sheet &sheet, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("SheetCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    tapWith(this, [this] { open(); });
    new HoverLift(this);
    new Pressable(this);
    const Palette &pal = PaletteOf::pal();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 14, 18, 12);
    col->setSpacing(10);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    // The day and its transfer tag wrap on narrow windows; the chip stays at
    // the row's end.
    auto *dayBox = new QWidget(this);
    auto *dayFlow = new FlowLayout(dayBox, 10, 6);
    auto *day = plainLabel(format::dayLabel(sheet.date), 16, QFont::ExtraBold, pal.ink, dayBox);
    day->setObjectName(QStringLiteral("CardDay"));
    dayFlow->addWidget(day);
    if (sheet.transferDate)
        dayFlow->addWidget(new TransferredTag(*sheet.transferDate, false, dayBox));
    first->addWidget(dayBox, 1);
    first->addWidget(new StatusChip(sheet.status, this), 0, Qt::AlignTop);
    col->addLayout(first);
    auto *figBox = new QWidget(this);
    auto *figs = new FlowLayout(figBox, 28, 8);
    // m_figures is filled in the order of figures(), since setSheet() pairs old widgets with new
    // texts by index.
    for (const Fig &f : figures(sheet)) {
        auto *figure = new Figure(f.label, f.value, f.strong, figBox);
        m_figures << figure;
        figs->addWidget(figure);
    }
    col->addWidget(figBox);
    col->addWidget(lineDivider(0, this));
    m_actions = new SheetActions(sheet, this);
    col->addWidget(m_actions);
}

// One bit for each optional figure: agricultural 1, government 2, high loads 4. A sheet with
// agricultural and high loads gives 1 | 4 = 5. The result 0 means a reader sheet without optional
// figures as well as a sheet of another channel.
int SheetCard::shape(const Sheet &sheet)
{
    // As figures() chooses, without writing a figure out.
    if (!sheets_page::readerChannel(sheet.channel))
        return 0;
    return (sheet.readerSums.agricultural != 0 ? 1 : 0) | (sheet.readerSums.government != 0 ? 2 : 0)
           | (sheet.high() != 0 ? 4 : 0);
}

// Renews the figures and the record used by the preview and by open(). The day, transfer tag and
// status chip stay as built, so a change in any of them needs a new card. An equal record returns
// early and touches no widget.
void SheetCard::setSheet(const Sheet &sheet)
{
    if (sheet == m_sheet)
        return;
    const QList<Fig> figs = figures(sheet);
    m_sheet = sheet;
    m_actions->setSheet(sheet);
    // The list keys a card by its shape: the same figures in the same order.
    for (qsizetype i = 0; i < figs.size() && i < m_figures.size(); ++i)
        m_figures.at(i)->setTexts(figs.at(i).label, figs.at(i).value);
}

void SheetCard::open()
{
    if (m_page)
        sheets_page::openSheet(m_page, Sheet(m_sheet));
}

void SheetCard::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The transform has to be set before the drawing below. It moves only the card's background,
    // as child widgets paint themselves.
    p.setTransform(cardTransform(this));
    const qreal r = theme::current().cardRadius;
    p.setPen(QPen(hasFocus() ? pal.accent : pal.cardBorder, hasFocus() ? 2 : 1));
    p.setBrush(pal.card);
    // The rectangle is drawn 1 px inside each edge, because a pen is centered on its path: the 2
    // px focus border reaches 1 px outward and would otherwise be cut off. A 300 by 100 card draws
    // a 298 by 98 outline.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
}

} // namespace ui
