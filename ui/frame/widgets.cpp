#include "ui/frame/widgets.h"

#include "core/format.h"
#include "ui/frame/amounts.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/motion.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

QFont sized(qreal pixelSize, int weight)
{
    QFont f;
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    return f;
}

namespace {

QColor colourOf(const QByteArray &role)
{
    const Palette &p = PaletteOf::pal();
    if (role == "muted")
        return p.muted;
    if (role == "danger")
        return p.danger;
    if (role == "accent")
        return p.accent;
    if (role == "warn")
        return p.warn;
    if (role == "success")
        return p.success;
    if (role == "accent2")
        return p.accent2;
    return p.ink;
}

void applyTone(QWidget *w)
{
    const QByteArray role = w->property("tone").toByteArray();
    if (role.isEmpty())
        return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colourOf(role));
    pal.setColor(QPalette::Text, colourOf(role));
    w->setPalette(pal);
    // A style sheet colour would win over the palette: name it there too.
    w->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colourOf(role).name(QColor::HexArgb)));
}

} // namespace

void tone(QWidget *w, const char *role)
{
    w->setProperty("tone", QByteArray(role));
    applyTone(w);
}

void restyle(QWidget *root)
{
    applyTone(root);
    const auto all = root->findChildren<QWidget *>();
    for (QWidget *w : all)
        applyTone(w);
    root->update();
}

void drawFocusRing(QPainter &p, const QRectF &box, qreal radius, const QColor &colour)
{
    p.save();
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour.isValid() ? colour : PaletteOf::pal().accent, 2));
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    p.restore();
}

// ---- Card ---------------------------------------------------------------------------------

Card::Card(int innerSpace, QWidget *parent)
    : QFrame(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("Card"));
    m_column->setContentsMargins(innerSpace, innerSpace, innerSpace, innerSpace);
    m_column->setSpacing(0);
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(t.pal.cardBorder, 1));
    p.setBrush(t.pal.card);
    p.drawRoundedRect(r, t.cardRadius, t.cardRadius);
}

// ---- IconLabel ----------------------------------------------------------------------------

IconLabel::IconLabel(const QString &name, int pixelSize, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_size(pixelSize)
{
    setFixedSize(pixelSize + 4, pixelSize + 4);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconLabel::setName(const QString &name)
{
    m_name = name;
    update();
}

void IconLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    icons::draw(p, rect(), m_name, colourOf(m_tone), m_size);
}

// ---- TileRow ------------------------------------------------------------------------------

TileRow::TileRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconLabel(icon, 24, this))
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(subtitle, this))
    , m_chevron(new IconLabel(QStringLiteral("chevron_left"), 22, this))
    , m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("TileRow"));
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    tapWith(this, [this] { tap(); }, {}, TapOption::KeepReleases);
    static_cast<IconLabel *>(m_chevron)->setTone("muted");
    m_row->setContentsMargins(12, 10, 12, 10);
    m_row->setSpacing(14);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(sized(15, 700));
    m_title->setWordWrap(true);
    tone(m_title, "ink");
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setFont(sized(13));
    m_subtitle->setWordWrap(true);
    tone(m_subtitle, "muted");
    setSubtitle(subtitle);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    m_row->addWidget(m_chevron, 0, Qt::AlignVCenter);
}

void TileRow::setSubtitle(const QString &text)
{
    m_subtitleText = text;
    // A line that starts with Latin text (a user name, a path) still reads
    // right to left, like the rest of the page.
    m_subtitle->setText(text.isEmpty() ? text : QChar(0x200F) + text);
    m_subtitle->setVisible(!text.isEmpty());
}

QString TileRow::subtitle() const { return m_subtitleText; }
QString TileRow::title() const { return m_title->text(); }

void TileRow::setChevron(bool on) { m_chevron->setVisible(on); }

void TileRow::setTrailing(QWidget *w)
{
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = w;
    if (w) {
        m_chevron->hide();
        m_row->addWidget(w, 0, Qt::AlignVCenter);
    }
}

