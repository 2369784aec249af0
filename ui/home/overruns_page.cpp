/*
 * Lays out a hub of cards for the cash and the electronic overruns, followed by a monthly report
 * and an annual inventory. The base hub page receives factories for the banner and the items, and
 * each card holds a factory for the page it opens, so those pages are not built along with the
 * hub. One function makes the four cards of either book from its transfer scope, which keeps the
 * two groups alike. The headings are small painted widgets that follow the layout direction.
 */
#include "ui/home/overruns_page.h"
#include "ui/frame/amounts.h"
#include "ui/frame/nav_card.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/home/hub_cards.h"
#include "ui/home/inventory_page.h"
#include "ui/home/overruns_monthly_page.h"
#include "ui/home/red_banner.h"
#include "ui/sheets/sheets_page.h"
#include "ui/transfers/closures_page.h"
#include "ui/transfers/transfer_page.h"

#include <QFontMetrics>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace ui {

using hub_cards::card;
using models::Channel;
using models::TransferScope;

namespace {

// The violations books' annual inventory: the branch's inventory pages over
// the violations books.
QWidget *violationsInventory()
{
    return new InventoryPage(inventory_page::branchInventory(true), false);
}

} // namespace

QString OverrunsPage::bannerText()
{
    return u"التجاوزات النقدية والإلكترونية مستقلتان: لكل واحدة كشوفاتها وكلفها وترحيلها وغلقها الشهري"_s;
}

// These lambdas are passed to the base constructor, before this class's own part exists. They
// capture nothing and use static members, so the base may run them during its construction.
OverrunsPage::OverrunsPage(QWidget *parent)
    : HubPage(
          QStringLiteral("OverrunsPage"), u"التجاوزات"_s, true, [] { return new RedBanner(bannerText()); },
          [](HubPage *hub) -> QList<QWidget *> {
              QList<QWidget *> items;
              items << heading(u"التجاوزات النقدية"_s, QStringLiteral("payments"));
              // The two sections differ in their scope alone; cards for both books are changed in
              // section().
              items << section(hub, TransferScope::overruns);
              items << heading(u"التجاوزات الإلكترونية"_s, QStringLiteral("credit_card"));
              items << section(hub, TransferScope::eOverruns);
              items << heading(u"التقرير والجرد"_s, QStringLiteral("inventory"));
              items << card(hub, QStringLiteral("summarize"), u"التقرير الشهري"_s,
                            u"النقدية والإلكترونية في كشف واحد: مبالغ القوائم، تفاصيل الكلف، والمبلغ الكلي — "
                             "معاينة وطباعة"_s,
                            true, [] { return new OverrunsMonthlyPage(overruns_page::storeLoader()); });
              // A plain function serves as the factory here, where the other cards use lambdas.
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
        // The 8 is the gap above the line, which paintEvent leaves out again. A font height of 22
        // gives 8 + 24 = 32, one of 30 gives 38, so the 20-pixel icon fits in both.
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
            return rtl ? QRectF(line.right() - from - w, line.top(), w, line.height())
                       : QRectF(line.left() + from, line.top(), w, line.height());
        };
        icons::draw(p, at(0, 20).adjusted(0, (line.height() - 20) / 2, 0, -(line.height() - 20) / 2), m_icon, red, 20);
        const QFont f = font16();
        const QFontMetrics fm(f);
        // Reserves 28 for the icon and its gap, 10 before the rule and at least 24 for the rule. A
        // line of 300 leaves 238 for the text; longer text is elided.
        const qreal room = qMax<qreal>(0, line.width() - 28 - 10 - 24);
        const QString text = elided(fm, m_text, int(room));
        const qreal textW = fm.horizontalAdvance(text);
        p.setFont(f);
        p.setPen(red);
        // One pixel wider than the measured text, since drawText clips to its rectangle. The
        // alignment is absolute because at() has already mirrored the box.
        p.drawText(at(28, textW + 1), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
                   text);
        const qreal ruleFrom = 28 + textW + 10;
        // The rule fills what the text leaves: on a line of 300, a text of 100 starts it at 138
        // and makes it 162 long. The zero floor guards against a negative width on a very narrow
        // line.
        const QRectF rule = at(ruleFrom, qMax<qreal>(0, line.width() - ruleFrom));
        p.fillRect(QRectF(rule.left(), mid, rule.width(), 1), theme::alpha(red, 0.25));
    }

private:
    // Measuring and painting both take the font from here, so the height fits the text. It is read
    // from the current theme on each call, not stored.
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
    // Any scope other than eOverruns gets the cash book's name, icon and costs channel, so callers
    // should pass one of the two overrun scopes.
    const bool electronic = scope == TransferScope::eOverruns;
    const QString book = electronic ? u"التجاوزات الإلكترونية"_s : u"التجاوزات"_s;
    // The channels and the scope are captured by value in the card factories, which can run on a
    // tap long after this function has returned.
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

} // namespace ui
