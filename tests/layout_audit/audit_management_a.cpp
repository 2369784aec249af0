// The ranking, the monthly cycle and the people pages with data (the walk
// of the destinations meets them offline, on their error view), and the
// cycle and percent-limits editors.
#include "audit.h"

#include "ui/frame/loaded_view.h"
#include "ui/frame/shell.h"
#include "ui/management/shared.h"
#include "ui/management/cycle.h"
#include "ui/management/branch_people_page.h"
#include "ui/management/people.h"
#include "ui/management/ranking.h"

using namespace Qt::StringLiterals;

namespace {

using layout_audit::Registrar;
using layout_audit::Screen;
using namespace models;

// Only these four fields are set; the others keep the defaults of BranchInfo.
BranchInfo branch(const QString &id, const QString &name, const QString &gov, qint64 cycle)
{
    BranchInfo b;
    b.id = id;
    b.name = name;
    b.governorate = gov;
    b.monthlyCycle = cycle;
    return b;
}

// The commercial part is a third of the home part by integer division, so the remainder is
// dropped: home(5000) gives 5000 and 1666. An amount of zero gives zero for both.
LoadSums home(qint64 amount)
{
    LoadSums s;
    s.home = amount;
    s.commercial = amount / 3;
    return s;
}

// Long names and large figures, over two governorates.
ui::RankingData rankingData(const QString &month)
{
    ui::RankingData d;
    // The names are plain UTF-8 bytes, hence the fromUtf8 below. The zero cycle is there on
    // purpose for the branch that has nothing to be measured against, and the first name is the
    // long one.
    const QList<std::pair<const char *, qint64>> list = {
        {"فرع مبيعات المجر الكبير والقرى والنواحي التابعة له", 25000000}, {"فرع مبيعات العمارة", 1000000},
        {"فرع مبيعات الكحلاء", 0}, {"فرع مبيعات علي الغربي", 500000}, {"فرع مبيعات الميمونة", 750000}};
    int i = 0;
    for (const auto &[name, cycle] : list) {
        // Ids run from m0 to m4 in list order. The people and the cycle editor's case name m0
        // directly, so the long-named branch has to stay first.
        const QString id = QStringLiteral("m%1").arg(i++);
        d.branches << branch(id, QString::fromUtf8(name), u"ميسان"_s, cycle);
        // The counter has already moved on here, so the first branch is worked out with 1:
        // 25000000 * 70 / 100 = 17500000. The fourth reaches exactly its cycle (100 percent) and
        // the fifth passes it (110 percent, 825000 of 750000). A zero cycle would give zero, so
        // that branch gets a fixed amount instead.
        d.collection[id][month] = home(cycle ? cycle * (60 + 10 * i) / 100 : 1234567);
    }
    // The second governorate has this one branch, with 990000000 collected on a cycle of 900000,
    // which is 1100 times the cycle: the widest percentage the pages have to fit.
    d.branches << branch(QStringLiteral("b0"), u"فرع مبيعات أبو الخصيب"_s, u"البصرة"_s, 900000);
    d.collection[QStringLiteral("b0")][month] = home(990000000);
    return d;
}

ui::ranking::Load cannedRanking()
{
    // The amounts are stored under whatever month is asked for, so the page finds data in each
    // period it loads. The first seven characters cut a date such as 2026-03-01 down to 2026-03;
    // the second argument is ignored.
    return [](QString first, QString) -> QCoro::Task<ui::RankingData> {
        ui::RankingData d = rankingData(first.left(7));
        co_return d;
    };
}

// Puts a page over the current one and returns it once its first load is over, so a case can drive
// it on at once. The page type needs a view() with a LoadedView's state.
template<class P>
P *pushed(Screen &s, P *page)
{
    // The coroutine takes both widgets as parameters and captures nothing: the lambda is a
    // temporary that dies with this statement, while the push may still be suspended, and
    // parameters live on in the coroutine's frame.
    [](QWidget *from, QWidget *p) -> QCoro::Task<> { co_await ui::ShellScope::push(from, p); }(s.shell->currentPage(), page);
    // Any state but Waiting ends the wait, an error view as well as data.
    Screen::waitFor([page] { return page->view()->state() != ui::LoadedView::State::Waiting; });
    Screen::settle();
    return page;
}

Registrar rankingAdmin{{QStringLiteral("management/ranking"), QStringLiteral("admin"),
                        [](Screen &s) { pushed(s, new ui::RankingPage(cannedRanking())); }}};

Registrar rankingYearly{{QStringLiteral("management/ranking yearly by amount"), QStringLiteral("admin"), [](Screen &s) {
                             auto *page = pushed(s, new ui::RankingPage(cannedRanking()));
                             page->setYearly(true);
                             page->setByPercent(false);
                             // The first load is already over, so the state alone would not show
                             // that the two switches have started another; busy() is polled
                             // instead.
                             Screen::waitFor([page] { return !page->view()->busy(); });
                         }}};

Registrar rankingGovernorates{{QStringLiteral("management/ranking governorates"), QStringLiteral("director"),
                               [](Screen &s) {
                                   auto *page = pushed(s, new ui::RankingPage(cannedRanking()));
                                   page->setGovernorates(true);
                               }}};

Registrar cycleAdmin{{QStringLiteral("management/cycle"), QStringLiteral("admin"),
                      [](Screen &s) { pushed(s, new ui::CyclePage(cannedRanking())); }}};

// The name is the same as the admin's case above; the role is what tells the two apart.
Registrar cycleDirector{{QStringLiteral("management/cycle"), QStringLiteral("director"),
                         [](Screen &s) { pushed(s, new ui::CyclePage(cannedRanking())); }}};

Registrar cycleEditor{{QStringLiteral("management/cycle editor"), QStringLiteral("admin"), [](Screen &s) {
                           auto *page = pushed(s, new ui::CyclePage(cannedRanking()));
                           // The editor gets the same branches the page was loaded with, and m0 as
                           // the branch to start from. The month only keys the collected sums, so
                           // any month gives the same branch list.
                           page->editCycles(rankingData(QStringLiteral("2026-03")).branches, QStringLiteral("m0"));
                       }}};

Registrar limitsEditor{{QStringLiteral("management/percent limits"), QStringLiteral("admin"), [](Screen &s) {
                            auto *page = pushed(s, new ui::CyclePage(cannedRanking()));
                            // The editor opens on value-initialised limits, not on limits that the
                            // page has loaded.
                            page->editLimits(AdminLimits{});
                        }}};

QList<Person> people()
{
    QList<Person> out;
    // All three belong to m0. They cover a long name, a very short one, and a person without a
    // number whose first flag is set.
    out << Person{QStringLiteral("p1"), QStringLiteral("m0"), u"عبد الرحمن عبد الأمير الحسيناوي"_s, QStringLiteral("12"), false, true}
        << Person{QStringLiteral("p2"), QStringLiteral("m0"), u"علي"_s, QStringLiteral("7"), false, true}
        << Person{QStringLiteral("c1"), QStringLiteral("m0"), u"زينب"_s, QString(), true, true};
    return out;
}

ui::PeoplePage *peoplePage()
{
    // The three loaders capture nothing and build their answers on each call, so the page may keep
    // them and call them again for as long as it lives.
    ui::PeoplePage::Load load = []() -> QCoro::Task<ui::PeoplePage::Data> {
        ui::PeoplePage::Data d{rankingData(QStringLiteral("2026-03")).branches, people()};
        co_return d;
    };
    ui::PeoplePage::PeopleLoad persons = []() -> QCoro::Task<QList<Person>> {
        QList<Person> p = people();
        co_return p;
    };
    // Sums are keyed by branch id, then by person. Only m0 has any: p2 is left without a sum, and
    // the "name:" key stands for somebody who is not in people() at all, so the page meets both
    // mismatches. The period asked for is ignored.
    ui::PeoplePage::SumsLoad sums = [](QString, QString) -> QCoro::Task<ManagementCalls::PeopleSums> {
        ManagementCalls::PeopleSums s;
        s[QStringLiteral("m0")][QStringLiteral("p1")] = {QString(), home(125000000)};
        s[QStringLiteral("m0")][QStringLiteral("c1")] = {QString(), home(300000)};
        s[QStringLiteral("m0")][QStringLiteral("name:سالم")] = {QString(), home(5000)};
        co_return s;
    };
    return new ui::PeoplePage(load, persons, sums);
}

Registrar peopleDirector{{QStringLiteral("management/people"), QStringLiteral("director"),
                          [](Screen &s) { pushed(s, peoplePage()); }}};

Registrar branchPeople{{QStringLiteral("management/branch people"), QStringLiteral("admin"), [](Screen &s) {
                            auto *page = pushed(s, peoplePage());
                            // The branch is opened only after pushed() has seen the first load
                            // end. first() is m0, the one branch with people and sums.
                            page->openBranch(rankingData(QStringLiteral("2026-03")).branches.first());
                            Screen::settle();
                            // The branch's page has a view and a load of its own. It may not exist
                            // on the first polls, so it is looked up again on each one and its
                            // state read only when it is found.
                            Screen::waitFor([&] {
                                auto *one = s.find<ui::BranchPeoplePage>(QStringLiteral("BranchPeoplePage"));
                                return one && one->view()->state() != ui::LoadedView::State::Waiting;
                            });
                        }}};

} // namespace
