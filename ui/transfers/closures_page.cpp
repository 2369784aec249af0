/*
 * Puts the closures of one book on a page with its own window title and no margins around them.
 * The scope decides both the title and what the inner widget loads.
 */
#include "ui/transfers/closures_page.h"

#include "ui/transfers/closures.h"
#include "ui/transfers/transfer_page.h"

#include <QBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using models::TransferScope;

QString ClosuresPage::titleFor(TransferScope scope)
{
    // A scope with a single closure kind gets the monthly wording; more than one gives the
    // half-monthly and monthly wording.
    const QString head = transfer_page::closureKinds(scope).size() == 1 ? u"الغلق الشهري"_s
                                                                        : u"الغلق النصف شهري والشهري"_s;
    return head + u" — "_s + models::label(scope);
}

ClosuresPage::ClosuresPage(TransferScope scope, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ClosuresPage"));
    setWindowTitle(titleFor(scope));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_closures = new Closures(scope, this);
    col->addWidget(m_closures);
}

} // namespace ui
