/*
 * Shows how much of its monthly cycle each branch collected in a chosen month, with a grade, and
 * lets users other than a director edit the cycles and the percent limits. The page holds the
 * month and a version number; both go into the key given to the loading view, so changing either
 * asks for fresh data. Loaded data lands in the scrolling body, which keeps it and works out rows,
 * cards and legend from it; a governorate choice can then be applied without another load. The
 * editors run as coroutines over dialogs and, after a successful save, raise the version. The
 * printed report is built from the same rows as the cards.
 */
#include "ui/management/cycle.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/reports/oversight.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/eliding_combo.h"
#include "ui/frame/entrance.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_body.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/show_more.h"
#include "ui/frame/widgets.h"
#include "ui/management/cycle_card.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"
#include "ui/management/grow_bar.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/shared.h"
#include "ui/management/tint_chip.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace models;

namespace ui {

namespace cycle {

// Takes just the number that readAmount found and drops its error text, so it suits display and
// comparison. The save step in editCycles calls readAmount itself to see the error.
qint64 amountOf(const QString &text) { return format::readAmount(text).value; }

// Zero and negative amounts both read as "not set", which matches the editor, where a cycle of 0
// starts as an empty text.
QString valueText(const QString &text)
{
    const qint64 n = amountOf(text);
    return n > 0 ? format::money(n) + QStringLiteral(" د.ع") : QStringLiteral("لم تُحدَّد");
}

} // namespace cycle

namespace {

QLabel *text(const QString &t, qreal size, int weight, const char *role, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setFont(sized(size, weight));
    tone(l, role);
    return l;
}

} // namespace

// ---- the page's body ---------------------------------------------------------------------------

class CyclePage::Body : public QScrollArea
{
public:
    // Builds the fixed parts once: controls, legend and a closing stretch. The card list is
    // missing until the first refresh(), because it needs rows to start from.
    Body(CyclePage *page, QWidget *parent)
        : QScrollArea(parent)
        , m_page(page)
    {
        setObjectName(QStringLiteral("CycleBody"));
        setUpScrollArea(this);
        auto *inner = new QWidget;
        m_inner = inner;
        m_col = new QVBoxLayout(inner);
        // The bottom margin grows by barRoom so that the last card can scroll clear of whatever
        // bar lies over the page's foot.
        m_col->setContentsMargins(16, 16, 16, 16 + barRoom(page));
        m_col->setSpacing(12);
        auto *controls = new QWidget(inner);
        controls->setObjectName(QStringLiteral("CycleControls"));
        auto *flow = new FlowLayout(controls, 10, 10);
        m_stepper = new MonthStepper(page->month(), [page](const QString &m) { page->setMonth(m); }, controls);
        m_stepper->setObjectName(QStringLiteral("CycleMonth"));
        flow->addWidget(m_stepper);
        // The role is read once here, so the two setup buttons exist or not for the life of this
        // body. The cards ask again on each refresh through `editable`.
        if (!GovScope::director()) {
            auto *cycles = oversight::controlButton(QStringLiteral("edit_note"), QStringLiteral("إعداد الدورة الشهرية"), "tonal", controls);
            cycles->setObjectName(QStringLiteral("CycleSetup"));
            connect(cycles, &QPushButton::clicked, this, [this] {
                // The list is gathered at the click, not when the button is made, so it holds the
                // branches of the latest refresh.
                QList<BranchInfo> branches;
                for (const BranchCycle &r : m_rows)
                    branches << r.branch;
                m_page->editCycles(branches);
            });
            auto *limits = oversight::controlButton(QStringLiteral("tune"), QStringLiteral("إعداد النسبة"), "outlined", controls);
            limits->setObjectName(QStringLiteral("LimitsSetup"));
            connect(limits, &QPushButton::clicked, this, [this] {
                // The editor opens on the same limits the legend tells: those of the chosen
                // governorate when it has its own, otherwise the general ones.
                m_page->editLimits(legendLimits(m_data).value_or(m_data.limits));
            });
            flow->addWidget(cycles);
            flow->addWidget(limits);
        }
        auto *print = oversight::controlButton(QStringLiteral("print"), QStringLiteral("معاينة وطباعة"), "text", controls);
        print->setObjectName(QStringLiteral("CyclePrint"));
        connect(print, &QPushButton::clicked, this, [page] { page->print(); });
        flow->addWidget(print);
        m_col->addWidget(controls);
        m_legend = new QWidget(inner);
        m_legend->setObjectName(QStringLiteral("CycleLegend"));
        new FlowLayout(m_legend, 8, 6);
        m_col->addWidget(m_legend);
        // The stretch must stay the last item, since refresh() inserts the card list at count() -
        // 1, just before it.
        m_col->addStretch(1);
        restyle(inner);
        setWidget(new PageBody(inner, 1000));
        // The chips are given their colours when they are made, so a theme change has to rebuild
        // them even though the percentages are the same.
        connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { fillLegend(true); });
    }

