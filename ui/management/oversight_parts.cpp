/*
 * Supplies the shared building blocks of report-style pages: stripe cards, icon buttons, headings,
 * scroll bodies, keyed row lists, captioned figures and a guarded print preview. Most functions
 * build a ready widget under the given parent and leave its placement to the caller. Row lists
 * take two steps: rows() makes an empty placeholder, and the first feed() swaps it for a filled
 * list, with widget properties carrying the state between the calls. Colours taken from the theme
 * are refreshed through the theme notifier or read at paint time.
 */
#include "ui/management/oversight_parts.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/labels.h"
#include "ui/frame/show_more.h"
#include "ui/reports/report_preview.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui::oversight {

QLabel *glyph(const QString &icon, int size, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(icons::glyph(icon), parent);
    l->setFont(icons::font(icon, size));
    paint(l, color);
    l->setFixedSize(size + 4, size + 4);
    l->setAlignment(Qt::AlignCenter);
    // Lets clicks fall through to the widget beneath, so an icon on a tappable card doesn't
    // swallow the tap.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

void paint(QLabel *l, const QColor &color)
{
    // HexArgb keeps the alpha channel, which the plain colour name would drop.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    l->setProperty("paintColor", color);
}

StripeCard::StripeCard(QWidget *parent)
    : QFrame(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(18, 14, 16, 14);
    m_column->setSpacing(10);
    new HoverLift(this);
}

void StripeCard::setStripe(std::optional<QColor> color)
{
    // An unchanged stripe skips the repaint; passing nullopt removes the stripe.
    if (color == m_stripe)
        return;
    m_stripe = color;
    update();
}

void StripeCard::setTint(std::optional<QColor> tint)
{
    m_tint = tint;
    update();
}

void StripeCard::setOnTap(std::function<void()> tap)
{
    // The cursor, focus policy and tap hooks are installed only when no handler was set before.
    // Replacing a handler swaps just m_tap, and the hook goes through tap(), which reads the
    // current one, so a tap doesn't fire twice.
    const bool first = !m_tap;
    m_tap = std::move(tap);
    if (first) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        tapWith(this, [this] { this->tap(); });
        new Pressable(this);
    }
}

void StripeCard::tap()
{
    if (m_tap)
        m_tap();
}

void StripeCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(cardTransform(this));
    const theme::Theme &t = theme::current();
    // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = t.cardRadius;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.cardBorder, hasFocus() ? 2 : 1));
    p.setBrush(t.pal.card);
    p.drawPath(path);
    if (m_tint) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::alpha(*m_tint, 0.10));
        p.drawPath(path);
    }
    if (m_stripe) {
        p.save();
        // Clipping to the rounded outline stops the square stripe from poking out at the corners;
        // save and restore confine the clip to this step.
        p.setClipPath(path);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The stripe sits at the reading start. For a card 300 wide, r spans 0.5 to 299.5, so
        // right-to-left fills 294.5 to 299.5 and left-to-right 0.5 to 5.5.
        p.fillRect(rtl ? QRectF(r.right() - 5, r.top(), 5, r.height()) : QRectF(r.left(), r.top(), 5, r.height()),
                   *m_stripe);
        p.restore();
    }
}

QPushButton *controlButton(const QString &icon, const QString &text, const char *kind, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setProperty("kind", QString::fromLatin1(kind));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    b->setFont(sized(14, 600));
    auto paint = [b, icon] { b->setIcon(icons::icon(icon, PaletteOf::pal().accent, 18)); };
    paint();
    // The icon is rendered in a fixed colour, so it has to be made again on a theme change. Using
    // the button as context ends the connection when the button is destroyed.
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, b, paint);
    return b;
}

QWidget *heading(const QString &icon, const QString &title, const QColor &color, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("Heading"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    row->addWidget(glyph(icon, 20, color, w));
    auto *t = label(title, 15.5, 800, color, w, LabelFit::elide);
    t->setObjectName(QStringLiteral("HeadingTitle"));
    row->addWidget(t);
    auto *rule = new QFrame(w);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(theme::alpha(color, 0.3).name(QColor::HexArgb)));
    row->addWidget(rule, 1);
    return w;
}

