/*
 * Supplies the themed building blocks of settings pages: cards, tappable rows, a segmented choice,
 * a switch, a title bar and dividers. Colours follow the theme in three ways. Text widgets
 * remember a "tone" role as a property, which restyle() reapplies over a whole widget tree; the
 * custom-painted widgets read the palette on each paint; Segments and divider() keep colours in
 * style sheets and renew them on the theme notifier's signal. Input in a row ends in
 * TileRow::tap(), and clicks on a segment end in Segments::choose().
 */
#include "ui/settings_widgets.h"

#include "core/icons.h"
#include "core/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui::settings_parts {

// The size is rounded to whole pixels and kept at 1 or more, because QFont does not accept a pixel
// size of zero or less: 0.3 would round to 0 and becomes 1.
QFont sized(qreal pixelSize, int weight)
{
    QFont f;
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    return f;
}

namespace {

// A role not named here, "ink" included, gets the ink colour.
QColor colourOf(const QByteArray &role)
{
    const Palette &p = PaletteOf::pal();
    if (role == "muted")
        return p.muted;
    if (role == "danger")
        return p.danger;
    if (role == "accent")
        return p.accent;
    return p.ink;
}

// Widgets without a tone are left alone, which lets restyle() run this over a whole tree without
// touching foreign widgets.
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
    // Stored before applying, since applyTone() reads the role back from the property; it also
    // stays there for later restyles.
    w->setProperty("tone", QByteArray(role));
    applyTone(w);
}

// Call this after a theme change. The root is handled separately because findChildren() returns
// its descendants at any depth but not the root itself.
void restyle(QWidget *root)
{
    applyTone(root);
    const auto all = root->findChildren<QWidget *>();
    for (QWidget *w : all)
        applyTone(w);
    root->update();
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
    // The half-pixel inset keeps the 1-pixel outline inside the widget: at width 100 the path runs
    // from 0.5 to 99.5 and the stroke covers 0 to 100.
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
    // The box is 4 pixels larger than the icon each way, so a 24-pixel icon takes 28 by 28.
    setFixedSize(pixelSize + 4, pixelSize + 4);
    // Mouse events pass through to the widget beneath, so a click on a row's icon or chevron still
    // reaches the TileRow.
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
    // The tone is turned into a colour at paint time, so after a theme change a repaint is enough.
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
    // The row can be reached with Tab, where keyPressEvent() then serves it, but a click does not
    // give it focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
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
    // A hidden label takes no room in the layout, so a row without a subtitle shrinks to its
    // title. setSubtitle() keeps the same rule.
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The texts alone have a stretch factor, so they take the spare width and push the chevron or
    // trailing widget to the row's end.
    m_row->addLayout(texts, 1);
    m_row->addWidget(m_chevron, 0, Qt::AlignVCenter);
}

void TileRow::setSubtitle(const QString &text)
{
    m_subtitle->setText(text);
    m_subtitle->setVisible(!text.isEmpty());
}

QString TileRow::subtitle() const { return m_subtitle->text(); }
QString TileRow::title() const { return m_title->text(); }

void TileRow::setChevron(bool on) { m_chevron->setVisible(on); }

// Replaces the widget at the row's end. The previous one is scheduled for deletion, so `w` must be
// a different widget; adding it to the layout makes the row its parent. Null removes the old
// widget but does not bring the chevron back, which takes setChevron(true).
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