    // Keeps the data before refreshing, because refresh() and the legend read m_data rather than a
    // parameter.
    void apply(const RankingData &data)
    {
        m_data = data;
        refresh();
    }

    // Recomputes everything from the stored data and the present governorate scope, without
    // loading. It runs after new data, after a month change and after a settings change, so it
    // must cope with being called repeatedly: the list is created the first time and updated in
    // place from then on.
    void refresh()
    {
        m_stepper->setMonth(m_page->month());
        m_rows = rowsOf(m_data);
        fillLegend();
        const bool editable = !GovScope::director();
        // Rows by place: a card takes its new row in place.
        QStringList keys;
        // Keys are positions, not branch ids: three rows give "0", "1", "2" whichever branches
        // they hold. A changed filter therefore keeps the existing row widgets, and the loop
        // further down has to hand them their new contents.
        for (int i = 0; i < m_rows.size(); ++i)
            keys << QString::number(i);
        // The builder keeps its own copy of the rows, since ShowMore may call it later for rows
        // not yet shown. The page is held through a QPointer for the same reason: a card's
        // callback checks it before use.
        const QList<BranchCycle> rows = m_rows;
        QPointer<CyclePage> page(m_page);
        ItemBuilder item = [rows, editable, page](QWidget *parent, int i) -> QWidget * {
            auto *card = new CycleCard(rows.at(i), editable, [page](const QString &id) {
                if (page)
                    page->editCycles(page->shownBranches(), id);
            }, parent);
            // The entrance step stops growing at 10, so row 25 is given the same step as row 10
            // instead of a much later one.
            return new Entrance(qMin(i, 10), card, parent);
        };
        if (!m_list) {
            m_list = new ShowMore(int(rows.size()), item, 10, m_inner);
            m_list->setObjectName(QStringLiteral("CycleList"));
            m_list->setKeys(keys);
            m_col->insertWidget(m_col->count() - 1, m_list);
        } else {
            // The new builder replaces the old one first, so rows revealed later use the new data.
            // The loop then refreshes the cards already on show, bounded by both the shown count
            // and the row count, and uses findChild because each card sits inside an Entrance.
            m_list->updateRows(keys, item);
            for (int i = 0; i < m_list->shown() && i < m_rows.size(); ++i)
                if (QWidget *row = m_list->row(i))
                    if (auto *card = row->findChild<CycleCard *>())
                        card->set(m_rows.at(i));
        }
    }

