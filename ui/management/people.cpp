#include "ui/management/people.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/reports/oversight.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/components.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/figures.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/widgets.h"
#include "ui/home/load_table.h"
#include "ui/management/shared.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_select.h"
#include "ui/frame/loader.h"
#include "ui/frame/scroll_body.h"
#include "ui/management/tint_chip.h"
#include "ui/management/oversight_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace models;

namespace ui {

namespace admin_people {

QString lastFullMonth()
{
    const QDate today = format::localNow().date();
    return format::monthKey(QDate(today.year(), today.month(), 1).addMonths(-1));
}

QString PeopleLine::label() const
{
    return sealNo.isEmpty() ? name : name + QStringLiteral(" — ختم ") + sealNo;
}

namespace {

// A seal that is a whole number: digits only and within 64 bits.
std::optional<quint64> wholeSeal(const QString &seal)
{
    if (seal.isEmpty())
        return std::nullopt;
    for (QChar c : seal)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const quint64 n = seal.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace

bool personBefore(const Person &a, const Person &b)
{
    if (a.cashier != b.cashier)
        return !a.cashier;
    const auto sa = wholeSeal(a.sealNo), sb = wholeSeal(b.sealNo);
    if (sa.has_value() != sb.has_value())
        return sa.has_value();
    if (sa && *sa != *sb)
        return *sa < *sb;
    return a.name < b.name;
}

QList<PeopleLine> peopleLines(QList<Person> persons, QMap<QString, std::pair<QString, LoadSums>> sums)
{
    std::stable_sort(persons.begin(), persons.end(), personBefore);
    QList<PeopleLine> out;
    for (const Person &p : persons) {
        const LoadSums amounts = sums.take(p.id).second;
        if (p.active || !(amounts == LoadSums::zero()))
            out << PeopleLine{p.name, p.sealNo, p.cashier, amounts};
    }
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
        if (it.value().second == LoadSums::zero())
            continue;
        QString name = it.value().first;
        if (name.isEmpty()) {
            name = it.key();
            const int at = int(name.indexOf(QStringLiteral("name:")));
            if (at >= 0)
                name.remove(at, 5);
        }
        out << PeopleLine{name, QString(), false, it.value().second};
    }
    return out;
}

} // namespace admin_people

namespace {

QCoro::Task<QList<Person>> cloudPeople()
{
    auto t = Cloud::instance().people();
    co_return co_await std::move(t);
}

QCoro::Task<Cloud::PeopleSums> cloudSums(QString first, QString last)
{
    auto t = Cloud::instance().peopleSums(first, last);
    co_return co_await std::move(t);
}

QCoro::Task<PeoplePage::Data> cloudData()
{
    PeoplePage::Data d;
    auto b = Cloud::instance().branches();
    d.branches = co_await std::move(b);
    auto p = Cloud::instance().people();
    d.people = co_await std::move(p);
    co_return d;
}

QPushButton *tonal(const QString &icon, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setProperty("kind", QStringLiteral("tonal"));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    b->setFont(sized(14, 600));
    auto paint = [b, icon] { b->setIcon(icons::icon(icon, PaletteOf::pal().accent, 18)); };
    paint();
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, b, paint);
    return b;
}

// The pages' long titles give way on a narrow window, cut with an ellipsis.
void elidedTitle(PageAppBar *bar, const QString &text)
{
    auto *t = new ElidedLabel(text, bar);
    t->setObjectName(QStringLiteral("AppBarTitleText"));
    t->setTextFormat(Qt::PlainText);
    t->setMinimumHeight(40);
    auto paint = [t] {
        t->setFont(theme::current().font(20, QFont::Bold));
        t->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PaletteOf::pal().ink.name(QColor::HexArgb)));
    };
    paint();
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, t, paint);
    bar->setTitleWidget(t);
}

} // namespace

// ---- PeoplePage --------------------------------------------------------------------------------

