/*
 * Shows the governorate scope in a selector and keeps it in step with the store: follow() runs
 * once at construction and again at each Repo::changed.
 */
#include "ui/management/gov_chip.h"

#include "data/store/repo.h"
#include "ui/frame/dialogs.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"

#include <QHBoxLayout>

namespace ui {

GovChip::GovChip(bool onDark, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GovChip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_select = new GovSelect(GovScope::selected(), {}, {QStringLiteral("كل المحافظات"), onDark, false}, this);
    row->addWidget(m_select);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(&Repo::instance(), &Repo::changed, this, &GovChip::follow);
    follow();
}

void GovChip::follow()
{
    m_select->setSelected(GovScope::selected());
    // The menu follows the role: an empty handler takes it away when the account is not a
    // director, and the hasMenu() test below keeps a director's handler from being installed again
    // on each store change.
    if (!GovScope::director()) {
        if (m_select->hasMenu())
            m_select->setOnChanged({});
        return;
    }
    if (m_select->hasMenu())
        return;
    // A store write from a menu: a refusal is shown, never thrown out of the
    // menu's handler.
    m_select->setOnChanged([this](const std::optional<QString> &g) {
        attempt(this, action([g] { GovScope::choose(g); }));
    });
}

} // namespace ui
