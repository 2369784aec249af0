/*
 * Shows the cached notices as a list of cards and marks them read as the page opens. The
 * constructor fills the page before it starts the marking, so the unread ids are captured first.
 * Later repo changes run the same refill, which swaps the data behind a list built once, or falls
 * back to the empty state. The item factory reads the page's members by index, so they must be set
 * before the list gets its count.
 */
#include "ui/home/notices.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/shell.h"
#include "ui/home/notice_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cstdio>

namespace ui {

using models::Notice;
using models::NoticeKind;

namespace {

// Starts the marking without waiting; nothing it throws leaves it.
void markRead()
{
    // A QCoro task starts at once and runs on when its Task object is dropped, so discarding the
    // result does not cancel the call. The lambda captures nothing, because its closure is gone by
    // the time the coroutine resumes.
    [] () -> QCoro::Task<> {
        try {
            co_await Cloud::instance().management().markNoticesRead();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "varnod: cannot mark the notices read: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "varnod: cannot mark the notices read\n");
        }
    }();
}

} // namespace

namespace admin_notices {

QColor noticeColor(NoticeKind kind)
{
    const Palette &p = PaletteOf::pal();
    // There is no default case, so a compiler can warn about a kind left out; an unlisted value
    // gets the colour of general.
    switch (kind) {
    case NoticeKind::general:
        return p.accent2;
    case NoticeKind::report:
        return p.accent;
    case NoticeKind::late:
    case NoticeKind::warning:
        return PaletteOf::orange();
    case NoticeKind::summons:
        return p.danger;
    }
    return p.accent2;
}

QString noticeIcon(NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::general:
        break;
    case NoticeKind::report:
        return QStringLiteral("description");
    case NoticeKind::late:
        return QStringLiteral("running_with_errors");
    case NoticeKind::warning:
        return QStringLiteral("warning_amber");
    case NoticeKind::summons:
        return QStringLiteral("gavel");
    }
    return QStringLiteral("campaign");
}

} // namespace admin_notices

// ---- NoticesPage -------------------------------------------------------------------

NoticesPage::NoticesPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NoticesPage"));
    setWindowTitle(QStringLiteral("التبليغات"));
    m_stack = new QStackedLayout(this);
    m_empty = new EmptyState(QStringLiteral("notifications_none"), QStringLiteral("لا توجد تبليغات"),
                             QStringLiteral("تبليغات قسم المبيعات تظهر هنا عند وصولها"), this);
    m_stack->addWidget(m_empty);
    connect(&Repo::instance(), &Repo::changed, this, &NoticesPage::refill);
    refill();
    // `fresh` is taken above, before the marking writes the cache.
    markRead();
}

void NoticesPage::refill()
{
    m_notices = ManagementCalls::notices();
    if (m_notices.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // Taken once, from the first filling that has notices. With A unread and B read it holds {A},
    // and A stays in it after a later refill finds both read.
    if (!m_fresh) {
        QSet<QString> unread;
        for (const Notice &n : m_notices)
            if (!n.read)
                unread.insert(n.id);
        m_fresh = unread;
    }
    if (m_list) {
        m_list->setCount(int(m_notices.size()));
    } else {
        const auto item = [this](QWidget *parent, int i) -> QWidget * {
            const Notice &n = m_notices[i];
            // The Entrance index stops at 10: notice 3 passes 3, notice 25 passes 10.
            return new Entrance(qMin(i, 10), new NoticeCard(n, m_fresh->contains(n.id)), parent);
        };
        const auto gap = [](QWidget *parent, int) -> QWidget * {
            auto *g = new QWidget(parent);
            g->setFixedHeight(10);
            return g;
        };
        m_list = new PagedListView(int(m_notices.size()), 0, item, gap, QMargins(20, 12, 20, barRoom(this) + 40));
        m_stack->addWidget(new PageBody(m_list, 800, this));
    }
    m_stack->setCurrentIndex(1);
}

QList<QWidget *> NoticesPage::cards() const
{
    QList<QWidget *> out;
    // The list outlives a return to the empty state, so the current index is tested as well as the
    // pointer.
    if (!m_list || m_stack->currentIndex() != 1)
        return out;
    // isVisibleTo does not need the page to be on screen: it tells whether the card's parent would
    // show if m_list did, which leaves out hidden holders.
    for (NoticeCard *c : m_list->findChildren<NoticeCard *>())
        if (c->parentWidget() && c->parentWidget()->isVisibleTo(m_list))
            out << c;
    return out;
}

// ---- openNotices -------------------------------------------------------------------

namespace notices_page {

QCoro::Task<> openNotices(const QWidget *context)
{
    co_await ShellScope::push(context, new NoticesPage);
}

} // namespace notices_page

} // namespace ui
