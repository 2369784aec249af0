/*
 * Paints the wide home's gradient top card and lays out its contents over a large logo. The
 * constructor builds a flow of greeting, main button and bell, then calls setPending, which adds
 * the untransferred figure when there are sheets to show and can be called again for later
 * amounts. The flow decides the card's height through heightForWidth, so a change in the figure's
 * presence or size has to be announced with updateGeometry. The main button and the figure both
 * open the section of the mode given at construction.
 */
#include "ui/home/home_hero.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/typewriter.h"
#include "ui/home/home_sections.h"
#include "ui/home/mode_card_parts.h"
#include "ui/home/notice_bell.h"
#include "ui/home/pending_figure.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace ui {

using models::HomeMode;

namespace {

QColor rgb(QRgb v) { return QColor::fromRgba(v); }

} // namespace

// ---- HomeHero ----------------------------------------------------------------------

QString HomeHero::mainLabel(HomeMode mode)
{
    switch (mode) {
    case HomeMode::overruns:
        return QStringLiteral("قوائم التجاوزات");
    case HomeMode::electronic:
        return QStringLiteral("الجباية الإلكترونية");
    case HomeMode::ordinary:
        break;
    }
    return QStringLiteral("الجباية اليومية");
}

QList<QColor> HomeHero::gradient(HomeMode mode)
{
    switch (mode) {
    case HomeMode::overruns:
        return {rgb(0xFFB3261E), rgb(0xFF4A0D0A), rgb(0xFF8C1D18)};
    case HomeMode::electronic:
        return {rgb(0xFF4677B0), rgb(0xFF1F3F68), rgb(0xFF3B6BA3)};
    case HomeMode::ordinary:
        break;
    }
    return {rgb(0xFF15263B), rgb(0xFF0F1A28), rgb(0xFF1A3150)};
}

HomeHero::HomeHero(HomeMode mode, const Repo::Untransferred &pending, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("HomeHero"));
    markOpaqueFace(this, 24);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    const theme::Theme &t = theme::current();
    m_logo = new LiveLogo(0.12, this);
    m_logo->setFixedSize(200, 200);
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_run = new QWidget(this);
    auto *flow = new FlowLayout(m_run, 20, 16);
    flow->setSpread(true);
    flow->setCentredAcross(true);
    auto *greet = new QWidget(m_run);
    auto *col = new QVBoxLayout(greet);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new Typewriter(QStringLiteral("أهلاً بفرع ") + Repo::instance().setting(QStringLiteral("branch_name")),
                                  t.font(26, QFont::ExtraBold), Qt::white, greet),
                   0, Qt::AlignLeading);
    col->addSpacing(6);
    col->addWidget(label(Repo::instance().orgName(), t.font(14), theme::alpha(Qt::white, 0.7), greet, LabelFit::elide));
    col->addSpacing(10);
    QLabel *day =
        label(format::dayLabel(format::todayKey()), t.font(13), theme::alpha(Qt::white, 0.85), greet, LabelFit::elide);
    day->setObjectName(QStringLiteral("HeroDay"));
    // HexArgb writes the alpha first, as #AARRGGBB, a form style sheets read, so the translucency
    // survives.
    day->setStyleSheet(QStringLiteral("#HeroDay { color: %1; background: %2; border-radius: 20px; padding: 6px 12px; }")
                           .arg(theme::alpha(Qt::white, 0.85).name(QColor::HexArgb),
                                theme::alpha(Qt::white, 0.08).name(QColor::HexArgb)));
    col->addWidget(day, 0, Qt::AlignLeading);
    flow->addWidget(greet);

    auto *button = new QPushButton(icons::icon(QStringLiteral("today"), rgb(0xFF0B1A2E), 20), mainLabel(mode), m_run);
    button->setObjectName(QStringLiteral("HomeMainButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(t.font(16, QFont::ExtraBold));
    button->setStyleSheet(QStringLiteral("#HomeMainButton { background: #3FB5FF; color: #0B1A2E; border: none; "
                                         "border-radius: %1px; padding: 0 22px; min-height: 50px; }"
                                         "#HomeMainButton:focus { border: 2px solid white; }")
                              .arg(theme::rr(14)));
    // The mode is read at the click, through the captured `this`; `this` as context also ends the
    // connection with the hero.
    connect(button, &QPushButton::clicked, this, [this] { home_page::openHomeSection(this, models::section(m_mode)); });
    m_button = button;
    flow->addWidget(button);
    flow->addWidget(new NoticeBell(true, m_run));
    // Has to come after the flow is set up, because it may add the figure to m_run's layout.
    setPending(pending);
}

void HomeHero::setPending(const Repo::Untransferred &pending)
{
    // The hero's height follows its run: it is measured again only when the
    // figure comes, goes or changes its size, not at every new amount.
    const bool wasShown = m_pending && !m_pending->isHidden();
    // isHidden() tells whether the figure itself is hidden, so the test works even before the
    // window is on screen, when isVisible() would be false.
    const QSize wasSize = wasShown ? m_pending->sizeHint() : QSize();
    // The figure is made at the first count above 0 and then kept: a drop to 0 just hides it, so
    // the counts 3, 0, 5 reuse one widget.
    if (pending.sheets > 0) {
        if (!m_pending) {
            m_pending = new PendingFigure(pending, false, m_run);
            m_pending->setOnTap([this] { home_page::openHomeSection(this, models::section(m_mode)); });
            m_run->layout()->addWidget(m_pending);
        } else {
            m_pending->setSummary(pending);
        }
        // Needed both for a new child of a parent already on screen, which starts hidden, and
        // after an earlier 0.
        m_pending->show();
    } else if (m_pending) {
        m_pending->hide();
    }
    const bool shown = m_pending && !m_pending->isHidden();
    if (shown != wasShown || (shown && m_pending->sizeHint() != wasSize))
        updateGeometry();
}

// The margins match resizeEvent: 24 at each side makes 48, and 18 above and below makes 36, so at
// a width of 800 the run is measured at 752. The two methods must change together.
int HomeHero::heightForWidth(int w) const { return m_run->layout()->totalHeightForWidth(w - 48) + 36; }

void HomeHero::resizeEvent(QResizeEvent *)
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The 200 square logo hangs 30 past the end edge and 40 past the top, where the hero clips it:
    // at width 1000 it starts at 830, or at -30 in a right-to-left layout.
    m_logo->move(rtl ? -30 : width() - 200 + 30, -40);
    m_run->setGeometry(24, 18, width() - 48, height() - 36);
    m_logo->lower();
}

void HomeHero::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // The face is drawn through `into`, the painter KeptPaint passes to the callback, so nothing
    // in there may use p directly.
    m_kept.paint(p, this, event->region(), [this](QPainter &into) {
        into.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        const qreal r = theme::rr(24);
        if (!theme::formalLook())
            drawShadow(into, box, r, QColor::fromRgba(0x2A0B1A2E), 15, QPointF(0, 12));
        mode_cards::paintGradientBox(into, box, gradient(m_mode), r);
    });
}

} // namespace ui
