/*
 * Shows the saved closures of one book as month cards that open and close, with buttons to create,
 * print, edit and delete them. The builder gets its data from load(); build() lays out the page
 * and update() refreshes an existing one in place. Both refill the shared `m_data` and `m_groups`,
 * from which `m_groupBuilder` makes a card for a given index. groupKeys() sums up what each card
 * shows, so the list can tell which cards have changed after a reload or a toggle.
 */
#include "ui/transfers/closures.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/records/standings.h"
#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/more_arrow.h"
#include "ui/frame/page_body.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/show_more.h"
#include "ui/transfers/month_percent.h"
#include "ui/transfers/transfer_page.h"
#include "ui/transfers/transfer_statements.h"

#include <QBoxLayout>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using models::ClosureKind;
using models::TransferScope;

namespace {

QLabel *text(const QString &t, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setFont(font);
    // The name is written with its alpha part so that a translucent palette colour keeps its
    // transparency in the style sheet.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

// A card drawn in the palette's card colours.
class GroupCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The path is pulled in by half a pixel so the one-pixel border falls on whole pixels and is
    // not clipped at the edge.
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = theme::current().pal;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const qreal r = theme::rr(theme::current().cardRadius);
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        p.fillPath(path, pal.card);
        p.setPen(QPen(pal.cardBorder, 1));
        p.drawPath(path);
    }
};

QPushButton *rowButton(const QString &icon, const QString &tooltip, const QColor &color, QWidget *parent)
{
    QPushButton *b = iconButton(icon, 22, parent);
    b->setToolTip(tooltip);
    // Padding and border are cleared so that the 22-pixel icon has the whole fixed 38-pixel square
    // to itself.
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 0; border: none; font-weight: 400; background: transparent; }").arg(color.name()));
    b->setFixedSize(38, 38);
    return b;
}

} // namespace

// ---- Closures -------------------------------------------------------------------------------------

Closures::Data Closures::load(TransferScope scope)
{
    Repo &repo = Repo::instance();
    Data d;
    d.closures = repo.closures(scope);
    // Month sums are fetched for the cash book alone, since groupCard() shows a percentage only
    // there. The empty check also protects first() and last() below, which need at least one
    // element.
    if (scope == TransferScope::cash && !d.closures.isEmpty()) {
        // The first seven characters of a date are its year and month, and in that form text order
        // is also time order. Closures ending 2024-01-15 and 2024-03-31 ask for 2024-01-01 to
        // 2024-03-31. Day 31 serves as the upper end for shorter months too, and the sums cover
        // both the cash and the electronic scope.
        QStringList months;
        for (const models::Closure &c : std::as_const(d.closures))
            months << c.dateTo.left(7);
        std::sort(months.begin(), months.end());
        d.months = repo.monthLoads({TransferScope::cash, TransferScope::electronic}, months.first() + u"-01"_s,
                                   months.last() + u"-31"_s);
    }
    return d;
}

// Groups stand in the order in which their months first appear, and closures keep their order
// within a group; nothing is sorted here. End dates 2024-03-31, 2024-03-15 and 2024-02-29 give
// March with two closures, then February with one. The order matters because isOpen() treats the
// first group specially.
QList<Closures::Group> Closures::groups(const QList<models::Closure> &closures)
{
    QList<Group> out;
    for (const models::Closure &c : closures) {
        const QString month = c.dateTo.left(7);
        auto it = std::find_if(out.begin(), out.end(), [&](const Group &g) { return g.month == month; });
        if (it == out.end())
            out.append({month, {c}});
        else
            it->closures.append(c);
    }
    return out;
}