class PeoplePage::Body : public QWidget
{
public:
    Body(PeoplePage *page, QWidget *parent)
        : QWidget(parent)
        , m_page(page)
    {
        setObjectName(QStringLiteral("PeopleBody"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        m_empty = new EmptyState(QStringLiteral("storefront"), QStringLiteral("لا توجد أفرع بعد"), {}, this);
        col->addWidget(m_empty);
        col->addStretch(0);
    }

    void apply(const Data &data)
    {
        m_data = data;
        refresh();
    }

    void refresh()
    {
        m_shown = GovScope::filter(m_data.branches);
        m_empty->setVisible(m_shown.isEmpty());
        QStringList keys;
        for (const BranchInfo &b : m_shown)
            keys << b.id + QLatin1Char('|') + b.name + QLatin1Char('|') + countsText(b.id, m_data.people);
        const QList<BranchInfo> shown = m_shown;
        const QList<Person> people = m_data.people;
        QPointer<PeoplePage> page(m_page);
        ItemBuilder item = [shown, people, page](QWidget *parent, int i) -> QWidget * {
            const BranchInfo b = shown.at(i);
            auto *card = new Card(4, parent);
            card->setObjectName(QStringLiteral("PeopleBranchCard"));
            card->setProperty("branchId", b.id);
            auto *row = new TileRow(QStringLiteral("groups"), b.name, countsText(b.id, people), card);
            row->setObjectName(QStringLiteral("PeopleBranch"));
            row->titleLabel()->setTextFormat(Qt::PlainText);
            row->setOnTap([page, b] {
                if (page)
                    page->openBranch(b);
            });
            card->column()->addWidget(row);
            return new Entrance(qMin(i, 10), card, parent);
        };
        ItemBuilder gap = [](QWidget *parent, int) -> QWidget * {
            auto *w = new QWidget(parent);
            w->setFixedHeight(10);
            return w;
        };
        if (!m_list) {
            m_list = new PagedListView(int(shown.size()), 0, item, gap,
                                       QMargins(16, 16, 16, 16 + barRoom(m_page)), this);
            m_list->setObjectName(QStringLiteral("PeopleList"));
            m_list->setKeys(keys);
            static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_list, 1);
        } else {
            m_list->updateRows(keys, item);
        }
        m_list->setVisible(!m_shown.isEmpty());
    }

    const QList<BranchInfo> &shown() const { return m_shown; }
    PagedListView *list() const { return m_list; }

private:
    PeoplePage *m_page;
    Data m_data;
    QList<BranchInfo> m_shown;
    EmptyState *m_empty;
    PagedListView *m_list = nullptr;
};

PeoplePage::PeoplePage(QWidget *parent)
    : PeoplePage(Load(cloudData), PeopleLoad(cloudPeople), SumsLoad(cloudSums), parent)
{
}

PeoplePage::PeoplePage(Load load, PeopleLoad people, SumsLoad sums, QWidget *parent)
    : QWidget(parent)
    , m_people(std::move(people))
    , m_sums(std::move(sums))
{
    setObjectName(QStringLiteral("PeoplePage"));
    setWindowTitle(QStringLiteral("قارئو المقياس وأمناء الصندوق"));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(QStringLiteral("قارئو المقياس وأمناء الصندوق"), this);
    elidedTitle(m_bar, m_bar->title());
    m_bar->addActionWidget(new GovChip(false, m_bar));
    col->addWidget(m_bar);
    std::function<QCoro::Task<Data>()> run = [load]() -> QCoro::Task<Data> {
        auto t = load();
        Data d = co_await std::move(t);
        co_return d;
    };
    m_view = LoadedView::ofBody<Body, Data>(
        run, [this](QWidget *parent) { return new Body(this, parent); }, {}, this);
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view);
    connect(&Repo::instance(), &Repo::changed, this, &PeoplePage::follow);
}

PeoplePage::Body *PeoplePage::bodyWidget() const { return dynamic_cast<Body *>(m_view->content()); }
PagedListView *PeoplePage::list() const { return bodyWidget() ? bodyWidget()->list() : nullptr; }
QList<BranchInfo> PeoplePage::shownBranches() const { return bodyWidget() ? bodyWidget()->shown() : QList<BranchInfo>{}; }

void PeoplePage::follow()
{
    if (!Repo::instance().changedTables().contains(QStringLiteral("settings")))
        return;
    if (Body *b = bodyWidget())
        b->refresh();
}

QString PeoplePage::countsText(const QString &branchId, const QList<Person> &people)
{
    int readers = 0, cashiers = 0;
    for (const Person &p : people)
        if (p.branchId == branchId && p.active)
            ++(p.cashier ? cashiers : readers);
    return QString::number(readers) + QStringLiteral(" قارئ مقياس  •  ") + QString::number(cashiers)
         + QStringLiteral(" أمين صندوق");
}