void TileRow::setOnTap(std::function<void()> tap)
{
    m_tap = std::move(tap);
    setCursor(m_tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TileRow::tap()
{
    if (m_tap && isEnabled())
        m_tap();
}

void TileRow::paintEvent(QPaintEvent *)
{
    const bool focus = hasFocus();
    if (!(m_hover && m_tap) && !focus)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = theme::rr(12);
    if (m_hover && m_tap) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::alpha(PaletteOf::pal().soft, 0.5));
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
    if (focus)
        drawFocusRing(p, QRectF(rect()), r);
}

void TileRow::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void TileRow::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

// ---- Segments -----------------------------------------------------------------------------

namespace {

// One segment: its icon and label centred; the fill and the outline are
// drawn by the row around it.
class SegmentButton : public QAbstractButton
{
public:
    SegmentButton(const Segments::Item &item, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(item.icon)
    {
        setText(item.label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont f = sized(14, 600);
        if (!item.fontFamily.isEmpty())
            f.setFamilies({item.fontFamily});
        setFont(f);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + (m_icon.isEmpty() ? 0 : 26) + 28, 42};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette &pal = PaletteOf::pal();
        const QFontMetrics fm(font());
        // When a label would be cut, every segment drops its icon: the words
        // are the choice ("حسب الجهاز" on a narrow window).
        const bool withIcon = !m_icon.isEmpty() && allFitWithIcons();
        const int iconW = withIcon ? 18 : 0;
        const int gap = withIcon ? 8 : 0;
        const int avail = qMax(0, width() - 12 - iconW - gap);
        const int textW = qMin(fm.horizontalAdvance(text()) + 2, avail);
        const QString shown = fm.horizontalAdvance(text()) + 2 <= avail ? text()
                                                                        : fm.elidedText(text(), Qt::ElideRight, avail);
        // Right to left: the icon leads at the right.
        const int right = (width() + textW + iconW + gap) / 2;
        if (withIcon)
            icons::draw(p, QRectF(right - iconW, (height() - iconW) / 2.0, iconW, iconW), m_icon,
                        isChecked() ? pal.ink : pal.accent, 18);
        p.setPen(isEnabled() ? pal.ink : pal.muted);
        p.setFont(font());
        p.drawText(QRect(right - iconW - gap - textW, 0, textW, height()), Qt::AlignCenter, shown);
        if (hasFocus())
            drawFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), qMin(theme::rr(18), (height() - 4) / 2.0));
    }

private:
public:
    // Room for the icon and the whole label.
    bool fitsWithIcon() const
    {
        return QFontMetrics(font()).horizontalAdvance(text()) + 2 + 12 + (m_icon.isEmpty() ? 0 : 18 + 8) <= width();
    }

private:
    bool allFitWithIcons() const
    {
        const auto *row = qobject_cast<const Segments *>(parentWidget());
        return !row || row->iconsShown();
    }
    QString m_icon;
};

} // namespace

Segments::Segments(const QList<Item> &items, QWidget *parent)
    : QWidget(parent)
    , m_items(items)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("Segments"));
    m_group->setExclusive(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        const Item &it = items[i];
        auto *b = new SegmentButton(it, this);
        b->setObjectName(QStringLiteral("segment_") + it.value);
        b->setAccessibleName(it.label);
        m_group->addButton(b, i);
        row->addWidget(b, 1);
        connect(b, &QAbstractButton::clicked, this, [this, v = it.value] { choose(v); });
        connect(b, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
    }
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, qOverload<>(&QWidget::update));
}

bool Segments::iconsShown() const
{
    for (const SegmentButton *b : findChildren<const SegmentButton *>(Qt::FindDirectChildrenOnly))
        if (!b->fitsWithIcon())
            return false;
    return true;
}

void Segments::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette &pal = PaletteOf::pal();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = qMin(theme::rr(21), box.height() / 2);
    QPainterPath outline;
    outline.addRoundedRect(box, r, r);
    if (QAbstractButton *on = m_group->checkedButton()) {
        p.save();
        p.setClipPath(outline);
        p.fillRect(on->geometry(), pal.soft);
        p.restore();
    }
    p.setPen(QPen(pal.line, 1));
    const auto buttons = m_group->buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        const QRect g = buttons[i]->geometry();
        // A divider at the left edge of every segment but the leftmost.
        if (g.left() > 1)
            p.drawLine(QPointF(g.left() + 0.5, box.top()), QPointF(g.left() + 0.5, box.bottom()));
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

void Segments::setSelected(const QString &value)
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == value)
            m_group->button(i)->setChecked(true);
}

void Segments::clearSelection()
{
    // An exclusive group keeps one button checked; let go of it for a moment.
    m_group->setExclusive(false);
    for (QAbstractButton *b : m_group->buttons())
        b->setChecked(false);
    m_group->setExclusive(true);
    update();
}

QString Segments::selected() const
{
    const int id = m_group->checkedId();
    return id < 0 ? QString() : m_items[id].value;
}

QAbstractButton *Segments::button(const QString &value) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == value)
            return m_group->button(i);
    return nullptr;
}

void Segments::choose(const QString &value)
{
    setSelected(value);
    Q_EMIT chosen(value);
}

// ---- Toggle -------------------------------------------------------------------------------

