/*
 * Defines the home's sections by number and maps those numbers to cards, pages, colours and
 * channels. Ordinary sections count from 1, overruns from 101 and electronic ones from 201, while
 * the readers' section is 9 in all three modes. homeSections builds the cards for the current
 * mode; openHomeSection takes a code and first tries a page from sectionPage, then a shell
 * destination. The switches over codes have to agree, since a code missing from one falls to that
 * switch's default without an error.
 */
#include "ui/home/home_sections.h"

#include "core/theme.h"
#include "ui/frame/shell.h"
#include "ui/frame/branch_modes.h"
#include "ui/home/e_overruns_page.h"
#include "ui/home/overruns_monthly_page.h"
#include "ui/home/statements_page.h"
#include "ui/costs/costs_page.h"
#include "ui/sheets/sheets_page.h"
#include "ui/transfers/closures_page.h"
#include "ui/transfers/transfer_page.h"

#include <cstdio>

namespace ui::home_page {

using models::Channel;
using models::TransferScope;

namespace {

const QString readersLabel = QStringLiteral("قارئو المقياس");

// The same card stands in the three lists, so it keeps one code below 101 and opens a destination,
// not a pushed page.
HomeSection readersSection()
{
    return {homeReaders(), readersLabel, QStringLiteral("القرّاء وأمناء الصندوق وحساباتهم"),
            QStringLiteral("badge_outlined"), QStringLiteral("القرّاء والأمناء"), -1, false};
}

} // namespace

int homeReaders()
{
    return 9;
}

// Covers the ordinary codes and the readers. Codes from 101 up give nullopt, because
// openHomeSection looks for them in sectionPage first.
std::optional<Dest> sectionDestination(int code)
{
    switch (code) {
    case 1:
        return Dest::sheets;
    case 2:
        return Dest::costs;
    case 3:
        return Dest::electronic;
    case 4:
        return Dest::transfer;
    case 6:
        return Dest::statements;
    case 9:
        return Dest::readers;
    default:
        return std::nullopt;
    }
}

QList<HomeSection> homeSections(const models::HomeStats &s)
{
    // The mode is read here, at the call, while `s` comes from the caller, so the list follows the
    // mode in force now.
    switch (home_page::branchMode()) {
    case models::HomeMode::electronic:
        // In these lists -1 fills the figure where a section shows none from HomeStats, and the
        // last value is true just for the today figures, not for openCosts or readySheets.
        return {
            {201, QStringLiteral("الجباية اليومية"), QStringLiteral("مبالغ قارئي المقياس وقوائم الصندوق الإلكترونية"),
             QStringLiteral("payments_outlined"), QStringLiteral("اليوم"), s.todayElectronic, true},
            {202, QStringLiteral("الكلف الإلكترونية"), QStringLiteral("الكلف بأسعارها، وتجهيزها للترحيل"),
             QStringLiteral("receipt_long_outlined"), QStringLiteral("الكلف"), -1, false},
            {203, QStringLiteral("ترحيل الجباية الإلكترونية"), QStringLiteral("ترحيل جديد والترحيل المكتمل"),
             QStringLiteral("outbox_outlined"), QStringLiteral("الترحيل"), -1, false},
            {204, QStringLiteral("الغلق النصف شهري والشهري"), QStringLiteral("غلق الجباية الإلكترونية، معاينة وطباعة"),
             QStringLiteral("calendar_month_outlined"), QStringLiteral("الغلق"), -1, false},
            readersSection(),
            {206, QStringLiteral("الكشوفات"), QStringLiteral("الشهرية لكل العدادين ولكل عداد — نقدي وإلكتروني وكلي"),
             QStringLiteral("fact_check_outlined"), QStringLiteral("كشوفات الجباية"), -1, false},
        };
    case models::HomeMode::overruns:
        return {
            {101, QStringLiteral("قوائم التجاوزات"), QStringLiteral("مبالغ قارئي المقياس وقوائم الصندوق"),
             QStringLiteral("playlist_add_check"), QStringLiteral("اليوم"), s.todayOverruns, true},
            {102, QStringLiteral("كلف التجاوزات"), QStringLiteral("كلف التجاوزات لكل يوم"),
             QStringLiteral("receipt_long_outlined"), QStringLiteral("الكلف"), -1, false},
            {103, QStringLiteral("التجاوزات الإلكترونية"), QStringLiteral("كشوفاتها وكلفها وترحيلها الخاص"),
             QStringLiteral("credit_card"), QStringLiteral("الإلكترونية"), -1, false},
            {104, QStringLiteral("ترحيل التجاوزات"), QStringLiteral("الترحيل المكتمل والغلق الشهري"),
             QStringLiteral("outbox_outlined"), QStringLiteral("الترحيل"), -1, false},
            readersSection(),
            {106, QStringLiteral("التقرير الشهري"), QStringLiteral("النقدية والإلكترونية في كشف واحد"),
             QStringLiteral("summarize_outlined"), QStringLiteral("معاينة وطباعة"), -1, false},
        };
    case models::HomeMode::ordinary:
        break;
    }
    return {
        {1, QStringLiteral("الجباية اليومية"), QStringLiteral("مبالغ قارئي المقياس النقدية"),
         QStringLiteral("payments_outlined"), QStringLiteral("اليوم"), s.todayCash, true},
        {2, QStringLiteral("الكلف"), QStringLiteral("الكلف بأسعارها"), QStringLiteral("receipt_long_outlined"),
         QStringLiteral("غير مرحّلة"), s.openCosts, false},
        {3, QStringLiteral("الجباية الإلكترونية"), QStringLiteral("الجباية اليومية والكلف الإلكترونية، وترحيلها الخاص"),
         QStringLiteral("credit_card"), QStringLiteral("اليوم"), s.todayElectronic, true},
        {4, QStringLiteral("الترحيل"), QStringLiteral("الترحيل، والغلق النصف شهري والشهري"),
         QStringLiteral("outbox_outlined"), QStringLiteral("أيام مجهّزة"), s.readySheets, false},
        readersSection(),
        {6, QStringLiteral("الكشوفات"), QStringLiteral("اليومية، والشهرية لكل العدادين ولكل عداد"),
         QStringLiteral("fact_check_outlined"), QStringLiteral("كشوفات الجباية"), -1, false},
    };
}

namespace {

// A section's page carries the book it opens (its channel and scope), so the
// routing can be read without knowing each page's own members.
QWidget *tagged(QWidget *page, const QString &channel, const QString &scope)
{
    // Dynamic properties, set and read by name; the one that doesn't apply is an empty string,
    // such as the scope of a sheets page.
    page->setProperty("channel", channel);
    page->setProperty("scope", scope);
    return page;
}

} // namespace

// Creates a new page, without a parent, at each call with a known code, and the caller takes it
// over. Null means the code has no page here, which sends openHomeSection on to the shell
// destinations.
QWidget *sectionPage(int code)
{
    const auto channel = [](Channel c) { return models::code(c); };
    const auto scope = [](TransferScope s) { return models::name(s); };
    switch (code) {
    case 101:
        return tagged(new SheetsPage(Channel::overruns), channel(Channel::overruns), {});
    case 102:
        return tagged(new SheetsPage(Channel::overrunCosts), channel(Channel::overrunCosts), {});
    case 103:
        return tagged(new EOverrunsPage, {}, scope(TransferScope::eOverruns));
    case 104:
        return tagged(new TransferPage(TransferScope::overruns), {}, scope(TransferScope::overruns));
    case 106:
        return tagged(new OverrunsMonthlyPage(overruns_page::storeLoader()), {}, scope(TransferScope::overruns));
    case 201:
        return tagged(new SheetsPage(Channel::eReaders), channel(Channel::eReaders), {});
    case 202:
        return tagged(new CostsPage(TransferScope::electronic), {}, scope(TransferScope::electronic));
    case 203:
        return tagged(new TransferPage(TransferScope::electronic), {}, scope(TransferScope::electronic));
    case 204:
        return tagged(new ClosuresPage(TransferScope::electronic), {}, scope(TransferScope::electronic));
    case 206:
        return new StatementsPage;
    default:
        return nullptr;
    }
}

void openHomeSection(const QWidget *context, int code)
{
    if (QWidget *page = sectionPage(code)) {
        // Context and page are passed as arguments, not captured: a coroutine copies its arguments
        // into its frame, while captures would die with this temporary lambda once it has
        // suspended and the statement ends.
        [](const QWidget *w, QWidget *p) -> QCoro::Task<> {
            // Nobody awaits this task, so an exception has to be dealt with in here or it would go
            // unnoticed.
            try {
                co_await ShellScope::push(w, p);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "varnod: cannot open the section: %s\n", e.what());
            }
        }(context, page);
        return;
    }
    // A code known to neither lookup, such as 5, does nothing.
    if (const std::optional<Dest> key = sectionDestination(code))
        ShellScope::openAt(context, *key);
}

