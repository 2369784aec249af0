/*
 * Builds the hub of the electronic book: a banner and four cards, handed to the HubPage base as
 * two factories. Each card has a factory of its own that creates a page, by Channel for the daily
 * sheets and by TransferScope for costs, transfers and closures. The free function open() stands
 * apart from the class and lets a caller push a page and wait for it.
 */
#include "ui/home/electronic_page.h"

#include "data/records/models.h"
#include "ui/costs/costs_page.h"
#include "ui/frame/locked_banner.h"
#include "ui/frame/shell.h"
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

ElectronicPage::ElectronicPage(QWidget *parent)
    : HubPage(
          QStringLiteral("ElectronicPage"), u"الجباية الإلكترونية"_s, false,
          [] { return new LockedBanner(u"مستقلة تماماً عن الجباية اليومية النقدية، ولها ترحيلها الخاص"_s); },
          [](HubPage *hub) -> QList<QWidget *> {
              // The factories copy this value, so none of them refers to a local that ends with
              // the lambda.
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

// A coroutine: the caller resumes after the push task has finished, and an exception thrown by the
// push comes out at the caller's co_await.
QCoro::Task<> electronic_page::open(const QWidget *context, QWidget *page)
{
    co_await ShellScope::push(context, page);
}

} // namespace ui
