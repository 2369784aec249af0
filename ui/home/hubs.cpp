/*
 * Builds three hubs, each an app bar over a list of cards that make and push a page when tapped. A
 * hub's constructor gives HubPage a header maker and an item maker; build() runs them at once and
 * again on each theme change. A tap goes from card() to launch() and on to
 * electronic_page::open(), which awaits the shell's push. The scope or channel captured by a
 * card's lambda decides which book its page works on.
 */
#include "ui/home/hubs.h"
#include "ui/frame/amounts.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/costs/costs_page.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/locked_banner.h"
#include "ui/frame/nav_card.h"
#include "ui/frame/nav_list.h"
#include "ui/home/inventory_page.h"
#include "ui/frame/shell.h"
#include "ui/home/overruns_page.h"
#include "ui/sheets/sheets_page.h"
#include "ui/transfers/closures.h"
#include "ui/transfers/transfer_page.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ui {

using models::Channel;
using models::TransferScope;

namespace {

// Opens `page` over `context`; a page whose context is gone is dropped.
void launch(const QPointer<QWidget> &context, QWidget *page)
{
    // The makers in these hubs give their pages no parent, so with the context gone nothing else
    // would delete this one.
    if (!context) {
        delete page;
        return;
    }
    // Nobody awaits the returned task, so an exception has to be caught inside the coroutine. The
    // lambda has no captures because they would be destroyed with it while the coroutine is still
    // suspended; its parameters live in the coroutine's frame.
    [](QPointer<QWidget> context, QWidget *page) -> QCoro::Task<> {
        try {
            QCoro::Task<> pushed = electronic_page::open(context, page);
            co_await std::move(pushed);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "varnod: cannot open the page: %s\n", e.what());
        }
    }(context, page);
}

// Nothing of the target page is built with the card: `make` moves into the tap handler and runs
// once per tap, so each tap opens a new page. The context is held weakly because it may be
// destroyed before the handler finishes.
NavCard *card(QWidget *context, const QString &icon, const QString &title, const QString &subtitle, bool violations,
              std::function<QWidget *()> make)
{
    QPointer<QWidget> ctx(context);
    const auto tap = [ctx, make = std::move(make)] {
        QWidget *page = nullptr;
        try {
            page = make();
        } catch (...) {
            // Without a context there is no place for the snack, and the failure is dropped. The
            // exception must be read here, as current_exception() gives it only while the handler
            // is active.
            if (ctx)
                showSnack(ctx, failureText(std::current_exception()), true);
            return;
        }
        launch(ctx, page);
    };
    // The colour is read once, when the card is made. A card therefore keeps the old theme's
    // colour until HubPage::build() replaces it.
    return new NavCard(icon, title, subtitle, tap,
                       violations ? std::optional<QColor>(PaletteOf::overrun()) : std::nullopt);
}

// The violations books' annual inventory: the branch's inventory pages over
// the violations books.
QWidget *violationsInventory()
{
    return new InventoryPage(inventory_page::branchInventory(true), false);
}

} // namespace

// ---- RedBanner ------------------------------------------------------------------------------

RedBanner::RedBanner(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("RedBanner"));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int RedBanner::heightForWidth(int w) const
{
    const QFontMetrics fm(theme::current().font(14, QFont::DemiBold));
    // The text's width is what remains after 12 of padding on each side and 30 for the icon and
    // its gap: a width of 400 leaves 346. The floor of 40 keeps the wrap width positive in a very
    // narrow banner. paintEvent() uses the same figures, so change both together or the text may
    // not fit its height.
    const QRect r = fm.boundingRect(QRect(0, 0, qMax(40, w - 24 - 30), 2000), Qt::TextWordWrap, m_text);
    // At least the icon's 20 plus 12 above and below, so a single short line still gives 44.
    return std::max(20, r.height()) + 24;
}

QSize RedBanner::sizeHint() const
{
    // Before the banner has a width, its height is worked out for 400.
    return {400, heightForWidth(width() > 0 ? width() : 400)};
}