// An empty function makes the row passive: tap() does nothing, the cursor is the plain arrow and
// paintEvent() draws no hover.
void TileRow::setOnTap(std::function<void()> tap)
{
    m_tap = std::move(tap);
    setCursor(m_tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The shared end of mouse and keyboard input. Qt already withholds both from a disabled widget, so
// the enabled check matters for direct calls.
void TileRow::tap()
{
    if (m_tap && isEnabled())
        m_tap();
}

void TileRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row does nothing, so dragging off it cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void TileRow::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to the base class, which leaves them unaccepted so that a parent can handle
    // them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        tap();
    else
        QWidget::keyPressEvent(event);
}

void TileRow::paintEvent(QPaintEvent *)
{
    // The highlight tells the user that the row can be tapped, so one without an action stays
    // plain.
    if (!m_hover || !m_tap)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(PaletteOf::pal().soft, 0.5));
    const qreal r = theme::rr(12);
    p.drawRoundedRect(QRectF(rect()), r, r);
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
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("segment_") + it.value);
        b->setCheckable(true);
        b->setText(it.label);
        b->setAccessibleName(it.label);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(40);
        b->setToolButtonStyle(it.icon.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        if (!it.icon.isEmpty())
            b->setIcon(icons::icon(it.icon, PaletteOf::pal().accent, 18));
        QFont f = sized(14, 600);
        if (!it.fontFamily.isEmpty())
            f.setFamilies({it.fontFamily});
        b->setFont(f);
        // Kept on the button so that restyleSelf can draw the icon again in a new accent colour.
        b->setProperty("segmentIcon", it.icon);
        // The style sheet's pos selectors round the outer corners by this property. The first
        // segment gets the right-hand corners, as it stands at the right in a right-to-left row;
        // those between have no pos and stay square.
        if (i == 0)
            b->setProperty("pos", QStringLiteral("first"));
        else if (i == items.size() - 1)
            b->setProperty("pos", QStringLiteral("last"));
        // The index serves as the button's id, which is how selected() and button() get from
        // buttons to m_items and back; the two must keep the same order.
        m_group->addButton(b, i);
        row->addWidget(b);
        // The value is copied into the lambda because `it` refers to the constructor's argument,
        // which may be gone when a click comes. clicked, unlike toggled, does not fire on
        // setChecked(), so setSelected() causes no chosen signal.
        connect(b, &QToolButton::clicked, this, [this, v = it.value] { choose(v); });
    }
    auto restyleSelf = [this] {
        const theme::Theme &t = theme::current();
        const Palette &p = t.pal;
        const int r = qRound(theme::rr(20));
        // The first arg() call fills %1 to %4 together; the second then fills the lowest marker
        // left, %5, wherever it occurs.
        setStyleSheet(QStringLiteral(
                          "QToolButton { border: 1px solid %1; background: transparent; color: %2; padding: 6px 10px;"
                          " border-radius: 0px; }"
                          "QToolButton:checked { background: %3; color: %4; }"
                          "QToolButton[pos='first'] { border-top-right-radius: %5px; border-bottom-right-radius: %5px; }"
                          "QToolButton[pos='last'] { border-top-left-radius: %5px; border-bottom-left-radius: %5px; }")
                          .arg(p.line.name(QColor::HexArgb), p.ink.name(QColor::HexArgb),
                               p.soft.name(QColor::HexArgb), p.ink.name(QColor::HexArgb))
                          .arg(r));
        for (QAbstractButton *b : m_group->buttons()) {
            const QString icon = b->property("segmentIcon").toString();
            if (!icon.isEmpty())
                b->setIcon(icons::icon(icon, p.accent, 18));
        }
    };
    restyleSelf();
    // Having `this` as the context ends the connection with the widget, so the lambda cannot run
    // on a destroyed one.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, restyleSelf);
}

// Checks the matching button, and the exclusive group unchecks the former one. A value that no
// item has leaves the selection as it was.
void Segments::setSelected(const QString &value)
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == value)
            m_group->button(i)->setChecked(true);
}

// Empty until a segment is checked: the group then reports -1, as the constructor selects none.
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

// The selection is updated before the signal, so a slot that calls selected() sees the new value.
// Clicking the segment already selected emits chosen again.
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
    // At the hinted 52 by 32 the track is 48 by 24 starting at (2, 4), and r = 12 gives it fully
    // round ends.
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal r = track.height() / 2;
    p.setPen(isChecked() ? Qt::NoPen : QPen(pal.line, 2));
    p.setBrush(isChecked() ? pal.accent : pal.surface);
    p.drawRoundedRect(track, r, r);
    // On puts the knob at the end side: the left in a right-to-left layout.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The two flags differ when the knob belongs at the right: on in left-to-right, or off in
    // right-to-left. On in right-to-left gives true != true, so false, the left.
    const bool right = isChecked() != rtl;
    // The knob keeps 4 pixels from the track's edge. At the hinted size d is 24 - 8 = 16, and x is
    // 50 - 4 - 16 = 30 at the right or 2 + 4 = 6 at the left.
    const qreal d = track.height() - 8;
    const qreal x = right ? track.right() - 4 - d : track.left() + 4;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? pal.surface : pal.muted);
    p.drawEllipse(QRectF(x, track.top() + 4, d, d));
}

// ---- TitleBar -----------------------------------------------------------------------------

TitleBar::TitleBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(title, this))
{
    setObjectName(QStringLiteral("TitleBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 8);
    m_label->setObjectName(QStringLiteral("TitleBarTitle"));
    m_label->setFont(sized(20, QFont::Bold));
    // The tone makes restyle() on an enclosing widget recolour the title too.
    tone(m_label, "ink");
    row->addWidget(m_label, 1);
}

QString TitleBar::title() const { return m_label->text(); }

// Returns a 1-pixel line that `parent` owns; with a null parent the caller must place or delete
// it.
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
    // With `line` as the context the connection ends when the line is destroyed, so the pointer
    // captured in paint is not used after that.
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, line, paint);
    return line;
}

} // namespace ui::settings_parts