// 3 and 201 lead to the same electronic readers' channel from two modes, so they share an answer.
// Codes not named here get an empty list.
QList<Channel> dotChannels(int code)
{
    switch (code) {
    case 1:
        return {Channel::cash};
    case 3:
    case 201:
        return {Channel::eReaders};
    case 101:
        return {Channel::overruns};
    case 103:
        return {Channel::eOverruns};
    default:
        return {};
    }
}

std::optional<QColor> modeTint(int code)
{
    // The two tests leave 101 to 200 for the last return: 201 is electronic, 103 overruns, and 1
    // to 9 have no tint.
    if (code > 200)
        return PaletteOf::electronic();
    if (code < 101)
        return std::nullopt;
    return PaletteOf::overrun();
}

QColor sectionColor(int code)
{
    const Palette &p = PaletteOf::pal();
    // Strips the mode's offset so that matching places share a colour: 203 becomes 3 and 104
    // becomes 4. The larger offset is tested first, as 203 is also at least 101 and would
    // otherwise become 103.
    int reduced = code;
    if (code >= 201)
        reduced = code - 200;
    else if (code >= 101)
        reduced = code - 100;
    switch (reduced) {
    case 1:
        return p.accent;
    case 2:
        return p.warn;
    case 3:
        return QColor::fromRgba(0xFF1E9BB0);
    case 4:
        return p.success;
    case 5:
        return PaletteOf::overrun();
    case 6:
        return QColor::fromRgba(0xFF7E5BC2);
    // Reached by the readers' 9, which no case names.
    default:
        return p.accent2;
    }
}

} // namespace ui::home_page
