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

QLabel *text(const QString &t, const QFont &font, const QColor &c, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    // Titles and bodies come from the server: never markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(colorSheet(c));
    return l;
}

QLabel *glyph(const QString &name, qreal px, const QColor &c, QWidget *parent)
{
    auto *l = new QLabel(icons::glyph(name), parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(icons::font(name, px));
    l->setStyleSheet(colorSheet(c));
    // Glyphs are pictures: never mirrored by the right-to-left layout.
    l->setLayoutDirection(Qt::LeftToRight);
    return l;
}

// Starts the marking without waiting; nothing it throws leaves it.
void markRead()
{
    [] () -> QCoro::Task<> {
        try {
            co_await Cloud::instance().markNoticesRead();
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

// ---- NoticeCard --------------------------------------------------------------------

NoticeCard::NoticeCard(const Notice &notice, bool fresh, QWidget *parent)
    : QWidget(parent)
    , m_colour(admin_notices::noticeColor(notice.kind))
    , m_fresh(fresh)
{
    setObjectName(QStringLiteral("NoticeCard"));
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    // The start border of a new notice takes 5 of the start side.
    row->setContentsMargins(16, 14, fresh ? 19 : 16, 14);
    row->setSpacing(12);
    auto *circle = new QLabel(this);
    circle->setFixedSize(42, 42);
    circle->setAlignment(Qt::AlignCenter);
    circle->setLayoutDirection(Qt::LeftToRight);
    circle->setText(icons::glyph(admin_notices::noticeIcon(notice.kind)));
    circle->setFont(icons::font(admin_notices::noticeIcon(notice.kind), 22));
    circle->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 21px;")
                              .arg(m_colour.name(QColor::HexArgb), theme::alpha(m_colour, 0.14).name(QColor::HexArgb)));
    row->addWidget(circle, 0, Qt::AlignTop);

    auto *col = new QVBoxLayout;
    col->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_title = text(notice.title, t.font(16, QFont::ExtraBold), t.pal.ink, this);
    m_title->setWordWrap(true);
    head->addWidget(m_title, 1);
    if (fresh) {
        auto *badge = text(QStringLiteral("جديد"), t.font(12, QFont::Bold), Qt::white, this);
        badge->setObjectName(QStringLiteral("fresh"));
        badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: %2px; padding: 2px 8px;")
                                 .arg(m_colour.name(QColor::HexArgb))
                                 .arg(theme::rr(8)));
        head->addWidget(badge, 0, Qt::AlignTop);
    }
    col->addLayout(head);
    if (!notice.body.isEmpty()) {
        m_body = new QLabel(this);
        m_body->setTextFormat(Qt::RichText);
        m_body->setWordWrap(true);
        m_body->setFont(t.font(14.5));
        m_body->setStyleSheet(colorSheet(t.pal.ink));
        m_body->setText(QStringLiteral("<div style=\"line-height:160%\">%1</div>")
                            .arg(notice.body.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
        col->addWidget(m_body);
    }
    m_footer = text(QStringLiteral("من قسم المبيعات  •  ") + format::momentLabel(notice.createdAt), t.font(12.5),
                    t.pal.muted, this);
    col->addWidget(m_footer);
    row->addLayout(col, 1);
}

QString NoticeCard::title() const { return m_title->text(); }
QString NoticeCard::footer() const { return m_footer->text(); }

void NoticeCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(t.cardRadius);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    p.fillPath(shape, t.pal.card);
    if (m_fresh) {
        p.save();
        p.setClipPath(shape);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        p.fillRect(QRectF(rtl ? width() - 5 : 0, 0, 5, height()), m_colour);
        p.restore();
    }
    p.setPen(QPen(t.pal.cardBorder, 1));
    p.drawPath(shape);
}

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
    m_notices = Cloud::notices();
    if (m_notices.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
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
    if (!m_list || m_stack->currentIndex() != 1)
        return out;
    for (NoticeCard *c : m_list->findChildren<NoticeCard *>())
        if (c->parentWidget() && c->parentWidget()->isVisibleTo(m_list))
            out << c;
    return out;
}

// ---- NoticeBell --------------------------------------------------------------------

NoticeBell::NoticeBell(bool onDark, QWidget *parent)
    : QWidget(parent)
    , m_onDark(onDark)
{
    setObjectName(QStringLiteral("NoticeBell"));
    tapWith(this, [this] { press(); });
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(&Repo::instance(), &Repo::changed, this, &NoticeBell::refresh);
    refresh();
}

void NoticeBell::refresh()
{
    const int count = Cloud::unreadNotices();
    // Every save notifies: the bell is drawn again only for a new count.
    if (count == m_count && !toolTip().isEmpty())
        return;
    m_count = count;
    setToolTip(m_count != 0 ? QStringLiteral("التبليغات — %1 جديد").arg(m_count) : QStringLiteral("التبليغات"));
    setAccessibleName(toolTip());
    update();
}

void NoticeBell::press()
{
    notices_page::openNotices(this);
}

void NoticeBell::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    m_kept.paint(painter, this, event->region(), [this](QPainter &p) { paintBell(p); },
                 quint64(m_count) * 2 + (hasFocus() ? 1 : 0));
}

void NoticeBell::paintBell(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    if (hasFocus())
        p.fillPath([&] { QPainterPath s; s.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1)); return s; }(),
                   m_onDark ? theme::alpha(Qt::white, 0.18) : theme::alpha(t.pal.soft, 0.8));
    const QColor c = m_onDark ? QColor(Qt::white) : t.pal.accent;
    icons::draw(p, QRectF(rect()), m_count < 1 ? QStringLiteral("notifications_none")
                                                : QStringLiteral("notifications_active"), c, 24);
    if (m_count > 0) {
        const QString n = QString::number(m_count);
        QFont f = t.font(10, QFont::Bold);
        const qreal w = qMax<qreal>(16, QFontMetricsF(f).horizontalAdvance(n) + 8);
        const QRectF badge(width() - w - 2, 2, w, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(t.pal.danger);
        p.drawRoundedRect(badge, 8, 8);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, n);
    }
}

