/*
 * Sets the page title and tab labels; a label's place must match its page's place in the
 * statements page's stack, because the tab index picks the page.
 */
#include "ui/home/statements_bar.h"

#include <QTabBar>

using namespace Qt::StringLiterals;

namespace ui {

StatementsBar::StatementsBar(QWidget *parent)
    : PageAppBar(u"الكشوفات"_s, parent)
{
    setObjectName(QStringLiteral("StatementsBar"));
    setTabs(tabLabels())->setObjectName(QStringLiteral("StatementTabs"));
}

QStringList StatementsBar::tabLabels()
{
    return {u"الكشوفات اليومية"_s, u"الشهري لكل العدادين"_s, u"الشهري لكل عداد"_s, u"الحجوزات (01)"_s};
}

} // namespace ui