Toggle::Toggle(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Toggle::sizeHint() const { return {52, 32}; }

void Toggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette &pal = PaletteOf::pal();
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal r = track.height() / 2;
    p.setPen(isChecked() ? Qt::NoPen : QPen(pal.line, 2));
    p.setBrush(isChecked() ? pal.accent : pal.surface);
    p.drawRoundedRect(track, r, r);
    // On puts the knob at the end side: the left in a right-to-left layout.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool right = isChecked() != rtl;
    const qreal d = track.height() - 8;
    const qreal x = right ? track.right() - 4 - d : track.left() + 4;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? pal.surface : pal.muted);
    p.drawEllipse(QRectF(x, track.top() + 4, d, d));
    if (hasFocus())
        drawFocusRing(p, QRectF(rect()), (height() - 2) / 2.0);
}

// ---- FlowLayout ---------------------------------------------------------------------------

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_h(hSpacing)
    , m_v(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize FlowLayout::sizeHint() const
{
    int w = 0, h = 0;
    for (const QLayoutItem *item : m_items) {
        const QSize s = item->sizeHint();
        w += s.width() + (w ? m_h : 0);
        h = qMax(h, s.height());
    }
    return {w, h};
}

QSize FlowLayout::minimumSize() const
{
    QSize s;
    for (const QLayoutItem *item : m_items)
        s = s.expandedTo(item->minimumSize());
    return s;
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

namespace {
// An item's width in a run of `room`: its hint, narrowed to the run for an
// item that may shrink (an elided line), never below its minimum.
QSize fitted(const QLayoutItem *item, int room)
{
    QSize s = item->sizeHint();
    if (room > 0 && s.width() > room)
        s.setWidth(qMax(room, item->minimumSize().width()));
    return s;
}
} // namespace

int FlowLayout::place(const QRect &rect, bool apply) const
{
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    const int n = int(m_items.size());
    int y = 0;
    for (int first = 0; first < n;) {
        // One run: as many items as fit, always at least one.
        int end = first, used = 0, lineHeight = 0;
        for (; end < n; ++end) {
            const QSize s = fitted(m_items[end], rect.width());
            const int need = end > first ? used + m_h + s.width() : s.width();
            if (end > first && need > rect.width())
                break;
            used = need;
            lineHeight = qMax(lineHeight, s.height());
        }
        if (apply) {
            const int gaps = end - first - 1;
            const int extra = m_spread && gaps > 0 ? qMax(0, rect.width() - used) / gaps : 0;
            int x = 0;
            for (int i = first; i < end; ++i) {
                const QSize s = fitted(m_items[i], rect.width());
                // An item wider than the row keeps its start at the row's left edge.
                const int left = rtl ? qMax(rect.left(), rect.right() + 1 - x - s.width()) : rect.left() + x;
                const int top = rect.top() + y + (m_centred ? (lineHeight - s.height()) / 2 : 0);
                m_items[i]->setGeometry(QRect(QPoint(left, top), s));
                x += s.width() + m_h + extra;
            }
        }
        y += lineHeight;
        first = end;
        if (first < n)
            y += m_v;
    }
    return y;
}

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::shownText() const
{
    // Cut again only when the text, the font or the room changed: eliding
    // shapes the whole text.
    const int room = contentsRect().width();
    if (text() != m_shownOf || room != m_shownRoom || font() != m_shownFont) {
        // Money is never elided: a cut figure reads as another number.
        m_shown = format::holdsMoney(text()) ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, room);
        m_shownOf = text();
        m_shownRoom = room;
        m_shownFont = font();
    }
    return m_shown;
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int align = QStyle::visualAlignment(layoutDirection(), alignment());
    const QString shown = shownText();
    if (!isEnabled()) {
        style()->drawItemText(&p, contentsRect(), align, palette(), false, shown, foregroundRole());
        return;
    }
    // What the style's drawItemText does for an enabled label, with the
    // line laid out once.
    if (shown.isEmpty())
        return;
    p.setPen(QPen(palette().brush(foregroundRole()), p.pen().widthF()));
    if (format::holdsMoney(shown) && fontMetrics().horizontalAdvance(shown) > contentsRect().width()) {
        // A figure wider than its room is drawn in a smaller font instead.
        const FittedText fit = fitText(font(), shown, contentsRect().width());
        p.setFont(fit.font);
        p.drawText(contentsRect(), align, shown);
        return;
    }
    m_kept.draw(p, contentsRect(), align, shown);
}

void setScrollContent(QScrollArea *area, QWidget *content)
{
    area->setWidget(content);
    content->setAutoFillBackground(false);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(false);
    auto paint = [line] {
        line->setStyleSheet(
            QStringLiteral("background: %1; border: none;").arg(PaletteOf::pal().line.name(QColor::HexArgb)));
    };
    paint();
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, line, paint);
    return line;
}

} // namespace ui