void PeoplePage::openBranch(const BranchInfo &branch)
{
    admin_home::open(this, new BranchPeoplePage(branch, m_people, m_sums));
}

// ---- BranchPeoplePage --------------------------------------------------------------------------

class BranchPeoplePage::Body : public QScrollArea
{
public:
    Body(BranchPeoplePage *page, QWidget *parent)
        : QScrollArea(parent)
        , m_page(page)
    {
        setObjectName(QStringLiteral("BranchPeopleBody"));
        setUpScrollArea(this);
        auto *inner = new QWidget;
        auto *col = new QVBoxLayout(inner);
        col->setContentsMargins(16, 16, 16, 16 + barRoom(page));
        col->setSpacing(14);
        auto *top = new QWidget(inner);
        top->setObjectName(QStringLiteral("BranchPeopleControls"));
        auto *flow = new FlowLayout(top, 10, 10);
        m_stepper = new MonthStepper(page->month(), [page](const QString &m) { page->setMonth(m); }, top);
        m_stepper->setObjectName(QStringLiteral("PeopleMonth"));
        m_full = new TintChip(QStringLiteral("الشهر المكتمل"), PaletteOf::pal().success, top);
        m_full->setObjectName(QStringLiteral("FullMonth"));
        auto *print = tonal(QStringLiteral("print"), QStringLiteral("معاينة وطباعة"), top);
        print->setObjectName(QStringLiteral("PeoplePrint"));
        connect(print, &QPushButton::clicked, this, [page] { page->print(); });
        flow->addWidget(m_stepper);
        flow->addWidget(m_full);
        flow->addWidget(print);
        col->addWidget(top);
        m_lower = new QWidget(inner);
        m_lower->setObjectName(QStringLiteral("PeopleGroups"));
        m_lowerCol = new QVBoxLayout(m_lower);
        m_lowerCol->setContentsMargins(0, 0, 0, 0);
        m_lowerCol->setSpacing(14);
        col->addWidget(m_lower);
        col->addStretch(1);
        restyle(inner);
        setWidget(new PageBody(inner, 1100));
        connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
            m_full->setColor(PaletteOf::pal().success);
            fill();
        });
    }

    void apply(const QList<admin_people::PeopleLine> &lines)
    {
        m_lines = lines;
        m_stepper->setMonth(m_page->month());
        m_full->setVisible(m_page->month() == admin_people::lastFullMonth());
        fill();
    }

    void refreshTop()
    {
        m_stepper->setMonth(m_page->month());
        m_full->setVisible(m_page->month() == admin_people::lastFullMonth());
    }

    const QList<admin_people::PeopleLine> &lines() const { return m_lines; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        if (wide() != m_wide)
            fill();
    }

private:
    bool wide() const { return window()->width() >= 700; }

    void fill()
    {
        m_wide = wide();
        while (QLayoutItem *it = m_lowerCol->takeAt(0)) {
            delete it->widget();
            delete it;
        }
        QList<admin_people::PeopleLine> readers, cashiers;
        for (const auto &l : m_lines)
            (l.cashier ? cashiers : readers) << l;
        LoadSums readersTotal;
        for (const auto &l : readers)
            readersTotal += l.sums;
        auto *strip = new TotalsStrip({{QStringLiteral("قارئو المقياس"), qint64(readers.size())},
                                       {QStringLiteral("أمناء الصندوق"), qint64(cashiers.size())},
                                       {QStringLiteral("المرحّل بحساب القرّاء"), readersTotal.total()}},
                                      {0, 1}, m_lower);
        strip->setObjectName(QStringLiteral("PeopleTotals"));
        m_lowerCol->addWidget(strip);
        if (m_lines.isEmpty()) {
            m_lowerCol->addWidget(new EmptyState(QStringLiteral("badge"), QStringLiteral("لا يوجد قارئو مقياس لهذا الفرع"),
                                                 QStringLiteral("يضيفهم الفرع من «قارئو المقياس» ويصلون هنا بالمزامنة"),
                                                 m_lower));
        }
        group(QStringLiteral("قارئو المقياس"), QStringLiteral("PeopleReaders"), readers);
        group(QStringLiteral("أمناء الصندوق"), QStringLiteral("PeopleCashiers"), cashiers);
        restyle(m_lower);
    }

    void group(const QString &title, const QString &name, const QList<admin_people::PeopleLine> &lines)
    {
        if (lines.isEmpty())
            return;
        auto *box = new QWidget(m_lower);
        box->setObjectName(name);
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        auto *heading = new QLabel(title, box);
        heading->setFont(sized(16, 800));
        tone(heading, "ink");
        col->addWidget(heading);
        if (m_wide) {
            QList<LoadTable::Row> rows;
            LoadSums total;
            for (const auto &l : lines) {
                rows << LoadTable::Row{l.label(), l.sums};
                total += l.sums;
            }
            col->addWidget(new LoadTable(rows, total, QStringLiteral("الاسم"), {}, box));
        } else {
            ItemBuilder item = [lines](QWidget *parent, int i) -> QWidget * {
                return new LoadCard(lines.at(i).label(), lines.at(i).sums, nullptr, parent);
            };
            col->addWidget(new ShowMore(int(lines.size()), item, 10, box));
        }
        m_lowerCol->addWidget(box);
    }

    BranchPeoplePage *m_page;
    QList<admin_people::PeopleLine> m_lines;
    MonthStepper *m_stepper;
    TintChip *m_full;
    QWidget *m_lower;
    QVBoxLayout *m_lowerCol;
    bool m_wide = true;
};

