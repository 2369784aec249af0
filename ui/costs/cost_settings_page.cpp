/*
 * Shows the cost types by group, each with a switch that decides whether the branch offers it for
 * new costs. RepoBuilder reads the set of hidden codes from the store and passes it to build() for
 * the first content and to update() for later changes. The two are tied by object names: build()
 * names the rows and switches, and update() finds them again by those names. A tap writes to the
 * store through attempt(), and only a refused write sets its switch back by hand.
 */
#include "ui/costs/cost_settings_page.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "data/store/repo.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/tile_row.h"
#include "ui/frame/toggle.h"
#include "ui/frame/widgets.h"
#include "ui/costs/cost_summary.h"
#include "ui/costs/cost_type_picker.h"
#include "ui/frame/app_bar.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/shell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// Takes the name of a colour role, not a colour, so that update() can later give a row's title
// another role with the same tone() call.
QLabel *plain(const QString &text, const QFont &font, const char *role, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    tone(l, role);
    return l;
}

// Shows or hides a type; a refusal puts the switch back on the stored state,
// since no notification follows it.
QCoro::Task<> setShown(QPointer<QWidget> page, QPointer<Toggle> toggle, int code, bool on)
{
    const Action act = action([code, on] { Repo::instance().setCostTypeShown(code, on); });
    QWidget *context = page;
    const bool ok = co_await attempt(context, act);
    // Reads the store again instead of flipping the switch, so it ends on the true state even if
    // that changed during the wait. A type is on when its code is absent from the hidden set.
    if (!ok && toggle)
        toggle->setChecked(!Repo::instance().hiddenCostTypes().contains(code));
}

} // namespace

// The store keeps what is hidden, so the enabled number is a difference: with 20 types in the
// catalogue and 3 of them counted as hidden, the line says 17 of 20.
QString CostSettingsPage::countLine(const QSet<int> &hidden)
{
    const int all = int(models::costTypes().size());
    return u"مفعّلة "_s + QString::number(all - costs_page::hiddenCatalogueCount(hidden)) + u" من "_s +
           QString::number(all);
}

CostSettingsPage::CostSettingsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CostSettingsPage"));
    setWindowTitle(u"إعدادات الكلف"_s);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new PageAppBar(windowTitle(), this));
    m_builder = RepoBuilder::ofSync<QSet<int>>([] { return Repo::instance().hiddenCostTypes(); },
                                               [this](QWidget *parent, const QSet<int> &hidden) {
                                                   return build(parent, hidden);
                                               },
                                               [this](QWidget *content, const QSet<int> &hidden) {
                                                   return update(content, hidden);
                                               },
                                               this);
    col->addWidget(m_builder);
}