Closures::Closures(TransferScope scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_data(std::make_shared<Data>())
    , m_groups(std::make_shared<QList<Group>>())
{
    setObjectName(QStringLiteral("Closures"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // load() is static and the lambda copies the scope, so reading the data does not touch the
    // widget.
    m_builder = RepoBuilder::ofSync<Data>(
        [scope] { return load(scope); }, [this](QWidget *parent, const Data &d) { return build(parent, d); },
        [this](QWidget *content, const Data &d) { return update(content, d); }, this);
    // The months' percentages come from transferred sums and the settings' bounds.
    m_builder->setTables({QStringLiteral("closures"), QString::fromLatin1(Repo::transferredFigures),
                          QStringLiteral("settings")});
    col->addWidget(m_builder);
}

// A month the user has toggled keeps that state. Any other month is open only while it heads the
// list, so when a newer month arrives in front, the former first one closes by itself unless it
// was toggled.
bool Closures::isOpen(const QString &month) const
{
    if (m_openState.contains(month))
        return m_openState.value(month);
    return !m_groups->isEmpty() && m_groups->first().month == month;
}

void Closures::setOpen(const QString &month, bool open)
{
    // Stored even when there is no list yet, so a later build() starts from it. Where a list
    // exists, the toggled month's key flips between `o` and `c` while the other keys stay the
    // same.
    m_openState.insert(month, open);
    if (ShowMore *list = groupList())
        list->updateRows(groupKeys(), m_groupBuilder);
}

// Whatever a card displays has to be part of its key, or a change to it would go unnoticed and the
// old card would stay. An open March might give `2024-03|o|90/70/1|1500|` followed by the id, kind
// and two dates of each closure. A month without loaded sums adds the total of a
// default-constructed value.
QStringList Closures::groupKeys() const
{
    // The month's percentage follows the settings' bounds and cycle.
    const Repo &repo = Repo::instance();
    const QString bounds = QString::number(repo.pctGood()) + QLatin1Char('/') + QString::number(repo.pctMin())
                           + QLatin1Char('/') + QString::number(repo.monthlyCycle());
    QStringList keys;
    for (const Group &g : std::as_const(*m_groups)) {
        QString key = g.month + QLatin1Char('|') + (isOpen(g.month) ? QLatin1Char('o') : QLatin1Char('c')) + QLatin1Char('|') + bounds
                      + QLatin1Char('|') + QString::number(m_data->months.value(g.month).total());
        for (const models::Closure &c : g.closures)
            key += QLatin1Char('|') + c.id + QLatin1Char(',') + models::name(c.kind) + QLatin1Char(',') + c.dateFrom
                   + QLatin1Char(',') + c.dateTo;
        keys << key;
    }
    return keys;
}

// Gives null until the builder has content, which callers must check.
ShowMore *Closures::groupList() const
{
    QWidget *c = m_builder->content();
    return c ? c->findChild<ShowMore *>(QStringLiteral("ClosureGroups")) : nullptr;
}

// The buttons are recognised by the prefix of their object name, which build() sets; renaming them
// there empties this list.
QList<QPushButton *> Closures::kindButtons() const
{
    QList<QPushButton *> out;
    if (QWidget *c = m_builder->content())
        for (QPushButton *b : c->findChildren<QPushButton *>())
            if (b->objectName().startsWith(QLatin1String("CloseKind_")))
                out << b;
    return out;
}

QWidget *Closures::build(QWidget *parent, const Data &data)
{
    // The shared data and groups are filled first, because the list's size, its keys and the
    // default open month are all read from them further down.
    const theme::Theme &t = theme::current();
    *m_data = data;
    *m_groups = groups(data.closures);
    auto *scroll = scrollingArea(parent, QStringLiteral("ClosuresScroll"), ScrollGround::clear);
    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(20, 16, 20, barRoom(this) + 40);
    col->setSpacing(0);

    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(12);
    const TransferScope scope = m_scope;
    for (ClosureKind kind : transfer_page::closureKinds(scope)) {
        auto *b = new QPushButton(models::label(kind), column);
        b->setObjectName(QStringLiteral("CloseKind_") + models::name(kind));
        b->setProperty("kind", QStringLiteral("tonal"));
        b->setIcon(icons::icon(kind == ClosureKind::half ? QStringLiteral("date_range") : QStringLiteral("calendar_month"),
                               t.pal.accent, 20));
        b->setMinimumHeight(52);
        b->setFont(t.font(15, QFont::Bold));
        b->setCursor(Qt::PointingHandCursor);
        // The loop variable is captured by value, as the click comes long after the loop has
        // ended.
        connect(b, &QPushButton::clicked, this, [this, scope, kind] { transfer_page::closeRange(this, scope, kind); });
        kinds->addWidget(b, 1);
    }
    col->addLayout(kinds);
    col->addSpacing(20);

    // Both forms are built; the data decides which one shows, so a reload
    // can go from none to some in place.
    auto *empty = new EmptyState(QStringLiteral("folder"), u"لا يوجد غلق محفوظ بعد"_s,
                                 u"اختر المدة من / إلى، عاين الكشف ثم احفظه"_s, column);
    empty->setObjectName(QStringLiteral("ClosuresEmpty"));
    col->addWidget(empty);
    const auto groupsHeld = m_groups;
    const auto dataHeld = m_data;
    // The lambda holds the same shared objects as the members. update() replaces their contents
    // and not the pointers, so a builder handed out earlier sees the new data. The index check
    // covers a request for a row that has gone since the groups became fewer.
    m_groupBuilder = [this, groupsHeld, dataHeld](QWidget *p, int i) -> QWidget * {
        if (i >= groupsHeld->size())
            return nullptr;
        return groupCard(p, groupsHeld->at(i), *dataHeld);
    };
    auto *list = new ShowMore(int(m_groups->size()), m_groupBuilder, 10, column);
    list->setObjectName(QStringLiteral("ClosureGroups"));
    // The keys are set right away so that the first updateRows() has something to compare with.
    list->setKeys(groupKeys());
    col->addWidget(list);
    empty->setVisible(data.closures.isEmpty());
    col->addSpacing(10);
    col->addStretch(1);
    scroll->setWidget(new PageBody(column, 1100));
    return scroll;
}

// Returns false, before any data is replaced, when the content lacks one of the two forms build()
// creates. Otherwise the groups are refilled before groupKeys() runs, as the keys are made from
// them.
bool Closures::update(QWidget *content, const Data &data)
{
    ShowMore *list = content->findChild<ShowMore *>(QStringLiteral("ClosureGroups"));
    QWidget *empty = content->findChild<QWidget *>(QStringLiteral("ClosuresEmpty"));
    if (!list || !empty)
        return false;
    *m_data = data;
    *m_groups = groups(data.closures);
    empty->setVisible(data.closures.isEmpty());
    list->updateRows(groupKeys(), m_groupBuilder);
    return true;
}

QWidget *Closures::groupCard(QWidget *parent, const Group &group, const Data &data)
{
    const theme::Theme &t = theme::current();
    const Palette &pal = t.pal;
    auto *card = new GroupCard(parent);
    card->setObjectName(QStringLiteral("ClosureGroup"));
    card->setProperty("month", group.month);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(6);

    const bool open = isOpen(group.month);
    auto *head = new QWidget(card);
    head->setObjectName(QStringLiteral("GroupHead"));
    head->setCursor(Qt::PointingHandCursor);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto *icon = new QLabel(head);
    icon->setPixmap(icons::icon(QStringLiteral("folder"), pal.accent2, 26).pixmap(26, 26));
    h->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(text(format::monthLabel(group.month), t.font(16, QFont::ExtraBold), pal.ink, head));
    // The percentage appears only in the cash book and only once the month has a closure of the
    // whole month. A March with a single half-month closure shows the number of its closures, 1,
    // instead.
    const bool hasMonth = std::any_of(group.closures.begin(), group.closures.end(),
                                      [](const models::Closure &c) { return c.kind == ClosureKind::month; });
    if (m_scope == TransferScope::cash && hasMonth) {
        titles->addWidget(new MonthPercent(data.months.value(group.month).total(), head));
    } else {
        auto *count = text(QString::number(group.closures.size()) + u" كشف"_s, t.font(13), pal.muted, head);
        count->setObjectName(QStringLiteral("GroupCount"));
        titles->addWidget(count);
    }
    h->addLayout(titles, 1);
    // Copied because `group` refers to an element of the list that a reload replaces. For the same
    // reason the arrow asks isOpen() at the moment of the click.
    const QString month = group.month;
    auto *arrow = new MoreArrow(open, format::monthLabel(month), [this, month] { setOpen(month, !isOpen(month)); }, {}, head);
    h->addWidget(arrow, 0, Qt::AlignVCenter);
    col->addWidget(head);

    // A closed card gets no rows at all, so opening it means making a new card, not showing hidden
    // widgets.
    if (open) {
        const TransferScope scope = m_scope;
        for (const models::Closure &c : group.closures) {
            auto *rule = new QFrame(card);
            rule->setFixedHeight(1);
            rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(pal.line.name()));
            col->addWidget(rule);
            auto *row = new QWidget(card);
            row->setObjectName(QStringLiteral("ClosureRow"));
            auto *r = new QHBoxLayout(row);
            r->setContentsMargins(4, 4, 4, 4);
            r->setSpacing(4);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *kind = text(models::label(c.kind), t.font(14.5, QFont::Bold), pal.ink, row);
            kind->setObjectName(QStringLiteral("ClosureKind"));
            texts->addWidget(kind);
            auto *range = text(format::rangeLabel(c.dateFrom, c.dateTo), t.font(13), pal.muted, row);
            range->setObjectName(QStringLiteral("ClosureRange"));
            texts->addWidget(range);
            r->addLayout(texts, 1);
            auto *print = rowButton(QStringLiteral("print"), u"معاينة وطباعة"_s, pal.accent, row);
            print->setObjectName(QStringLiteral("ClosurePrint"));
            auto *edit = rowButton(QStringLiteral("edit_calendar"), u"تعديل المدة"_s, pal.accent, row);
            edit->setObjectName(QStringLiteral("ClosureEdit"));
            auto *del = rowButton(QStringLiteral("delete"), u"حذف"_s, pal.danger, row);
            del->setObjectName(QStringLiteral("ClosureDelete"));
            r->addWidget(print);
            r->addWidget(edit);
            r->addWidget(del);
            // Each row's lambdas hold their own copy of the closure, so they stay valid when the
            // groups are refilled. The report is made inside the inner lambda and not at the click
            // itself.
            connect(print, &QPushButton::clicked, this, [this, scope, c] {
                statements::open(this, [scope, c] { return reports::closureReport(scope, c.kind, c.dateFrom, c.dateTo); });
            });
            // Handing over the existing closure is what sets this call apart from the buttons at
            // the top, which pass a kind alone.
            connect(edit, &QPushButton::clicked, this,
                    [this, scope, c] { transfer_page::closeRange(this, scope, c.kind, c); });
            connect(del, &QPushButton::clicked, this, [this, c] { remove(c); });
            col->addWidget(row);
        }
    }
    return card;
}

QString Closures::deleteText(const models::Closure &c)
{
    return u"يُحذف "_s + models::label(c.kind) + u" "_s + format::rangeLabel(c.dateFrom, c.dateTo)
           + u". الترحيلات نفسها لا تتأثر."_s;
}

// The closure is taken by value so that it lives in the coroutine's frame: the row whose lambda
// supplied it may be rebuilt while the dialog waits.
QCoro::Task<> Closures::remove(models::Closure closure)
{
    QPointer<Closures> self(this);
    const QString label = u"حذف"_s;
    const QString message = deleteText(closure);
    const QString title = u"حذف الغلق"_s;
    const bool yes = co_await confirmDialog(this, label, message, title, true);
    // `self` is tested before isVisible(), which would otherwise run on a destroyed widget. A page
    // hidden during the question also cancels the deletion.
    if (!yes || !self || !isVisible())
        co_return;
    // Only this closure goes: an electronic twin saved with it stays.
    const QString id = closure.id;
    // Named first: GCC 12 destroys a lambda built inside a co_await expression twice.
    const Action act = action([id] { Repo::instance().deleteClosure(id); });
    // The list is not changed here; its refresh rests on the `closures` table named to the builder
    // in the constructor.
    co_await attempt(this, act);
}

} // namespace ui