Scroll scrollBody(QWidget *parent, int maxWidth, const QString &name)
{
    Scroll s;
    s.area = scrollingArea(parent, name);
    auto *outer = new QWidget;
    auto *h = new QHBoxLayout(outer);
    h->setContentsMargins(0, 0, 0, 0);
    s.inner = new QWidget(outer);
    s.inner->setMaximumWidth(maxWidth);
    // The zero stretches on both sides get only what the inner widget can't use. With a maxWidth
    // of 900 in 1200 pixels, 150 remain on each side and the column is centred; a narrower area
    // goes wholly to the column.
    h->addStretch(0);
    h->addWidget(s.inner, 1);
    h->addStretch(0);
    s.column = new QVBoxLayout(s.inner);
    s.column->setContentsMargins(16, 16, 16, 16 + barRoom(parent));
    s.column->setSpacing(12);
    setScrollContent(s.area, outer);
    return s;
}

ShowMore *rows(QWidget *parent, int gap, const QString &name)
{
    auto *list = new ShowMore(0, [](QWidget *p, int) { return new QWidget(p); }, gap, parent);
    list->setObjectName(name);
    // Stored as a property because feed() needs the gap again when it builds the replacement list.
    list->setProperty("gap", gap);
    return list;
}

// The first call replaces the placeholder and writes the new pointer back through the reference;
// later calls only update rows by key. Pass the caller's own variable, since a copy taken before
// the first call would point to a deleted widget.
void feed(ShowMore *&list, const QStringList &keys, ItemBuilder item)
{
    if (list->property("fed").toBool()) {
        list->updateRows(keys, std::move(item));
        return;
    }
    auto *fresh = new ShowMore(int(keys.size()), std::move(item), list->property("gap").toInt(), list->parentWidget());
    fresh->setObjectName(list->objectName());
    fresh->setProperty("gap", list->property("gap"));
    fresh->setProperty("fed", true);
    fresh->setKeys(keys);
    // isHidden() reports an explicit hide, whereas isVisible() would also be false merely because
    // the page isn't shown yet.
    fresh->setVisible(!list->isHidden());
    // replaceWidget() hands back the old layout item, which the caller must delete; it gives null
    // if the list isn't in the layout, and deleting null does nothing.
    if (QLayout *l = list->parentWidget()->layout())
        delete l->replaceWidget(list, fresh);
    delete list;
    list = fresh;
}

void longTitle(PageAppBar *bar, const QString &text, std::optional<QColor> color)
{
    QLabel *title = color ? label(text, 20, 800, *color, bar, LabelFit::elide)
                          : label(text, 20, QFont::Bold, "ink", bar, LabelFit::elide);
    title->setObjectName(QStringLiteral("PageTitle"));
    title->setMinimumHeight(40);
    // Ignored makes the layout disregard the text's own width, so a long title is elided instead
    // of widening the bar.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->setTitleWidget(title);
}

QWidget *figure(const QString &caption, const QString &value, bool strong, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("Figure"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(label(caption, 12.5, QFont::Normal, "muted", w, LabelFit::elide));
    // Values are often digits only: kept at the start edge.
    QLabel *v = strong ? label(QString(QChar(0x200F)) + value, 17, QFont::ExtraBold, "accent", w, LabelFit::elide)
                       : label(QString(QChar(0x200F)) + value, 15, QFont::DemiBold, "ink", w, LabelFit::elide);
    v->setObjectName(QStringLiteral("FigureValue"));
    col->addWidget(v);
    return w;
}

QCoro::Task<> preview(QWidget *page, std::function<reports::Report()> make)
{
    if (!page || page->property("previewing").toBool())
        co_return;
    // Set before the first suspension, so a second request on the same page returns at once while
    // a preview is still running.
    page->setProperty("previewing", true);
    // The page may be destroyed while the coroutine is suspended; the guarded pointer then turns
    // null and is checked before each later use.
    QPointer<QWidget> self(page);
    const Action act = [self, make]() -> QCoro::Task<> {
        if (!self)
            co_return; // `make` reads the page
        reports::Report report = make();
        QWidget *context = self;
        QCoro::Task<> shown = reports::openPreview(context, std::move(report));
        co_await std::move(shown);
    };
    // act is a local of this coroutine, so its captures stay alive in the frame until the awaited
    // task has finished.
    auto running = attempt(page, act);
    co_await std::move(running);
    if (self)
        self->setProperty("previewing", false);
}

void followTheme(QWidget *page)
{
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, page, [page] { restyle(page); });
}

} // namespace ui::oversight
