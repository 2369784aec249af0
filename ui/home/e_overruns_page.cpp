/*
 * Supplies the HubPage base with a title and a list of four cards, each pairing its texts with a
 * factory for the page it opens. The class adds nothing beyond this constructor call. Two cards
 * open sheets pages told apart by their Channel; the other two open a transfer page and a closures
 * page that share one TransferScope.
 */
#include "ui/home/e_overruns_page.h"

#include "data/records/models.h"
#include "ui/frame/nav_card.h"
#include "ui/home/hub_cards.h"
#include "ui/sheets/sheets_page.h"
#include "ui/transfers/closures_page.h"
#include "ui/transfers/transfer_page.h"

using namespace Qt::StringLiterals;

namespace ui {

using hub_cards::card;
using models::Channel;
using models::TransferScope;

EOverrunsPage::EOverrunsPage(QWidget *parent)
    : HubPage(
          QStringLiteral("EOverrunsPage"), u"التجاوزات الإلكترونية"_s, true, {},
          [](HubPage *hub) -> QList<QWidget *> {
              // Captured by value in the factories, which may be called after this lambda has
              // returned and its local is gone.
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

} // namespace ui
