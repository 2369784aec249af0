/*
 * Lists the finished transfers of one scope as cards in a paged view that follows the store. The
 * RepoBuilder reads the transfers and hands them to build for new content or to update for content
 * already on screen. Both put the list into the shared m_shown, which the card factory reads when
 * a row is made, and give the view one key per transfer so unchanged cards can stay. No transfers
 * means another kind of widget, which update does not turn into a list.
 */
#include "ui/transfers/completed_transfers.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/transfers/completed_transfer_card.h"
#include "ui/transfers/transfer_statements.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

namespace {
} // namespace

// ---- Completed ------------------------------------------------------------------------------------

Completed::Completed(models::TransferScope scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_shown(std::make_shared<QList<models::Transfer>>())
{
    setObjectName(QStringLiteral("Completed"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_builder = RepoBuilder::ofSync<QList<models::Transfer>>(
        [scope] { return Repo::instance().transfers(scope); },
        [this](QWidget *parent, const QList<models::Transfer> &list) { return build(parent, list); },
        [this](QWidget *content, const QList<models::Transfer> &list) { return update(content, list); }, this);
    m_builder->setTables({QStringLiteral("transfers"), QString::fromLatin1(Repo::transferredFigures)});
    col->addWidget(m_builder);
}

namespace {

// What a card shows: a card whose key comes again keeps its widgets.
QStringList keysOf(const QList<models::Transfer> &transfers)
{
    // A transfer t1 with 3 sheets and totals 100, 20 and 5 gives "t1|date|3|100|20|5". If the
    // lists total rises to 30 the key changes, and the card is not taken for the old one.
    QStringList keys;
    keys.reserve(transfers.size());
    for (const models::Transfer &t : transfers)
        keys << t.id + QLatin1Char('|') + t.date + QLatin1Char('|') + QString::number(t.sheetCount) + QLatin1Char('|')
                    + QString::number(t.readersTotal) + QLatin1Char('|') + QString::number(t.listsTotal)
                    + QLatin1Char('|') + QString::number(t.costsTotal);
    return keys;
}

// The factory shares the list instead of copying it, so it reads what m_shown holds at the time of
// the call and stays usable for as long as the view keeps it.
ItemBuilder cardsOf(std::shared_ptr<QList<models::Transfer>> shown)
{
    return [shown](QWidget *p, int i) -> QWidget * {
        // An index from a longer, earlier list yields no row instead of a read past the end.
        if (i >= shown->size())
            return nullptr;
        // The first argument stops growing at 8: row 3 gets 3, rows 8 and 25 both get 8.
        return new Entrance(qMin(i, 8), new CompletedTransferCard(shown->at(i)), p);
    };
}

} // namespace

QWidget *Completed::build(QWidget *parent, const QList<models::Transfer> &transfers)
{
    *m_shown = transfers;
    if (transfers.isEmpty())
        return new EmptyState(QStringLiteral("history"), u"لا يوجد ترحيل مكتمل بعد"_s, {}, parent);
    auto *list = new PagedListView(
        int(transfers.size()), 0, cardsOf(m_shown),
        [](QWidget *p, int) {
            auto *gap = new QWidget(p);
            gap->setFixedHeight(10);
            return gap;
        },
        QMargins(20, 16, 20, barRoom(this) + 40), nullptr);
    list->setKeys(keysOf(transfers));
    return new PageBody(list, 1100, parent);
}

bool Completed::update(QWidget *content, const QList<models::Transfer> &transfers)
{
    PagedListView *view = content->findChild<PagedListView *>();
    // From none to some (or back) the content changes its kind.
    if (!view || transfers.isEmpty())
        return false;
    *m_shown = transfers;
    // m_shown has to be replaced before this call, because the factory takes its cards from there
    // and they must match the new keys.
    view->updateRows(keysOf(transfers), cardsOf(m_shown));
    return true;
}

PagedListView *Completed::list() const
{
    QWidget *c = m_builder->content();
    return c ? c->findChild<PagedListView *>() : nullptr;
}

QList<CompletedTransferCard *> Completed::cards() const
{
    // In the order shown.
    QList<CompletedTransferCard *> out;
    // The walk ends at the first index without a row. The card is searched for below the row
    // because cardsOf wraps it in an Entrance.
    if (PagedListView *l = list())
        for (int i = 0; l->row(i); ++i)
            if (auto *c = l->row(i)->findChild<CompletedTransferCard *>())
                out << c;
    return out;
}

} // namespace ui