// Creates the widgets without their state and lets update() at the end fill it in, so first
// display and later refresh follow the same rules.
QWidget *CostSettingsPage::build(QWidget *parent, const QSet<int> &hidden)
{
    const theme::Theme &t = theme::current();
    const auto [scroll, column, col] = scrollBody(parent, QStringLiteral("CostSettingsScroll"),
                                                  {20, 12, 20, barRoom(this) + 40}, 12, ScrollGround::filled, 760);

    auto *head = new Card(18, column);
    head->column()->setSpacing(8);
    head->column()->addWidget(plain(u"الكلف المتوفرة في الفرع"_s, t.font(16, QFont::Bold), "ink", head));
    QLabel *about = plain(u"المفعّلة فقط تظهر عند إضافة كلفة جديدة، في الجباية اليومية والإلكترونية والتجاوزات، "
                           "وعلى كل أجهزة الفرع. الكلف المسجّلة سابقاً تبقى كما هي."_s,
                          t.font(13), "muted", head);
    about->setWordWrap(true);
    head->column()->addWidget(about);
    auto *countRow = new QHBoxLayout;
    QLabel *count = plain(countLine(hidden), t.font(14, QFont::DemiBold), "ink", head);
    count->setObjectName(QStringLiteral("ShownCount"));
    countRow->addWidget(count, 1);
    auto *all = new QPushButton(u"تفعيل الكل"_s, head);
    all->setObjectName(QStringLiteral("ShowAll"));
    all->setProperty("kind", QStringLiteral("text"));
    all->setCursor(Qt::PointingHandCursor);
    all->setIcon(icons::icon(QStringLiteral("done_all"), t.pal.accent, 18));
    // Guards the page for the click handlers, whose work may go on after the page has closed.
    QPointer<QWidget> page(this);
    connect(all, &QPushButton::clicked, this, [page] {
        attempt(page, action([] { Repo::instance().showAllCostTypes(); }));
    });
    countRow->addWidget(all);
    head->column()->addLayout(countRow);
    col->addWidget(head);

    // The order here is the order on the page. A type whose group is not in this list gets no row,
    // and update() would then return false each time, so a new group must be added here.
    for (models::CostGroup g : {models::CostGroup::meter, models::CostGroup::smart, models::CostGroup::service}) {
        auto *heading = new QWidget(column);
        auto *hr = new QHBoxLayout(heading);
        hr->setContentsMargins(6, 10, 6, 0);
        hr->setSpacing(8);
        auto *icon = new IconLabel(cost_summary::groupIcon(g), 20, heading);
        hr->addWidget(icon);
        hr->addWidget(plain(models::label(g), t.font(15, QFont::Bold), "accent", heading), 1);
        col->addWidget(heading);
        auto *card = new Card(4, column);
        // Puts dividers between rows only: 3 types in a group get 2 dividers.
        bool first = true;
        for (const models::CostType &type : models::costTypes()) {
            if (type.group != g)
                continue;
            if (!first)
                card->column()->addWidget(divider(card));
            first = false;
            auto *row = new TileRow(QString(), type.label, costs_page::priceText(type), card);
            // update() looks the row up by this name, so the type codes must be unique and the
            // pattern must stay the same in both places. Code 10 gives "cost-10".
            row->setObjectName(QStringLiteral("cost-%1").arg(type.type));
            // The row is made without an icon name, so its icon label is taken out of the layout.
            row->iconLabel()->hide();
            auto *toggle = new Toggle(row);
            // The same name in each row, which works because update() searches for it inside one
            // row, not in the whole page.
            toggle->setObjectName(QStringLiteral("switch"));
            toggle->setAccessibleName(type.label);
            toggle->setFocusPolicy(Qt::StrongFocus);
            row->setTrailing(toggle);
            const int code = type.type;
            QPointer<Toggle> guard(toggle);
            connect(toggle, &Toggle::clicked, this, [page, guard, code](bool on) { setShown(page, guard, code, on); });
            // A tap anywhere on the row clicks the switch, so both ways lead through the one
            // handler that writes to the store.
            row->setOnTap([guard] {
                if (guard)
                    guard->click();
            });
            card->column()->addWidget(row);
        }
        col->addWidget(card);
    }
    col->addStretch(1);
    // `column` is enough as the root: findChild() searches the whole tree below it, and the cards
    // were all created inside it.
    update(column, hidden);
    return scroll;
}

// The switches, title colours, count line and "تفعيل الكل" follow the store.
bool CostSettingsPage::update(QWidget *content, const QSet<int> &hidden)
{
    if (auto *count = content->findChild<QLabel *>(QStringLiteral("ShownCount")))
        count->setText(countLine(hidden));
    // With nothing hidden the button would have no effect, so it is shown only when the count is
    // above zero.
    if (auto *all = content->findChild<QPushButton *>(QStringLiteral("ShowAll")))
        all->setVisible(costs_page::hiddenCatalogueCount(hidden) > 0);
    for (const models::CostType &type : models::costTypes()) {
        auto *row = content->findChild<TileRow *>(QStringLiteral("cost-%1").arg(type.type));
        // A catalogue type without a row means the content no longer fits the catalogue. Returning
        // false reports that this refresh was not completed; the rows before it have already been
        // changed.
        if (!row)
            return false;
        const bool shown = !hidden.contains(type.type);
        if (auto *toggle = row->findChild<Toggle *>(QStringLiteral("switch")))
            toggle->setChecked(shown);
        // A hidden type stays in the list with a muted title, so it can be switched on again.
        tone(row->titleLabel(), shown ? "ink" : "muted");
    }
    restyle(content);
    return true;
}

namespace costs_page {

void openCostSettings(QWidget *context) { ShellScope::push(context, new CostSettingsPage); }

} // namespace costs_page

} // namespace ui