void RedBanner::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    const QColor red = PaletteOf::overrun();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::alpha(red, 0.22), 1));
    p.setBrush(theme::alpha(red, 0.09));
    const qreal r = theme::rr(12);
    // The half-pixel inset keeps the one-pixel border inside the widget, where it is not cut off
    // at the edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF icon = rtl ? QRectF(width() - 12 - 20, 12, 20, 20) : QRectF(12, 12, 20, 20);
    icons::draw(p, icon, QStringLiteral("report"), red, 20);
    // Mirrored by hand. At a width of 400 the text spans 42 to 388 left to right, and 12 to 358
    // right to left, where the icon starts at 368; the gap is 10 both ways.
    const QRectF text =
        rtl ? QRectF(12, 12, width() - 24 - 30, height() - 24) : QRectF(42, 12, width() - 24 - 30, height() - 24);
    p.setFont(t.font(14, QFont::DemiBold));
    p.setPen(red);
    // AlignAbsolute stops Qt from swapping left and right again in a right-to-left layout, since
    // the side is already chosen here.
    p.drawText(text, Qt::AlignVCenter | Qt::TextWordWrap | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
               m_text);
}

// ---- HubPage --------------------------------------------------------------------------------

HubPage::HubPage(const QString &objectName, const QString &title, bool violations, std::function<QWidget *()> header,
                 Items items, QWidget *parent)
    : QWidget(parent)
    , m_violations(violations)
    , m_header(std::move(header))
    , m_items(std::move(items))
    , m_bar(new PageAppBar(title, this))
{
    setObjectName(objectName);
    setWindowTitle(title);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(m_bar);
    // Needs the bar and the layout above. It also runs before the derived class's constructor
    // body, so an item maker may use the hub it receives only as a plain HubPage.
    build();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &HubPage::build);
}

void HubPage::build()
{
    if (m_violations)
        m_bar->setTitleColor(PaletteOf::overrun(), true);
    // Both makers run on every build and must return new widgets, because the previous ones go
    // away with the old list. An empty header function gives a null header.
    NavList *next = new NavList(m_header ? m_header() : nullptr, m_items(this), this);
    if (m_list) {
        layout()->replaceWidget(m_list, next);
        // Deleted later, not at once: build() can be running from a theme signal while the old
        // list's widgets still have work pending.
        m_list->deleteLater();
    } else {
        static_cast<QVBoxLayout *>(layout())->addWidget(next, 1);
    }
    m_list = next;
}

QList<NavCard *> HubPage::cards() const
{
    // Searches the whole tree under the list, so headings and banners are passed over. The
    // pointers last only until the next build().
    return m_list->findChildren<NavCard *>();
}

// ---- the three hubs -------------------------------------------------------------------------

ElectronicPage::ElectronicPage(QWidget *parent)
    : HubPage(
          QStringLiteral("ElectronicPage"), u"الجباية الإلكترونية"_s, false,
          [] { return new LockedBanner(u"مستقلة تماماً عن الجباية اليومية النقدية، ولها ترحيلها الخاص"_s); },
          [](HubPage *hub) -> QList<QWidget *> {
              // Captured by value in the makers below, which run at a tap, long after this
              // function has returned.
              const TransferScope e = TransferScope::electronic;
              return {
                  card(hub, QStringLiteral("payments_outlined"), u"الجباية اليومية"_s,
                       u"مبالغ قارئي المقياس وقوائم الصندوق لكل يوم، معاينة وطباعة، وتجهيز للترحيل"_s, false,
                       [] { return new SheetsPage(Channel::eReaders); }),
                  card(hub, QStringLiteral("receipt_outlined"), u"الكلف الإلكترونية"_s,
                       u"إضافة كلفة بنفس أنواع الكلف وأسعارها، وتجهيزها لترحيل الجباية الإلكترونية"_s, false,
                       [e] { return new CostsPage(e); }),
                  card(hub, QStringLiteral("outbox_outlined"), u"ترحيل الجباية الإلكترونية"_s,
                       u"ترحيل جديد، الترحيل المكتمل، والغلق النصف شهري والشهري"_s, false,
                       [e] { return new TransferPage(e); }),
                  card(hub, QStringLiteral("calendar_month"), u"الغلق النصف شهري والشهري"_s,
                       u"غلق الجباية الإلكترونية لكل نصف شهر ولكل شهر، معاينة وطباعة"_s, false,
                       [e] { return new ClosuresPage(e); }),
              };
          },
          parent)
{
}