    // The legend's chips, made again only when the limits they tell (or the
    // look, `restyled`) changed: a governorate chosen seldom moves them.
    void fillLegend(bool restyled = false)
    {
        // The pair of percentages stands for the whole legend; an empty optional means there is no
        // single set of limits to tell. Comparing it with the last pair is what lets most
        // refreshes leave the chips alone.
        const auto limits = legendLimits(m_data);
        const auto shown = limits ? std::optional<std::pair<qint64, qint64>>({limits->pctGood, limits->pctMin})
                                  : std::nullopt;
        if (m_legendFilled && !restyled && shown == m_legendShown)
            return;
        m_legendFilled = true;
        m_legendShown = shown;
        QLayout *row = m_legend->layout();
        // takeAt only detaches the layout item, and deleting that item does not delete its widget.
        // Both need their own delete, or old chips would stay as children of the legend and turn
        // up in legendTexts().
        while (QLayoutItem *it = row->takeAt(0)) {
            delete it->widget();
            delete it;
        }
        m_legend->setVisible(bool(limits));
        if (!limits)
            return;
        const Palette &p = PaletteOf::pal();
        // With a good limit of 80 and a minimum of 50, the chips read "80% and more", "50% and
        // more" and "less than 50%". The last two share pctMin, so the bands meet without a gap.
        row->addWidget(new TintChip(QStringLiteral("جيد %1% فأكثر").arg(limits->pctGood), p.success, m_legend));
        row->addWidget(new TintChip(QStringLiteral("الحد الأدنى %1% فأكثر").arg(limits->pctMin), PaletteOf::orange(), m_legend));
        row->addWidget(new TintChip(QStringLiteral("منخفض أقل من %1%").arg(limits->pctMin), p.danger, m_legend));
    }

    QStringList legendTexts() const
    {
        QStringList out;
        // isHidden() tells whether the legend itself was hidden, whereas isVisible() would also be
        // false while the page is merely not on screen.
        if (m_legend->isHidden())
            return out;
        for (TintChip *c : m_legend->findChildren<TintChip *>(Qt::FindDirectChildrenOnly))
            out << c->text();
        return out;
    }

    const QList<BranchCycle> &rows() const { return m_rows; }
    ShowMore *list() const { return m_list; }

private:
    CyclePage *m_page;
    // The last data applied, kept so that a refresh needs no load.
    RankingData m_data;
    // Position i here matches key i and row i of the card list.
    QList<BranchCycle> m_rows;
    QWidget *m_inner;
    QVBoxLayout *m_col;
    MonthStepper *m_stepper;
    QWidget *m_legend;
    // Needed beside m_legendShown: on the first call with no limits, both optionals are empty and
    // would compare equal, and the legend would never be hidden.
    bool m_legendFilled = false;
    std::optional<std::pair<qint64, qint64>> m_legendShown; // good and minimum percent
    ShowMore *m_list = nullptr;
};

// ---- CyclePage ---------------------------------------------------------------------------------

CyclePage::CyclePage(QWidget *parent)
    : CyclePage(ranking::Load(ranking::load), parent)
{
}

// Takes the loading function as a parameter, so the page can run on another data source than
// ranking::load. The month starts at the current one.
CyclePage::CyclePage(ranking::Load load, QWidget *parent)
    : QWidget(parent)
    , m_month(format::monthKey(format::localNow()))
{
    setObjectName(QStringLiteral("CyclePage"));
    setWindowTitle(QStringLiteral("النسبة الشهرية"));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(QStringLiteral("النسبة الشهرية"), this);
    m_bar->addActionWidget(new GovChip(false, m_bar));
    col->addWidget(m_bar);
    QPointer<CyclePage> self(this);
    // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame. Here
    // `self` and `load` are used before the first co_await, and after it only the local `data` is
    // touched.
    std::function<QCoro::Task<RankingData>()> run = [self, load]() -> QCoro::Task<RankingData> {
        QString first, last;
        // The month is read when the load starts, so a load begun after setMonth covers the new
        // month's range.
        if (self)
            std::tie(first, last) = format::monthRange(self->m_month);
        auto task = load(first, last);
        RankingData data = co_await std::move(task);
        co_return data;
    };
    m_view = LoadedView::ofBody<Body, RankingData>(
        run, [this](QWidget *parent) { return new Body(this, parent); }, key(), this);
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view, [this] { bump(); });
    connect(&Repo::instance(), &Repo::changed, this, &CyclePage::follow);
}

