/*
 * Lays out an app bar over a list of cards and replaces the list whenever the theme changes. The
 * constructor stores the header and item makers, sets up the bar and layout, then calls build(),
 * which runs both makers; the theme signal calls the same build() later, so the makers must return
 * new widgets each time.
 */
#include "ui/home/hub_page.h"

#include "core/theme.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/nav_card.h"
#include "ui/frame/nav_list.h"

#include <QVBoxLayout>

namespace ui {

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
    build();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &HubPage::build);
}

void HubPage::build()
{
    if (m_violations)
        m_bar->setTitleColor(PaletteOf::overrun(), true);
    NavList *next = new NavList(m_header ? m_header() : nullptr, m_items(this), this);
    if (m_list) {
        // The new list takes the old one's place in the layout, so the stretch given at the first
        // build still applies.
        layout()->replaceWidget(m_list, next);
        m_list->deleteLater();
    } else {
        static_cast<QVBoxLayout *>(layout())->addWidget(next, 1);
    }
    m_list = next;
}

QList<NavCard *> HubPage::cards() const
{
    return m_list->findChildren<NavCard *>();
}

} // namespace ui