// ---- NoticeBanner ------------------------------------------------------------------

NoticeBanner::NoticeBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NoticeBanner"));
    markPressable(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    const theme::Theme &t = theme::current();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    m_box = new QWidget(this);
    m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(m_box);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    m_icon = new QLabel(m_box);
    m_icon->setTextFormat(Qt::PlainText);
    m_icon->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(m_icon);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    m_line = text(QString(), t.font(12.5, QFont::Bold), t.pal.ink, m_box);
    m_title = text(QString(), t.font(15.5, QFont::Bold), t.pal.ink, m_box);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(m_line);
    col->addWidget(m_title);
    row->addLayout(col, 1);
    m_view = text(QStringLiteral("عرض"), t.font(14, QFont::Bold), t.pal.ink, m_box);
    row->addWidget(m_view);
    m_chevron = glyph(QStringLiteral("chevron_left"), 22, t.pal.ink, m_box);
    row->addWidget(m_chevron);
    connect(&Repo::instance(), &Repo::changed, this, &NoticeBanner::refresh);
    refresh();
}

void NoticeBanner::refresh()
{
    QList<Notice> unread;
    for (const Notice &n : Cloud::notices())
        if (!n.read)
            unread << n;
    if (unread.isEmpty()) {
        m_newest.reset();
        hide();
        return;
    }
    const Notice &n = unread.first();
    m_newest = n.id;
    m_colour = admin_notices::noticeColor(n.kind);
    const theme::Theme &t = theme::current();
    m_icon->setText(icons::glyph(admin_notices::noticeIcon(n.kind)));
    m_icon->setFont(icons::font(admin_notices::noticeIcon(n.kind), 26));
    m_icon->setStyleSheet(colorSheet(m_colour));
    m_line->setText(unread.size() == 1 ? QStringLiteral("تبليغ جديد من قسم المبيعات")
                                       : QStringLiteral("%1 تبليغات جديدة من قسم المبيعات").arg(unread.size()));
    m_line->setStyleSheet(colorSheet(m_colour));
    m_fullTitle = n.title;
    m_title->setText(n.title);
    m_title->setStyleSheet(colorSheet(t.pal.ink));
    m_view->setStyleSheet(colorSheet(m_colour));
    m_chevron->setStyleSheet(colorSheet(m_colour));
    setAccessibleName(m_line->text());
    show();
    update();
}

QString NoticeBanner::lineText() const { return m_newest ? m_line->text() : QString(); }
QString NoticeBanner::titleText() const { return m_newest ? m_fullTitle : QString(); }

void NoticeBanner::press()
{
    notices_page::openNotices(this);
}

void NoticeBanner::paintEvent(QPaintEvent *)
{
    if (!m_newest)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(18);
    const QRectF box = QRectF(m_box->geometry()).adjusted(0.6, 0.6, -0.6, -0.6);
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    p.fillPath(shape, t.pal.card);
    p.fillPath(shape, theme::alpha(m_colour, 0.10));
    p.setPen(QPen(theme::alpha(m_colour, 0.6), 1.2));
    p.drawPath(shape);
    if (hasFocus()) {
        p.setPen(QPen(t.pal.accent, 2));
        p.drawPath(shape);
    }
}

void NoticeBanner::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && m_box->geometry().contains(e->position().toPoint()))
        press();
}

void NoticeBanner::keyPressEvent(QKeyEvent *e)
{
    if (isPress(e))
        press();
    else
        QWidget::keyPressEvent(e);
}

// ---- openNotices -------------------------------------------------------------------

namespace notices_page {

QCoro::Task<> openNotices(const QWidget *context)
{
    co_await ShellScope::push(context, new NoticesPage);
}

} // namespace notices_page

} // namespace ui
