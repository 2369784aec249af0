/*
 * Fills a panel with up to five ranking lines for the current month, ranked by governorate or by
 * branch. apply() stores the overview and setPick() stores the panel's own choice; both end in
 * refill(), which works out what is shown from those two and the current GovScope. The scope is
 * read only at that point, so a change of scope appears with the next apply() or pick. The lines
 * are created once and then reused or hidden.
 */
#include "ui/management/dashboard_top_panel.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/models.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_hint.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/shared.h"
#include "ui/management/dashboard_drawing.h"
#include "ui/management/dashboard_panel.h"
#include "ui/management/dashboard_quiet.h"
#include "ui/management/dashboard_rank_line.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"
#include "ui/management/holidays.h"

#include <QBoxLayout>
#include <QVBoxLayout>

using namespace models;

namespace ui::dashboard {

TopPanel::TopPanel(std::function<void()> openRanking, QWidget *parent)
    : Panel(QString(), QStringLiteral("الترتيب الكامل"), std::move(openRanking), parent)
{
    setObjectName(QStringLiteral("TopPanel"));
    m_menu = new GovSelect(std::nullopt, {}, {QStringLiteral("المحافظات"), false, true}, this);
    m_menu->setObjectName(QStringLiteral("TopPanelMenu"));
    header()->insertWidget(1, m_menu);
    m_menu->setOnChanged([this](const std::optional<QString> &g) { setPick(g); });
    m_quiet = new Quiet(this);
    content()->addWidget(m_quiet);
    for (int i = 0; i < 5; ++i) {
        auto *line = new RankLine(this);
        m_lines << line;
        content()->addWidget(line);
    }
}

void TopPanel::setPick(const std::optional<QString> &governorate)
{
    m_pick = governorate;
    refill();
}

// Governorates are ranked only for a director with neither a scope nor a pick; every other case
// ranks branches.
bool TopPanel::governoratesCase() const { return GovScope::director() && !GovScope::selected() && !m_pick; }

QList<RankLine *> TopPanel::lines() const
{
    QList<RankLine *> out;
    // isHidden() reports the explicit hide() from refill(); isVisible() would also be false for
    // every line while the panel itself is not on screen.
    for (RankLine *l : m_lines)
        if (!l->isHidden())
            out << l;
    return out;
}

void TopPanel::apply(const AdminOverview &view)
{
    m_view = view;
    refill();
}

void TopPanel::refill()
{
    // A pick can arrive before the first overview; it is kept in m_pick and used once apply()
    // runs.
    if (!m_view)
        return;
    const AdminOverview &v = *m_view;
    const QString month = format::monthLabel(AdminOverview::currentMonth());
    const bool director = GovScope::director();
    const bool govs = governoratesCase();
    // The pick counts only while the scope is all governorates.
    const std::optional<QString> pick = director && !GovScope::selected() ? m_pick : std::nullopt;
    QList<RankRow> rows;
    bool quiet = false;
    if (govs) {
        setTitle(QStringLiteral("ترتيب المحافظات — ") + month);
        rows = v.governorateRanking();
        // all_of() is true for an empty list too, so having no rows at all also counts as quiet.
        quiet = std::all_of(rows.cbegin(), rows.cend(), [](const RankRow &r) { return r.amount == 0; });
        m_quiet->setText(QStringLiteral("لم يُرحَّل شيء هذا الشهر بعد"));
    } else {
        setTitle(pick ? QStringLiteral("أعلى أفرع ") + *pick + QStringLiteral(" — ") + month
                      : QStringLiteral("أعلى الأفرع — ") + month);
        rows = v.branchRanking(pick);
        quiet = std::all_of(rows.cbegin(), rows.cend(), [](const RankRow &r) { return r.amount == 0; });
        // Over every governorate there is no "this governorate" to name.
        const bool allGovernorates = !GovScope::selected() && !pick;
        m_quiet->setText(!rows.isEmpty()   ? QStringLiteral("لم يُرحَّل شيء هذا الشهر بعد")
                         : allGovernorates ? QStringLiteral("لا توجد أفرع بعد")
                                           : QStringLiteral("لا توجد أفرع في هذه المحافظة بعد"));
    }
    // Since pick is already empty under a chosen scope, this amounts to showing the menu to a
    // director with no scope, whether or not a pick is set.
    m_menu->setVisible(director && (govs || pick));
    m_menu->setSelected(pick);
    m_quiet->setVisible(quiet);
    for (int i = 0; i < m_lines.size(); ++i) {
        RankLine *line = m_lines[i];
        // With three rows, the first three lines get ranks 1 to 3 and the last two are hidden;
        // rows past the fifth are not shown.
        if (quiet || i >= rows.size()) {
            line->hide();
            continue;
        }
        QColor c;
        if (!govs && v.forOverruns)
            c = PaletteOf::overrun();
        else if (!govs && v.forElectronic)
            c = PaletteOf::electronic();
        else
            c = admin_home::gradeColor(this, rows[i].grade);
        line->set(i + 1, rows[i], c);
        line->show();
    }
}

} // namespace ui::dashboard