QString OverrunsPage::bannerText()
{
    return u"التجاوزات النقدية والإلكترونية مستقلتان: لكل واحدة كشوفاتها وكلفها وترحيلها وغلقها الشهري"_s;
}

OverrunsPage::OverrunsPage(QWidget *parent)
    : HubPage(
          QStringLiteral("OverrunsPage"), u"التجاوزات"_s, true, [] { return new RedBanner(bannerText()); },
          [](HubPage *hub) -> QList<QWidget *> {
              // The order here is the order on screen: three headings, four cards for each of the
              // two books and two shared cards, 13 items in all. Appending a section() result adds
              // its cards one by one.
              QList<QWidget *> items;
              items << heading(u"التجاوزات النقدية"_s, QStringLiteral("payments"));
              items << section(hub, TransferScope::overruns);
              items << heading(u"التجاوزات الإلكترونية"_s, QStringLiteral("credit_card"));
              items << section(hub, TransferScope::eOverruns);
              items << heading(u"التقرير والجرد"_s, QStringLiteral("inventory"));
              items << card(hub, QStringLiteral("summarize"), u"التقرير الشهري"_s,
                            u"النقدية والإلكترونية في كشف واحد: مبالغ القوائم، تفاصيل الكلف، والمبلغ الكلي — "
                             "معاينة وطباعة"_s,
                            true, [] { return new OverrunsMonthlyPage(overruns_page::storeLoader()); });
              items << card(hub, QStringLiteral("inventory"), u"الجرد السنوي للتجاوزات"_s,
                            u"مجموع التجاوزات المرحّلة لكل شهر ولكل سنة؛ الضغط على الشهر يفتح تقريره الشهري"_s, true,
                            violationsInventory);
              return items;
          },
          parent)
{
}

namespace {

// The heading of a group of the violations hub.
class HubHeading : public QWidget
{
public:
    HubHeading(const QString &text, const QString &icon)
        : m_text(text)
        , m_icon(icon)
    {
        setObjectName(QStringLiteral("HubHeading"));
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font16());
        // The 8 is the empty space above the heading that paintEvent() leaves out of its line; the
        // rest holds the icon or the text, whichever is taller.
        return {300, 8 + qMax(24, fm.height())};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor red = PaletteOf::overrun();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF line = QRectF(rect()).adjusted(4, 8, -4, 0);
        const qreal mid = line.center().y();
        // Laid out from the start edge: icon, 8, text, 10, rule.
        const auto at = [&](qreal from, qreal w) {
            // `from` counts from the side where reading starts. With a line from 4 to 296, at(28,
            // 50) covers 32 to 82 left to right and 218 to 268 right to left, so the code below
            // needs no direction of its own for positions.
            return rtl ? QRectF(line.right() - from - w, line.top(), w, line.height())
                       : QRectF(line.left() + from, line.top(), w, line.height());
        };
        icons::draw(p, at(0, 20).adjusted(0, (line.height() - 20) / 2, 0, -(line.height() - 20) / 2), m_icon, red, 20);
        const QFont f = font16();
        const QFontMetrics fm(f);
        // Takes off the icon and its gap (28), the gap before the rule (10) and at least 24 for
        // the rule itself. A widget 300 wide has a line of 292, which leaves 230 for the text
        // before it is elided.
        const qreal room = qMax<qreal>(0, line.width() - 28 - 10 - 24);
        const QString text = elided(fm, m_text, int(room));
        const qreal textW = fm.horizontalAdvance(text);
        p.setFont(f);
        p.setPen(red);
        p.drawText(at(28, textW + 1), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
                   text);
        const qreal ruleFrom = 28 + textW + 10;
        // The rule fills whatever the text leaves: on a line of 292, a text 100 wide starts it at
        // 138 with a length of 154. The floor of zero avoids a negative width when the widget is
        // very narrow.
        const QRectF rule = at(ruleFrom, qMax<qreal>(0, line.width() - ruleFrom));
        p.fillRect(QRectF(rule.left(), mid, rule.width(), 1), theme::alpha(red, 0.25));
    }

private:
    static QFont font16() { return theme::current().font(16.5, QFont::ExtraBold); }
    QString m_text;
    QString m_icon;
};

} // namespace

