/*
 * Shows the branches as tappable tiles in a dialog and hands the picked one back to a waiting
 * coroutine. Typing goes through setQuery(), which stores the query and redraws the list from the
 * full set of branches, so clearing the field brings them back. A tap stores the pick and then
 * closes the dialog; open() wakes on that closing and reads the stored result, so the result has
 * to be set first.
 */
#include "ui/sysadmin/branch_search.h"

#include "core/await_signal.h"
#include "core/icons.h"
#include "core/names.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/tile_row.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using namespace models;

namespace ui {

BranchSearch::BranchSearch(QWidget *window, QList<BranchInfo> branches, bool allowAll)
    : OverlayDialog(window, Kind::Dialog, u"اختر الفرع"_s)
    , m_branches(std::move(branches))
    , m_allowAll(allowAll)
{
    setObjectName(QStringLiteral("BranchSearch"));
    panel()->setMinimumWidth(420 + 48);
    m_field = new QLineEdit(panel());
    m_field->setObjectName(QStringLiteral("BranchQuery"));
    m_field->setPlaceholderText(u"ابحث باسم الفرع"_s);
    m_field->addAction(icons::icon(QStringLiteral("search"), PaletteOf::pal().muted, 20), QLineEdit::LeadingPosition);
    body()->addWidget(m_field);
    // textEdited reports the user's typing but not setText(), so the write-back in setQuery() does
    // not come round again.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &t) { setQuery(t); });

    auto *scroll = scrollingArea(panel(), QStringLiteral("BranchList"));
    scroll->setMinimumHeight(260);
    scroll->setMaximumHeight(420);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_list = new QWidget;
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 4, 0, 4);
    m_column->setSpacing(0);
    scroll->setWidget(m_list);
    body()->addWidget(scroll, 1);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(u"إلغاء"_s, panel());
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setProperty("kind", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    row->addWidget(cancel);
    body()->addLayout(row);
    // Last, because redraw() fills m_column and reads m_query; the query is still empty, so the
    // list starts complete.
    redraw();
}

QList<BranchInfo> BranchSearch::matching(const QList<BranchInfo> &branches, const QString &query)
{
    // Trimmed before the test for empty, so a query of blanks lists all branches as well.
    const QString q = models::foldArabic(query.trimmed());
    if (q.isEmpty())
        return branches;
    QList<BranchInfo> out;
    for (const BranchInfo &b : branches)
        if (models::foldArabic(b.name).contains(q))
            out.append(b);
    return out;
}

void BranchSearch::setQuery(const QString &query)
{
    m_query = query;
    // Written when different, because setText() moves the cursor to the end, which would disturb
    // typing in the middle.
    if (m_field->text() != query)
        m_field->setText(query);
    redraw();
}

void BranchSearch::pick(Pick p)
{
    m_result = std::move(p);
    finish(true);
}

void BranchSearch::redraw()
{
    // takeAt() hands the layout item over, so it is deleted here; the stretch at the end has no
    // widget and loses just its item.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Added before the filtered tiles and untouched by the query.
    if (m_allowAll) {
        auto *all = new TileRow(QStringLiteral("select_all"), u"كل الأفرع"_s, {}, m_list);
        all->setObjectName(QStringLiteral("AllBranches"));
        // The branch stays default-built here, so a caller tests `all` before it reads `branch`.
        all->setOnTap([this] { pick({true, {}}); });
        m_column->addWidget(all);
    }
    const QList<BranchInfo> list = shown();
    for (const BranchInfo &b : list) {
        auto *tile = new TileRow(QStringLiteral("storefront_outlined"), b.name,
                                 b.governorate.isEmpty() ? names::governorate(b.governorate) : b.governorate, m_list);
        tile->setObjectName(QStringLiteral("BranchEntry"));
        tile->setProperty("branchId", b.id);
        // Plain text keeps a name that looks like markup from being rendered as such.
        tile->titleLabel()->setTextFormat(Qt::PlainText);
        tile->subtitleLabel()->setTextFormat(Qt::PlainText);
        tile->setOnTap([this, b] { pick({false, b}); });
        m_column->addWidget(tile);
    }
    if (list.isEmpty()) {
        auto *none = new QLabel(u"لا يوجد فرع بهذا الاسم"_s, m_list);
        none->setObjectName(QStringLiteral("NoBranch"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 24, 0, 24);
        tone(none, "muted");
        m_column->addWidget(none);
    }
    m_column->addStretch(1);
    restyle(m_list);
}

QCoro::Task<std::optional<BranchSearch::Pick>> BranchSearch::open(QWidget *context, QList<BranchInfo> branches,
                                                                  bool allowAll)
{
    QWidget *window = overlayWindow(context);
    if (!window)
        co_return std::nullopt;
    auto *dlg = new BranchSearch(window, std::move(branches), allowAll);
    // The dialog may be destroyed before the coroutine resumes, so the result is read through a
    // guarded pointer.
    QPointer<BranchSearch> guard(dlg);
    dlg->present();
    dlg->field()->setFocus();
    const bool ok = co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    if (!ok || !guard)
        co_return std::nullopt;
    co_return guard->result();
}

} // namespace ui