BranchPeoplePage::BranchPeoplePage(BranchInfo branch, QWidget *parent)
    : BranchPeoplePage(std::move(branch), PeoplePage::PeopleLoad(cloudPeople), PeoplePage::SumsLoad(cloudSums), parent)
{
}

BranchPeoplePage::BranchPeoplePage(BranchInfo branch, PeoplePage::PeopleLoad people, PeoplePage::SumsLoad sums,
                                   QWidget *parent)
    : QWidget(parent)
    , m_branch(std::move(branch))
    , m_month(admin_people::lastFullMonth())
{
    setObjectName(QStringLiteral("BranchPeoplePage"));
    const QString title = QStringLiteral("قارئو المقياس وأمناء الصندوق — ") + m_branch.name;
    setWindowTitle(title);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(title, this);
    elidedTitle(m_bar, title);
    col->addWidget(m_bar);
    QPointer<BranchPeoplePage> self(this);
    const QString id = m_branch.id;
    std::function<QCoro::Task<QList<admin_people::PeopleLine>>()> run =
        [self, id, people, sums]() -> QCoro::Task<QList<admin_people::PeopleLine>> {
        const QString month = self ? self->m_month : admin_people::lastFullMonth();
        auto p = people();
        const QList<Person> all = co_await std::move(p);
        QList<Person> mine;
        for (const Person &x : all)
            if (x.branchId == id)
                mine << x;
        const auto [first, last] = format::monthRange(month);
        auto s = sums(first, last);
        const Cloud::PeopleSums bySum = co_await std::move(s);
        co_return admin_people::peopleLines(mine, bySum.value(id));
    };
    m_view = LoadedView::ofBody<Body, QList<admin_people::PeopleLine>>(
        run, [this](QWidget *parent) { return new Body(this, parent); }, m_month, this);
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view);
}

BranchPeoplePage::Body *BranchPeoplePage::bodyWidget() const { return dynamic_cast<Body *>(m_view->content()); }
QWidget *BranchPeoplePage::body() const { return bodyWidget(); }

QList<admin_people::PeopleLine> BranchPeoplePage::lines() const
{
    return bodyWidget() ? bodyWidget()->lines() : QList<admin_people::PeopleLine>{};
}

void BranchPeoplePage::setMonth(const QString &month)
{
    if (month == m_month || month > format::monthKey(format::localNow()))
        return;
    m_month = month;
    m_view->setKey(m_month);
    if (Body *b = bodyWidget())
        b->refreshTop();
}

reports::Report BranchPeoplePage::report() const
{
    QList<reports::PersonRow> readers, cashiers;
    for (const auto &l : lines())
        (l.cashier ? cashiers : readers) << reports::PersonRow{l.name, l.sealNo, l.sums};
    return reports::peopleReport(m_branch.shortName(), cashiers, m_branch.governorate,
                                 QStringLiteral("شهر ") + format::monthLabel(m_month), readers);
}

QCoro::Task<> BranchPeoplePage::print()
{
    return oversight::preview(this, [this] { return report(); });
}

} // namespace ui
