/*
 * Lays out one card in a scrolling column, with the logo badge, the name, the version and a
 * description. The constructor builds all of it once and nothing in it changes later except looks:
 * a theme notification re-applies the styles, and each show fits the room kept free at the bottom.
 */
#include "ui/account/about_page.h"
#include "ui/account/logo_badge.h"

#include "core/theme.h"
#include "data/cloud/updates.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/logo.h"
#include "ui/frame/page_body.h"
#include "ui/frame/scroll_body.h"
#include "ui/account/settings_widgets.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

using namespace settings_parts;

// ---- AboutPage ----------------------------------------------------------------------------

AboutPage::AboutPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AboutPage"));
    setWindowTitle(QStringLiteral("حول البرنامج"));
    // m_bottom has no initial value in the class; it is handed over here to be filled in, so this
    // call has to come before anything that shows the page, since showEvent() reads it.
    QVBoxLayout *col = scrollingBody(this, 640, &m_bottom);

    auto *card = new Card(24, this);
    QVBoxLayout *c = card->column();
    c->setSpacing(0);
    auto *badge = new LogoBadge(card);
    c->addWidget(badge, 0, Qt::AlignHCenter);
    c->addSpacing(16);
    auto *name = new QLabel(QStringLiteral("Varnod"), card);
    name->setObjectName(QStringLiteral("appTitle"));
    name->setFont(sized(28, QFont::Bold));
    name->setAlignment(Qt::AlignCenter);
    tone(name, "ink");
    c->addWidget(name);
    c->addSpacing(6);
    auto *version =
        new QLabel(QStringLiteral("الإصدار ") + QString::fromLatin1(updates::versionText), card);
    version->setObjectName(QStringLiteral("version"));
    version->setAlignment(Qt::AlignCenter);
    version->setFont(sized(14));
    tone(version, "muted");
    c->addWidget(version);
    c->addSpacing(16);
    auto *about = new QLabel(
        QStringLiteral("برنامج لتسجيل الجباية اليومية والجباية الإلكترونية والكلف والتجاوزات، وتجهيزها للترحيل وطباعة "
                       "كشوفاتها على نموذج الفرع، مع مزامنة أجهزة الفرع على قاعدة بيانات مركزية واحدة."),
        card);
    about->setObjectName(QStringLiteral("description"));
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignCenter);
    about->setFont(sized(15));
    tone(about, "ink");
    c->addWidget(about);
    c->addSpacing(16);
    c->addWidget(divider(card));

    col->addWidget(card);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &AboutPage::restyle);
}

// The qualified name is needed: inside the class a plain restyle would find this member, which
// takes no argument.
void AboutPage::restyle() { ui::restyle(this); }

void AboutPage::showEvent(QShowEvent *event)
{
    // Done on each show rather than in the constructor, where the page need not be in its window
    // yet.
    fitBottom(this, m_bottom);
    QWidget::showEvent(event);
}

} // namespace ui
