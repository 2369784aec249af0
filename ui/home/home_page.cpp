/*
 * Stacks an optional session notice above a builder that loads HomeData and shows it in a
 * HomeView.
 */
#include "ui/home/home_page.h"

#include "ui/frame/repo_builder.h"
#include "ui/frame/session_notice.h"
#include "ui/home/home_data.h"
#include "ui/home/home_view.h"

#include <QVBoxLayout>

namespace ui {

// ---- HomePage ----------------------------------------------------------------------

HomePage::HomePage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomePage"));
    setWindowTitle(QStringLiteral("الرئيسية"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // make() may return null; the column then holds the builder alone.
    if (QWidget *notice = session_notice::make(this))
        col->addWidget(notice);
    m_builder = RepoBuilder::ofSync<HomeData>(
        &HomeData::load, [](QWidget *parent, const HomeData &d) -> QWidget * { return new HomeView(d, parent); },
        [](QWidget *content, const HomeData &d) {
            auto *view = qobject_cast<HomeView *>(content);
            // False reaches the builder when the content is no HomeView or setData returns false;
            // the null test comes first so setData isn't called on nothing.
            return view && view->setData(d);
        },
        this);
    col->addWidget(m_builder);
}

HomeView *HomePage::view() const { return qobject_cast<HomeView *>(m_builder->content()); }

} // namespace ui
