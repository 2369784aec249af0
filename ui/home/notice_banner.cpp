/*
 * Shows the newest unread notice as a pressable card and hides itself when there is none.
 * refresh() runs once at construction and again on every Repo::changed; it picks the notice, fills
 * the labels and sets the colour that paintEvent() uses. m_newest marks whether there is a notice
 * at all, and both painting and the text getters depend on it. A mouse release or a key press ends
 * in press(), which opens the list.
 */
#include "ui/home/notice_banner.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/home/notices.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ui {

using models::Notice;

namespace {

// The character and the font both come from the icon's name and must go together, or the label
// would show some other sign.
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

} // namespace

// ---- NoticeBanner ------------------------------------------------------------------

NoticeBanner::NoticeBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NoticeBanner"));
    markPressable(this);
    setCursor(Qt::PointingHandCursor);
    // Takes focus from the Tab key but not from a click, so a mouse press does not bring up the
    // focus outline.
    setFocusPolicy(Qt::TabFocus);
    const theme::Theme &t = theme::current();
    auto *outer = new QVBoxLayout(this);
    // The gap below the card is part of the banner, so it goes away with it when the banner hides.
    outer->setContentsMargins(0, 0, 0, 12);
    m_box = new QWidget(this);
    // Lets clicks on the box and its labels reach the banner itself, which handles the release.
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
    m_line = label(QString(), t.font(12.5, QFont::Bold), t.pal.ink, m_box);
    m_title = label(QString(), t.font(15.5, QFont::Bold), t.pal.ink, m_box);
    // A long title must not set the least width of the page, so its own width is ignored.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(m_line);
    col->addWidget(m_title);
    row->addLayout(col, 1);
    m_view = label(QStringLiteral("عرض"), t.font(14, QFont::Bold), t.pal.ink, m_box);
    row->addWidget(m_view);
    m_chevron = glyph(QStringLiteral("chevron_left"), 22, t.pal.ink, m_box);
    row->addWidget(m_chevron);
    connect(&Repo::instance(), &Repo::changed, this, &NoticeBanner::refresh);
    refresh();
}

void NoticeBanner::refresh()
{
    QList<Notice> unread;
    for (const Notice &n : ManagementCalls::notices())
        if (!n.read)
            unread << n;
    if (unread.isEmpty()) {
        m_newest.reset();
        hide();
        return;
    }
    // No sorting is done here: the first unread notice in the order of notices() counts as the
    // newest.
    const Notice &n = unread.first();
    m_newest = n.id;
    m_colour = admin_notices::noticeColor(n.kind);
    const theme::Theme &t = theme::current();
    m_icon->setText(icons::glyph(admin_notices::noticeIcon(n.kind)));
    m_icon->setFont(icons::font(admin_notices::noticeIcon(n.kind), 26));
    m_icon->setStyleSheet(colorSheet(m_colour));
    // One notice has a wording of its own without a number; from two on the count is put in, as in
    // 3 for three unread.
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
    // When the banner is already visible show() changes nothing, so a new colour needs its own
    // repaint.
    update();
}

// The labels keep their last texts while hidden, so without a notice the getters answer with an
// empty string instead.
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
    // The inset of 0.6 is half the 1.2 outline, which keeps the stroke within the box.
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
    // The position is tested on release: letting go outside the card, or in the gap below it,
    // opens nothing.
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

} // namespace ui