QWidget *OverrunsPage::heading(const QString &text, const QString &icon)
{
    return new HubHeading(text, icon);
}

QList<QWidget *> OverrunsPage::section(QWidget *context, TransferScope scope)
{
    // Only eOverruns selects the electronic names, icon and costs channel; any other scope gets
    // the cash ones, while the readers' channel and the last two cards still follow the scope
    // passed in.
    const bool electronic = scope == TransferScope::eOverruns;
    const QString book = electronic ? u"التجاوزات الإلكترونية"_s : u"التجاوزات"_s;
    const Channel readers = models::readersChannel(scope);
    const Channel costs = electronic ? Channel::eOverrunCosts : Channel::overrunCosts;
    // The violations books keep their costs as daily sheets of their costs channel.
    return {
        card(context, electronic ? QStringLiteral("credit_card") : QStringLiteral("playlist_add_check"),
             models::label(readers), u"مبالغ قارئي المقياس وقوائم الصندوق لكل يوم، معاينة وطباعة، وتجهيز للترحيل"_s,
             true, [readers] { return new SheetsPage(readers); }),
        card(context, QStringLiteral("receipt_outlined"), models::label(costs),
             u"إضافة كلفة من الأنواع العشرة لكل يوم، معاينة وطباعة، وتجهيز للترحيل"_s, true,
             [costs] { return new SheetsPage(costs); }),
        card(context, QStringLiteral("outbox_outlined"), u"ترحيل "_s + book,
             u"ترحيل جديد، الترحيل المكتمل، والغلق الشهري"_s, true, [scope] { return new TransferPage(scope); }),
        card(context, QStringLiteral("calendar_month"), u"الغلق الشهري — "_s + book,
             u"غلق "_s + book + u" لكل شهر، معاينة وطباعة"_s, true, [scope] { return new ClosuresPage(scope); }),
    };
}

// Has no header, so the list starts with the cards. They are written out here with their own
// titles instead of coming from section(), so a change to the electronic cards there does not
// reach this hub.
EOverrunsPage::EOverrunsPage(QWidget *parent)
    : HubPage(
          QStringLiteral("EOverrunsPage"), u"التجاوزات الإلكترونية"_s, true, {},
          [](HubPage *hub) -> QList<QWidget *> {
              const TransferScope e = TransferScope::eOverruns;
              return {
                  card(hub, QStringLiteral("credit_card"), u"قوائم التجاوزات الإلكترونية"_s,
                       u"مبالغ قارئي المقياس وقوائم الصندوق لكل يوم، معاينة وطباعة، وتجهيز للترحيل"_s, true,
                       [] { return new SheetsPage(Channel::eOverruns); }),
                  card(hub, QStringLiteral("receipt_outlined"), u"كلف التجاوزات الإلكترونية"_s,
                       u"إضافة كلفة لكل يوم، معاينة وطباعة، وتجهيز للترحيل"_s, true,
                       [] { return new SheetsPage(Channel::eOverrunCosts); }),
                  card(hub, QStringLiteral("outbox_outlined"), u"ترحيل التجاوزات الإلكترونية"_s,
                       u"ترحيل جديد، الترحيل المكتمل، والغلق الشهري"_s, true, [e] { return new TransferPage(e); }),
                  card(hub, QStringLiteral("calendar_month"), u"الغلق الشهري — التجاوزات الإلكترونية"_s,
                       u"غلق التجاوزات الإلكترونية لكل شهر، معاينة وطباعة"_s, true,
                       [e] { return new ClosuresPage(e); }),
              };
          },
          parent)
{
}

QCoro::Task<> electronic_page::open(const QWidget *context, QWidget *page)
{
    // The page's failure to open surfaces here as an exception to the awaiting caller; launch() is
    // the one that catches it for the cards.
    co_await ShellScope::push(context, page);
}

} // namespace ui
