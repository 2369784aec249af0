/*
 * Turns sums from the repo into white text on gradient faces. A widget with figures hands its
 * `RepoBuilder` three functions: one loads a figures struct, one builds the content from it, and
 * one writes newer figures into content already built. Text reaches the screen through
 * `FigureRun`, a list of label and value pairs, and on slides also through `FitText` for the big
 * figure. `ModeCardFrame` paints its icon and chevron by hand, and its layout only reserves their
 * room, so the two sets of numbers must agree. A card's constructor gives the frame its content
 * and its tap handler; a slide has neither and paints just its gradient.
 */
#include "ui/home/mode_cards.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/components.h"
#include "ui/frame/motion.h"
#include "ui/frame/widgets.h"
#include "ui/frame/branch_modes.h"
#include "ui/frame/labels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

using models::HomeMode;

namespace {

// `fromRgba` keeps the alpha byte, which the `QColor(QRgb)` constructor would drop. The frame's
// test for an opaque gradient depends on it.
QColor rgb(QRgb v) { return QColor::fromRgba(v); }

QLabel *whiteText(const QString &t, const QFont &font, qreal alpha, QWidget *parent)
{
    auto *l = new ElidedLabel(t, parent);
    // Without this a text holding something like `<b>` would be taken for rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(colorSheet(theme::alpha(Qt::white, alpha)));
    return l;
}

// Made on each call and not kept in a constant, because the font comes from the theme in effect at
// that moment.
QFont bigFont()
{
    QFont f = theme::current().font(32, QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    return f;
}

// Read from the local clock on each call, so the result changes when the local month does.
QString thisMonth() { return format::monthKey(format::localNow()); }

// Built before `main` runs, which `QColor` allows since it needs no application object. The
// painter spreads the three colours to the stops 0, 0.5 and 1.
const QList<QColor> electronicSlide = {rgb(0xFF4677B0), rgb(0xFF1F3F68), rgb(0xFF3B6BA3)};
const QList<QColor> overrunsSlide = {rgb(0xFFB3261E), rgb(0xFF4A0D0A), rgb(0xFF8C1D18)};

// A slide's loaded part: the big figure over its lines.
class SlideFigures : public QWidget
{
public:
    // Builds both parts empty; `setSlide` fills them. `gap` is the space between the big figure
    // and the first line: 10 on the electronic slide with its one line, 6 on the overruns slide
    // with its two.
    SlideFigures(QWidget *parent, int gap)
        : QWidget(parent)
    {
        const theme::Theme &t = theme::current();
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        big = new FitText(bigFont(), Qt::white, this);
        col->addWidget(big);
        col->addSpacing(gap);
        // `false` picks stacked rows, label at the start and value at the end, over the wrapping
        // flow of the cards.
        lines = new FigureRun(false, t.font(14), t.font(16, QFont::ExtraBold), 0.72, this);
        col->addWidget(lines);
    }
    FitText *big;
    FigureRun *lines;
};

} // namespace

// ---- figures -----------------------------------------------------------------------

ElectronicFigures ElectronicFigures::load()
{
    // The month is kept in the result so that a caller can label the sums with the very month they
    // were read for.
    ElectronicFigures f;
    f.month = thisMonth();
    const auto [from, to] = format::monthRange(f.month);
    Repo &repo = Repo::instance();
    // The repo answers with one amount for each entry in the range; amounts of 100, 250 and 50
    // give 400. An empty answer leaves 0.
    for (const qint64 v : repo.dayTransferred({models::TransferScope::electronic}, from, to))
        f.transferred += v;
    // No date range is passed here, unlike above: what waits in the two electronic channels counts
    // whatever its month.
    f.pending = repo.untransferred({models::Channel::eReaders, models::Channel::ePayments}).total;
    return f;
}

// ---- FitText -----------------------------------------------------------------------

FitText::FitText(const QFont &font, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_font(font)
    , m_colour(colour)
{
    // Ignored across, so a long text never widens the layout and `scale` has to fit it to the
    // width given. The height is fixed from the unscaled font, so a shrunken text leaves the lines
    // around it where they are.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(QFontMetrics(font).height());
}

// A repaint is enough, with no new geometry, because the size of the widget does not depend on its
// text.
void FitText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

// Compares the unscaled advance of the text with the width: 300 needed in 240 gives 0.8, while 200
// in 240 stays at 1. The test for `need <= 0` keeps an empty text from reaching the division.
qreal FitText::scale() const
{
    const qreal need = QFontMetricsF(m_font).horizontalAdvance(m_text);
    return need <= width() || need <= 0 ? 1.0 : qreal(width()) / need;
}

void FitText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal s = scale();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Scaled about the start edge, centred vertically.
    const qreal originX = rtl ? width() : 0;
    // Moves the origin to the start edge at mid height, scales, and moves back. That point
    // therefore stays put and the text shrinks towards it, not towards the top left corner.
    p.translate(originX, height() / 2.0);
    p.scale(s, s);
    p.translate(-originX, -height() / 2.0);
    p.setFont(m_font);
    p.setPen(m_colour);
    // The rectangle is in unscaled units, so it must hold the full text or the drawing would be
    // cut before the scaling. For a need of 300 in 240 it is 302 wide, which the scale of 0.8
    // brings to about 242.
    const qreal w = qMax<qreal>(width(), QFontMetricsF(m_font).horizontalAdvance(m_text) + 2);
    // Right to left, the extra width hangs out on the left: with 302 in 240 the rectangle runs
    // from -62 to 240, and its right edge sits on the fixed point of the scaling.
    const QRectF r(rtl ? width() - w : 0, 0, w, height());
    // The side is already chosen by hand from the direction. `AlignAbsolute` stops Qt from
    // mirroring it a second time.
    p.drawText(r, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, m_text);
}

// ---- FigureRun ---------------------------------------------------------------------

FigureRun::FigureRun(bool flow, const QFont &labelFont, const QFont &valueFont, qreal labelAlpha, QWidget *parent)
    : QWidget(parent)
    , m_flow(flow)
    , m_labelFont(labelFont)
    , m_valueFont(valueFont)
    , m_labelAlpha(labelAlpha)
{
    // Both branches below install a layout. `setFigures` and the height functions call `layout()`
    // without a null check and rely on that.
    setObjectName(QStringLiteral("FigureRun"));
    if (flow)
        new FlowLayout(this, 22, 8);
    else {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
    }
}

// With an unchanged number of figures the labels are kept and only their texts change, so a
// refresh neither rebuilds nor flickers. Any other number drops the rows and builds them anew. An
// empty list on a fresh run matches its zero labels and returns at once.
void FigureRun::setFigures(const QList<QPair<QString, QString>> &figures)
{
    if (figures.size() == m_labels.size()) {
        for (int i = 0; i < figures.size(); ++i) {
            m_labels[i]->setText(figures[i].first);
            m_values[i]->setText(figures[i].second);
        }
        return;
    }
    QLayout *l = layout();
    // `takeAt` hands the item over to the caller, hence the `delete`. The widget inside belongs to
    // its parent and is removed separately, by `deleteLater`, once control is back in the event
    // loop.
    while (QLayoutItem *item = l->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Must go together with the widgets above, or these lists would keep pointers to labels about
    // to be deleted. The two lists run in parallel: index i is one figure in both.
    m_labels.clear();
    m_values.clear();
    for (int i = 0; i < figures.size(); ++i) {
        auto *part = new QWidget(this);
        QLabel *label = whiteText(figures[i].first, m_labelFont, m_labelAlpha, part);
        QLabel *value = whiteText(figures[i].second, m_valueFont, 1, part);
        if (m_flow) {
            auto *col = new QVBoxLayout(part);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(2);
            col->addWidget(label);
            col->addWidget(value);
        } else {
            auto *row = new QHBoxLayout(part);
            // The gap of 8 sits above each row but the first, so the run starts flush with its
            // top.
            row->setContentsMargins(0, i == 0 ? 0 : 8, 0, 0);
            row->setSpacing(8);
            // The label gives way when room is short and is cut, while the value keeps the width
            // it asks for.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->addWidget(label, 1);
            row->addWidget(value);
        }
        l->addWidget(part);
        m_labels << label;
        m_values << value;
    }
    // A different number of figures wants a different height, and the layout around this widget
    // has to hear of it.
    updateGeometry();
}

QStringList FigureRun::labels() const
{
    QStringList out;
    for (QLabel *l : m_labels)
        out << l->text();
    return out;
}

QStringList FigureRun::values() const
{
    QStringList out;
    for (QLabel *l : m_values)
        out << l->text();
    return out;
}

// Passes the question on to the layout: in the flow form the height depends on how many figures
// fit side by side in the width.
bool FigureRun::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }

int FigureRun::heightForWidth(int w) const { return layout()->totalHeightForWidth(w); }

// ---- ModeCardFrame -----------------------------------------------------------------

ModeCardFrame::ModeCardFrame(const QList<QColor> &gradient, const QString &icon, QWidget *parent)
    : QWidget(parent)
    , m_gradient(gradient)
    , m_icon(icon)
{
    // A single see-through colour leaves the mark off, since what lies behind would then show
    // through the face. The 22 is the corner radius that `paintFace` uses too.
    if (std::all_of(gradient.cbegin(), gradient.cend(), [](const QColor &c) { return c.alpha() == 255; }))
        markOpaqueFace(this, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Before its Pressable, which must still see the release.
    tapWith(this, [this] { tap(); });
    new Pressable(this);
    m_row = new QHBoxLayout(this);
    // 12 on the right, 16 on the left, whatever the direction (layout
    // margins are not mirrored).
    m_row->setContentsMargins(16, 14, 12, 14);
    m_row->setSpacing(0);
    // These three items fix the place of the content, which `setContent` inserts at index 2,
    // between the second and the third. In a card 360 wide, left to right, the icon box takes 16
    // to 60, the content 74 to 324 and the chevron 324 to 348.
    m_row->addSpacing(44); // the icon box, painted
    m_row->addSpacing(14);
    m_row->addSpacing(24); // the chevron, painted
    setMinimumHeight(72);
}

// Meant for one call per card: a second would put another widget into the row beside the first,
// not in its place.
void ModeCardFrame::setContent(QWidget *content)
{
    m_content = content;
    m_row->insertWidget(2, content, 1);
}

// Does nothing until a handler is set, so a frame can be built first and given its action later.
void ModeCardFrame::tap()
{
    if (m_tap)
        m_tap();
}

// The face is drawn by a callback, onto the painter and with the transform that `paintCardFace`
// passes in. `paintFace` must therefore use its own `p` and never open a painter on the widget.
void ModeCardFrame::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintCardFace(m_kept, painter, this, event->region(), [this](QPainter &p, const QTransform &lift) {
        paintFace(p, lift);
    });
}

void ModeCardFrame::paintFace(QPainter &p, const QTransform &lift)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(lift);
    const QRectF box = QRectF(rect());
    const qreal r = theme::rr(22);
    // Runs straight across from right to left in either layout direction, unlike the diagonal of
    // the slides.
    QLinearGradient g(box.topRight(), box.topLeft());
    // Spreads the colours evenly: two land on 0 and 1, three on 0, 0.5 and 1. A single colour is
    // put at 0 to avoid dividing by zero.
    for (int i = 0; i < m_gradient.size(); ++i)
        g.setColorAt(m_gradient.size() == 1 ? 0 : qreal(i) / (m_gradient.size() - 1), m_gradient[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(box, r, r);
    if (hasFocus()) {
        p.setPen(QPen(theme::alpha(Qt::white, 0.8), 2));
        p.setBrush(Qt::NoBrush);
        // Drawn 1 inside the edge, because half of the 2 wide pen falls outside its path and would
        // otherwise be cut off.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), r, r);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QMargins m = m_row->contentsMargins();
    // Mirrors by hand what the layout does by itself, with the margins left unmirrored. Right to
    // left in a width of 360 the icon box starts at 360 - 12 - 44 = 304 and the chevron at 16.
    const qreal startX = rtl ? width() - m.right() - 44 : m.left();
    const QRectF iconBox(startX, (height() - 44) / 2.0, 44, 44);
    const qreal ir = theme::rr(14);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(Qt::white, 0.14));
    p.drawRoundedRect(iconBox, ir, ir);
    icons::draw(p, iconBox, m_icon, Qt::white, 24);
    const qreal endX = rtl ? m.left() : width() - m.right() - 24;
    icons::draw(p, QRectF(endX, (height() - 24) / 2.0, 24, 24), rtl ? QStringLiteral("chevron_left")
                                                                  : QStringLiteral("chevron_right"),
                theme::alpha(Qt::white, 0.74), 22);
}

// ---- ElectronicModeCard ------------------------------------------------------------

namespace {

// Gives two figures each time, so a refresh of the card goes down the in-place path of
// `setFigures`. The month in the label comes from the load itself.
QList<QPair<QString, QString>> electronicCardFigures(const ElectronicFigures &f)
{
    return {{QStringLiteral("الجباية الإلكترونية — ") + format::monthLabel(f.month), format::moneyIqd(f.transferred)},
            {QStringLiteral("غير مرحّلة"), format::money(f.pending)}};
}

FigureRun *cardRun(QWidget *parent)
{
    const theme::Theme &t = theme::current();
    return new FigureRun(true, t.font(12.5), t.font(15, QFont::ExtraBold), 0.74, parent);
}

} // namespace

ElectronicModeCard::ElectronicModeCard(QWidget *parent)
    : ModeCardFrame({rgb(0xFF4272AB), rgb(0xFF213F66)}, QStringLiteral("credit_card"), parent)
{
    setObjectName(QStringLiteral("ElectronicModeCard"));
    setAccessibleName(QStringLiteral("الجباية الإلكترونية"));
    m_builder = RepoBuilder::ofSync<ElectronicFigures>(
        &ElectronicFigures::load,
        [](QWidget *parent, const ElectronicFigures &f) -> QWidget * {
            FigureRun *run = cardRun(parent);
            run->setFigures(electronicCardFigures(f));
            return run;
        },
        [](QWidget *content, const ElectronicFigures &f) {
            // The unchecked cast relies on `content` being the run built by the function above.
            // Whoever changes the type built there must change it here.
            static_cast<FigureRun *>(content)->setFigures(electronicCardFigures(f));
            return true;
        },
        this);
    setContent(m_builder);
    setOnTap([] { home_page::setBranchMode(HomeMode::electronic); });
}

// Null while the builder holds no run, so callers have to check.
FigureRun *ElectronicModeCard::figures() const { return qobject_cast<FigureRun *>(m_builder->content()); }

// ---- ElectronicMonthSlide ----------------------------------------------------------

namespace {

// Expects `self` to have no layout yet. The equal stretches above and below keep heading and
// figures centred in whatever height the slide gets.
QWidget *slideColumn(QWidget *self, const QString &heading, RepoBuilder *builder)
{
    auto *col = new QVBoxLayout(self);
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(0);
    col->addStretch(1);
    QLabel *head = whiteText(heading, theme::current().font(14), 0.72, self);
    head->setObjectName(QStringLiteral("SlideHeading"));
    // A long heading is cut to the slide's width and does not widen the slide.
    head->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(head);
    col->addSpacing(4);
    col->addWidget(builder);
    col->addStretch(1);
    return head;
}

void setSlide(SlideFigures *s, const QString &big, const QList<QPair<QString, QString>> &lines)
{
    s->big->setText(big);
    s->lines->setFigures(lines);
}

} // namespace

ElectronicMonthSlide::ElectronicMonthSlide(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ElectronicMonthSlide"));
    // Shared by the build and the update function so that both show the same lines. They capture
    // it by value because the builder calls them after this constructor has returned.
    const auto lines = [](const ElectronicFigures &f) {
        return QList<QPair<QString, QString>>{{QStringLiteral("غير مرحّلة"), format::moneyIqd(f.pending)}};
    };
    m_builder = RepoBuilder::ofSync<ElectronicFigures>(
        &ElectronicFigures::load,
        [lines](QWidget *parent, const ElectronicFigures &f) -> QWidget * {
            auto *s = new SlideFigures(parent, 10);
            setSlide(s, format::moneyIqd(f.transferred), lines(f));
            return s;
        },
        [lines](QWidget *content, const ElectronicFigures &f) {
            setSlide(static_cast<SlideFigures *>(content), format::moneyIqd(f.transferred), lines(f));
            return true;
        },
        this);
    slideColumn(this, QStringLiteral("الجباية الإلكترونية — ") + format::monthLabel(thisMonth()), m_builder);
}

FigureRun *ElectronicMonthSlide::figures() const
{
    // `SlideFigures` carries no `Q_OBJECT`, so `qobject_cast` cannot be used on it. The result is
    // null while the builder's content is something else or absent.
    auto *s = dynamic_cast<SlideFigures *>(m_builder->content());
    return s ? s->lines : nullptr;
}

QString ElectronicMonthSlide::bigText() const
{
    auto *s = dynamic_cast<SlideFigures *>(m_builder->content());
    return s ? s->big->text() : QString();
}

void ElectronicMonthSlide::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    mode_cards::paintGradientBox(p, QRectF(rect()), electronicSlide, theme::rr(26));
}

// ---- OverrunsModeCard --------------------------------------------------------------

namespace {

// The first figure is the whole total and carries the month; the two after it are the sums of the
// lists and of the costs.
QList<QPair<QString, QString>> overrunsCardFigures(const QString &month, const models::OverrunsMonthSums &s)
{
    return {{QStringLiteral("نظام المتجاوزين — ") + format::monthLabel(month), format::moneyIqd(s.total())},
            {QStringLiteral("مبالغ القوائم"), format::money(s.lists().total())},
            {QStringLiteral("مجموع الكلف"), format::money(s.costTotal())}};
}

} // namespace

// `on` is fixed for the life of the card and decides its colours, icon, content and action.
// Switched on, it is a fixed two-line text leading back, with no builder and no figures; switched
// off, it loads the month's sums.
OverrunsModeCard::OverrunsModeCard(bool on, QWidget *parent)
    : ModeCardFrame(on ? QList<QColor>{rgb(0xFF15263B), rgb(0xFF0F1A28), rgb(0xFF1A3150)}
                       : QList<QColor>{rgb(0xFF8E1F27), rgb(0xFF3B0C12)},
                    on ? QStringLiteral("undo") : QStringLiteral("report"), parent)
    , m_on(on)
{
    setObjectName(QStringLiteral("OverrunsModeCard"));
    if (on) {
        setAccessibleName(QStringLiteral("الأصولي"));
        const theme::Theme &t = theme::current();
        auto *box = new QWidget(this);
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        col->addWidget(whiteText(QStringLiteral("الأصولي"), t.font(17, QFont::ExtraBold), 1, box));
        col->addWidget(whiteText(QStringLiteral("العودة إلى الجباية الأصولية"), t.font(12.5), 0.74, box));
        setContent(box);
    } else {
        setAccessibleName(QStringLiteral("التجاوزات"));
        // Captured by value in all three functions, so the sums and their label keep to the same
        // month on every reload.
        const QString month = thisMonth();
        m_builder = RepoBuilder::ofSync<models::OverrunsMonthSums>(
            [month] { return Repo::instance().overrunsMonth(month); },
            [month](QWidget *parent, const models::OverrunsMonthSums &s) -> QWidget * {
                FigureRun *run = cardRun(parent);
                run->setFigures(overrunsCardFigures(month, s));
                return run;
            },
            [month](QWidget *content, const models::OverrunsMonthSums &s) {
                static_cast<FigureRun *>(content)->setFigures(overrunsCardFigures(month, s));
                return true;
            },
            this);
        setContent(m_builder);
    }
    // Asks for the opposite of the state the card was built with. The card itself does not change.
    setOnTap([on] { home_page::setBranchOverrun(!on); });
}

FigureRun *OverrunsModeCard::figures() const
{
    // The builder exists just in the switched-off form, so the other form answers null here.
    return m_builder ? qobject_cast<FigureRun *>(m_builder->content()) : nullptr;
}

// ---- OverrunsMonthSlide ------------------------------------------------------------

OverrunsMonthSlide::OverrunsMonthSlide(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OverrunsMonthSlide"));
    // Read once and used for both the heading and the query, so the two cannot name different
    // months.
    const QString month = thisMonth();
    const auto lines = [](const models::OverrunsMonthSums &s) {
        return QList<QPair<QString, QString>>{{QStringLiteral("مبالغ القوائم"), format::moneyIqd(s.lists().total())},
                                              {QStringLiteral("مجموع الكلف"), format::moneyIqd(s.costTotal())}};
    };
    m_builder = RepoBuilder::ofSync<models::OverrunsMonthSums>(
        [month] { return Repo::instance().overrunsMonth(month); },
        [lines](QWidget *parent, const models::OverrunsMonthSums &s) -> QWidget * {
            auto *w = new SlideFigures(parent, 6);
            setSlide(w, format::moneyIqd(s.total()), lines(s));
            return w;
        },
        [lines](QWidget *content, const models::OverrunsMonthSums &s) {
            setSlide(static_cast<SlideFigures *>(content), format::moneyIqd(s.total()), lines(s));
            return true;
        },
        this);
    slideColumn(this, QStringLiteral("تجاوزات ") + format::monthLabel(month), m_builder);
}

FigureRun *OverrunsMonthSlide::figures() const
{
    auto *s = dynamic_cast<SlideFigures *>(m_builder->content());
    return s ? s->lines : nullptr;
}

QString OverrunsMonthSlide::bigText() const
{
    auto *s = dynamic_cast<SlideFigures *>(m_builder->content());
    return s ? s->big->text() : QString();
}

void OverrunsMonthSlide::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    mode_cards::paintGradientBox(p, QRectF(rect()), overrunsSlide, theme::rr(26));
}

namespace mode_cards {

// Leaves the painter as it was given, since pen, brush and hint are changed between `save` and
// `restore`. The stops are spread as on the cards: three colours at 0, 0.5 and 1, a single one at
// 0.
void paintGradientBox(QPainter &p, const QRectF &box, const QList<QColor> &colours, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(box.topRight(), box.bottomLeft());
    for (int i = 0; i < colours.size(); ++i)
        g.setColorAt(colours.size() == 1 ? 0 : qreal(i) / (colours.size() - 1), colours[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(box, radius, radius);
    p.restore();
}

} // namespace mode_cards

} // namespace ui