// The month, a slash and the version. After one bump() the same month ends in "/1" instead of
// "/0", which makes the key differ although the month did not.
QString CyclePage::key() const { return m_month + QLatin1Char('/') + QString::number(m_version); }

// Asks for the same month again. It serves the refresh action and both editors after a save.
void CyclePage::bump()
{
    ++m_version;
    m_view->setKey(key());
}

// Ignores the month already shown and months after the current one. The future check is a plain
// string comparison, so it relies on month keys sorting in date order.
void CyclePage::setMonth(const QString &month)
{
    if (month == m_month || month > format::monthKey(format::localNow()))
        return;
    // The month has to change before key() is called, as the key is built from it. The refresh
    // afterwards moves the stepper to the new month at once, without waiting for the load.
    m_month = month;
    m_view->setKey(key());
    if (Body *b = bodyWidget())
        b->refresh();
}

// Reacts to the settings table alone and does not load: the rows are filtered again through
// GovScope from the stored data. Changes to other tables are passed over.
void CyclePage::follow()
{
    if (!Repo::instance().changedTables().contains(QStringLiteral("settings")))
        return;
    if (Body *b = bodyWidget())
        b->refresh();
}

// Null whenever the view's content is not a Body, so every caller checks the result. Body has no
// Q_OBJECT macro, which rules out qobject_cast.
CyclePage::Body *CyclePage::bodyWidget() const { return dynamic_cast<Body *>(m_view->content()); }
QWidget *CyclePage::body() const { return bodyWidget(); }
// Null in two cases: there is no body, or the body has not had its first refresh.
ShowMore *CyclePage::list() const { return bodyWidget() ? bodyWidget()->list() : nullptr; }
// Gives the branches of all the filtered rows, including those ShowMore has not revealed yet. The
// cycle editor thus offers every branch in scope.
QList<BranchInfo> CyclePage::shownBranches() const
{
    QList<BranchInfo> out;
    for (const BranchCycle &r : rows())
        out << r.branch;
    return out;
}

QList<BranchCycle> CyclePage::rows() const { return bodyWidget() ? bodyWidget()->rows() : QList<BranchCycle>{}; }
QStringList CyclePage::legendTexts() const { return bodyWidget() ? bodyWidget()->legendTexts() : QStringList{}; }

// Returns the cards ShowMore has on show, in row order, so the result can be shorter than rows().
QList<CycleCard *> CyclePage::cards() const
{
    QList<CycleCard *> out;
    if (ShowMore *l = list())
        for (int i = 0; i < l->shown(); ++i)
            if (QWidget *row = l->row(i))
                if (auto *card = row->findChild<CycleCard *>())
                    out << card;
    return out;
}

// Depends only on the data given and the current GovScope. The filter comes first, so branches out
// of scope get no row.
QList<BranchCycle> CyclePage::rowsOf(const RankingData &data)
{
    QList<BranchCycle> out;
    for (const BranchInfo &b : GovScope::filter(data.branches)) {
        BranchCycle r;
        r.branch = b;
        // A branch without an entry in the collection still gets a row, with nothing added to its
        // amount. With entries, the totals add up: loads of 300,000 and 200,000 give 500,000.
        const auto months = data.collection.constFind(b.id);
        if (months != data.collection.constEnd())
            for (const LoadSums &s : *months)
                r.amount += s.total();
        r.percentage = standings::percentOf(r.amount, b.monthlyCycle);
        // The grade uses the limits for the branch's own governorate, so two branches with the
        // same percentage can be graded differently.
        r.grade = standings::limitsOf(data, b.governorate).grade(r.percentage);
        out << r;
    }
    return out;
}

// Picks the one set of limits the legend can state. A director with no governorate chosen gets
// none, a chosen governorate with its own entry gets that entry, and the remaining cases fall back
// to the general limits.
std::optional<AdminLimits> CyclePage::legendLimits(const RankingData &data)
{
    const auto selected = GovScope::selected();
    if (GovScope::director() && !selected)
        return std::nullopt;
    if (selected && data.allLimits.contains(*selected))
        return data.allLimits.value(*selected);
    return data.limits;
}

// Opens one form for the cycles of all the given branches and saves those that changed. `start`
// names the branch to begin with; an id not in the list leaves the first branch chosen.
QCoro::Task<> CyclePage::editCycles(QList<BranchInfo> branches, std::optional<QString> start)
{
    // Must come before branches.first() below, which needs a non-empty list.
    if (branches.isEmpty())
        co_return;
    QPointer<CyclePage> self(this);
    struct Editor
    {
        QList<BranchInfo> branches;
        QMap<QString, QString> texts; // by branch id
        QString current;              // the branch being edited
        QPointer<QComboBox> pick;
        QPointer<AmountField> field;
        QMap<QString, QPointer<QLabel>> values;
        QMap<QString, QPointer<QLabel>> marks;
    };
    // The form's handlers, the save action and this coroutine share the state through a
    // shared_ptr, so it lasts as long as the last of them. Its widgets are QPointers, since the
    // form may be gone before the state is.
    auto ed = std::make_shared<Editor>();
    ed->branches = branches;
    // Texts are kept per branch as typed, so moving between branches loses no unsaved entry. An
    // unset cycle starts empty rather than as a zero.
    for (const BranchInfo &b : branches)
        ed->texts.insert(b.id, b.monthlyCycle > 0 ? format::money(b.monthlyCycle) : QString());
    ed->current = branches.first().id;
    if (start)
        for (const BranchInfo &b : branches)
            if (b.id == *start)
                ed->current = b.id;
    const auto nameOf = [ed](const QString &id) {
        for (const BranchInfo &b : ed->branches)
            if (b.id == id)
                return b.name;
        return QString();
    };
    // The marks, the drop-down and the field follow the branch chosen, in
    // place: nothing is built anew, and the field keeps the focus. While the
    // form is built it takes none: the dialog first notes where the focus
    // came from, to go on from that row after a save.
    auto choose = [ed, nameOf](const QString &id, bool focus = true) {
        // Has to be set first. The combo's handler compares against it, so the setCurrentIndex
        // below does not call choose again, and the field's handler stores text under it, so the
        // new branch's text is not written to the old one.
        ed->current = id;
        const Palette &p = PaletteOf::pal();
        for (auto it = ed->marks.constBegin(); it != ed->marks.constEnd(); ++it)
            if (QLabel *m = it.value()) {
                const bool on = it.key() == id;
                m->setText(icons::glyph(on ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked")));
                m->setStyleSheet(QStringLiteral("color: %1;").arg((on ? p.accent : p.muted).name(QColor::HexArgb)));
                m->setProperty("checked", on);
            }
        if (ed->pick) {
            const int at = ed->pick->findData(id);
            if (at >= 0 && ed->pick->currentIndex() != at)
                ed->pick->setCurrentIndex(at);
        }
        if (AmountField *f = ed->field) {
            const QString caption = QStringLiteral("الدورة الشهرية لـ ") + nameOf(id);
            if (auto *l = f->findChild<QLabel *>(QStringLiteral("FieldLabel")))
                l->setText(caption);
            f->edit()->setAccessibleName(caption);
            // Setting an equal text is skipped, so choosing the same branch again leaves the field
            // as it is.
            if (f->text() != ed->texts.value(id))
                f->setText(ed->texts.value(id));
            if (focus)
                f->edit()->setFocus();
        }
    };
    FormBuilder build = [ed, choose, nameOf](QWidget *form, std::function<void()>) -> QWidget * {
        auto *scroll = scrollingArea(form, QStringLiteral("CycleEditor"));
        scroll->setMaximumHeight(460);
        auto *box = new QWidget;
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        auto *note = text(QStringLiteral("مبلغ الدورة الشهرية الذي تُقاس عليه نسبة جباية كل فرع."), 13.5, QFont::Normal,
                          "muted", box);
        note->setWordWrap(true);
        col->addWidget(note);
        auto *pickRow = new QHBoxLayout;
        auto *pickIcon = new QLabel(icons::glyph(QStringLiteral("storefront")), box);
        pickIcon->setFont(icons::font(QStringLiteral("storefront"), 20));
        tone(pickIcon, "accent");
        auto *pickLabel = text(QStringLiteral("الفرع"), 13.5, QFont::DemiBold, "muted", box);
        // Long branch names neither widen the form nor show cut without "…".
        auto *pick = new ElidingCombo(box);
        pick->setObjectName(QStringLiteral("CycleBranchPick"));
        pick->setAccessibleName(QStringLiteral("الفرع"));
        // The id travels as item data, and lookups go by it, so branches with equal names stay
        // apart.
        for (const BranchInfo &b : ed->branches)
            pick->addItem(b.name, b.id);
        // Index and field text are set before their signals are connected, so filling the form
        // does not run the handlers.
        pick->setCurrentIndex(pick->findData(ed->current));
        pickRow->addWidget(pickIcon);
        pickRow->addWidget(pickLabel);
        pickRow->addWidget(pick, 1);
        col->addLayout(pickRow);
        auto *field = new AmountField(QStringLiteral("الدورة الشهرية لـ ") + nameOf(ed->current), true, {}, box);
        field->setObjectName(QStringLiteral("CycleAmount"));
        // A long branch name wraps rather than widen the form.
        if (auto *caption = field->findChild<QLabel *>(QStringLiteral("FieldLabel"))) {
            caption->setWordWrap(true);
            caption->setTextFormat(Qt::PlainText); // it names the branch
        }
        field->setText(ed->texts.value(ed->current));
        col->addWidget(field);
        ed->pick = pick;
        ed->field = field;
        // The id check stops the round trip when choose() itself moved the combo; an index without
        // data, such as -1, is ignored.
        QObject::connect(pick, &QComboBox::currentIndexChanged, box, [ed, choose, pick](int i) {
            const QString id = pick->itemData(i).toString();
            if (!id.isEmpty() && id != ed->current)
                choose(id);
        });
        // Stores each edit under the current branch and updates its line in the list. With a
        // single branch there are no lines, so the lookup gives null and is skipped.
        QObject::connect(field, &AmountField::changed, box, [ed](const QString &t) {
            ed->texts[ed->current] = t;
            if (QLabel *v = ed->values.value(ed->current))
                v->setText(cycle::valueText(t));
        });
        // The list of lines appears only when there is something to choose between.
        if (ed->branches.size() > 1) {
            col->addWidget(text(QStringLiteral("دورات الأفرع"), 13, 700, "muted", box));
            for (const BranchInfo &b : ed->branches) {
                auto *line = new QWidget(box);
                line->setObjectName(QStringLiteral("CycleLine"));
                line->setProperty("branchId", b.id);
                line->setCursor(Qt::PointingHandCursor);
                auto *h = new QHBoxLayout(line);
                h->setContentsMargins(4, 4, 4, 4);
                h->setSpacing(8);
                auto *mark = new QLabel(line);
                mark->setObjectName(QStringLiteral("CycleMark"));
                mark->setFont(icons::font(QStringLiteral("radio_button_checked"), 20));
                auto *name = new ElidedLabel(b.name, line);
                name->setTextFormat(Qt::PlainText);
                name->setFont(sized(14));
                tone(name, "ink");
                auto *value = new QLabel(cycle::valueText(ed->texts.value(b.id)), line);
                value->setObjectName(QStringLiteral("CycleValue"));
                value->setFont(sized(14, 700));
                h->addWidget(mark);
                h->addWidget(name, 1);
                h->addWidget(value);
                col->addWidget(line);
                ed->values.insert(b.id, value);
                ed->marks.insert(b.id, mark);
                const QString id = b.id;
                tapWith(line, [choose, id] { choose(id); });
            }
        }
        // The values' colours follow their text: a set cycle in ink, none muted.
        const auto paintValues = [ed] {
            for (auto it = ed->values.constBegin(); it != ed->values.constEnd(); ++it)
                if (QLabel *v = it.value())
                    tone(v, cycle::amountOf(ed->texts.value(it.key())) > 0 ? "ink" : "muted");
        };
        paintValues();
        // A second connection to the same signal, and the order matters: Qt calls slots in the
        // order they were connected, so the text is already stored when paintValues reads it.
        QObject::connect(field, &AmountField::changed, box, [paintValues, box] {
            paintValues();
            restyle(box);
        });
        restyle(box);
        scroll->setWidget(box);
        // The marks were made without a glyph; this call gives them their checked or unchecked
        // look. It must follow the loop that fills ed->marks.
        choose(ed->current, false);
        // The form takes the focus as it opens; the field gets it back then,
        // unless the form is already gone (a save at once).
        QTimer::singleShot(0, field->edit(), [e = field->edit()] {
            if (e->isVisible())
                e->setFocus(Qt::OtherFocusReason);
        });
        return scroll;
    };
    Action save = [ed]() -> QCoro::Task<> {
        // Takes the field's present text before checking, so the check and the save both see what
        // is on show.
        if (AmountField *f = ed->field)
            ed->texts[ed->current] = f->text();
        // A branch not on show is named: its field is out of sight.
        for (const BranchInfo &b : ed->branches)
            if (const QString why = format::readAmount(ed->texts.value(b.id)).error; !why.isEmpty())
                throw RepoError(b.id == ed->current ? why
                                                    : QStringLiteral("دورة ") + format::isolate(b.name)
                                                          + QStringLiteral(" — ") + why);
        // Reached only after every text passed the check, so a bad amount in one branch keeps all
        // of them from being sent. Unchanged branches are skipped: opening at 5,000,000 and typing
        // 6,000,000 for one branch makes one call. The calls run one after another, and an
        // exception from one ends the loop with the earlier ones already made.
        for (const BranchInfo &b : ed->branches) {
            const qint64 amount = cycle::amountOf(ed->texts.value(b.id));
            if (amount == b.monthlyCycle)
                continue;
            auto t = Cloud::instance().management().setMonthlyCycle(b.id, amount);
            co_await std::move(t);
        }
    };
    auto dialog = formDialog(this, build, save, QStringLiteral("الدورة الشهرية لكل فرع"));
    // The page may be destroyed while the dialog is open, so after this point it is reached
    // through `self`, not `this`.
    const bool saved = co_await std::move(dialog);
    if (saved && self)
        self->bump();
}

// Leaves the form and the saving to editPercentLimits and loads again if it reports a save, since
// grades and legend both depend on these limits.
QCoro::Task<> CyclePage::editLimits(AdminLimits limits)
{
    QPointer<CyclePage> self(this);
    auto t = admin_home::editPercentLimits(this, limits);
    const bool saved = co_await std::move(t);
    if (saved && self)
        self->bump();
}

// Uses all the rows in scope, not just the cards on show. A grade of none prints as an empty cell
// instead of its label.
reports::Report CyclePage::report() const
{
    QList<reports::CycleRow> rows;
    for (const BranchCycle &r : this->rows())
        rows << reports::CycleRow{r.branch.name, r.branch.monthlyCycle, r.amount, r.percentage,
                                  r.grade == CycleGrade::none ? QString() : label(r.grade)};
    return reports::cycleReport(m_month, rows);
}

// Not a coroutine itself; it hands back the preview's task. The report is passed as a function, so
// it reads the rows when that function is called.
QCoro::Task<> CyclePage::print()
{
    return oversight::preview(this, [this] { return report(); });
}

} // namespace ui
