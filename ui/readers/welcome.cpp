#include "ui/readers/welcome.h"
#include "ui/readers/overrun_switch.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/readers/reader_app.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariant>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

QColor mixed(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

QLabel *white(const QString &text, qreal px, int weight, qreal opacity, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(px, weight));
    l->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, %1); background: transparent;").arg(int(255 * opacity)));
    return l;
}

} // namespace

// ---- Welcome ----------------------------------------------------------------------------------

Welcome::Welcome(const ReaderFigures &f, QWidget *parent)
    : QWidget(parent)
    , m_mix(f.overrun ? 1 : 0)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Welcome"));
    markOpaqueFace(this, 22);
    m_logo = new LiveLogo(0.15, this);
    m_logo->setFixedSize(210, 210);
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 18);
    col->setSpacing(4);
    auto *top = new QHBoxLayout;
    m_hello = white(QString(), 19, QFont::ExtraBold, 1, this);
    m_hello->setObjectName(QStringLiteral("Greeting"));
    m_hello->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_hello, 1);
    m_switch = new OverrunSwitch(f.overrun, this);
    top->addWidget(m_switch);
    col->addLayout(top);
    m_place = white(QString(), 13.5, QFont::DemiBold, 0.8, this);
    m_place->setObjectName(QStringLiteral("Place"));
    m_place->setWordWrap(true);
    col->addWidget(m_place);
    col->addSpacing(10);
    m_caption = white(QString(), 14, QFont::Bold, 0.85, this);
    m_caption->setObjectName(QStringLiteral("TodayCaption"));
    col->addWidget(m_caption);
    m_total = white(QString(), 32, QFont::Black, 1, this);
    m_total->setObjectName(QStringLiteral("TodayTotal"));
    col->addWidget(m_total);
    m_count = white(QString(), 13.5, QFont::DemiBold, 0.8, this);
    m_count->setObjectName(QStringLiteral("TodayCount"));
    col->addWidget(m_count);
    // Over the turning logo: each of its steps repaints them.
    for (QLabel *l : {m_hello, m_place, m_caption, m_total, m_count})
        keepLabelText(l);
    col->addSpacing(12);
    m_entry = new QPushButton(u"إدخال يدوي"_s, this);
    m_entry->setObjectName(QStringLiteral("ManualEntry"));
    m_entry->setIcon(icons::icon(QStringLiteral("keyboard_outlined"), Qt::white, 22));
    m_entry->setMinimumHeight(58);
    m_entry->setCursor(Qt::PointingHandCursor);
    m_entry->setFont(theme::current().font(16, QFont::Bold));
    m_entry->setStyleSheet(QStringLiteral("QPushButton { text-align: center; color: white; background: transparent; border: 1.5px solid"
                                          " rgba(255,255,255,180); border-radius: 14px; }"
                                          " QPushButton:hover { background: rgba(255,255,255,30); }"
                                          " QPushButton:focus { border: 3px solid white; }"));
    connect(m_entry, &QPushButton::clicked, this, [this] { (void)reader_app::addReaderBill(this, false); });
    col->addWidget(m_entry);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_mix = v.toReal();
        update();
    });
    set(f);
}

void Welcome::set(const ReaderFigures &f)
{
    m_hello->setText(u"أهلاً "_s + f.name);
    m_place->setText(f.branch + u" — "_s + format::dayLabel(format::todayKey()));
    m_caption->setText(f.overrun ? u"جباية اليوم — المتجاوزين"_s : u"جباية اليوم"_s);
    m_total->setText(QChar(0x200F) + format::moneyIqd(f.today.total()));
    m_count->setText(QString::number(f.today.count) + u" قائمة"_s);
    m_switch->setOverrun(f.overrun);
    const qreal target = f.overrun ? 1 : 0;
    if (target == m_mix && m_anim->state() != QAbstractAnimation::Running)
        return;
    m_anim->stop();
    if (reducedMotion() || !isVisible()) {
        m_mix = target;
        update();
        return;
    }
    m_anim->setStartValue(m_mix);
    m_anim->setEndValue(target);
    m_anim->setDuration(280);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    m_anim->start();
}

void Welcome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Over the top-end corner (the left in right to left), partly outside.
    m_logo->move(isRightToLeft() ? -60 : width() - 150, -60);
    m_logo->lower();
}

void Welcome::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor from = mixed(QColor(0xFF1C3A5E), QColor(0xFFB3261E), m_mix);
    const QColor to = mixed(QColor(0xFF0B1626), QColor(0xFF4A0D0A), m_mix);
    QLinearGradient g(QPointF(width(), 0), QPointF(0, height()));
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    const qreal r = theme::rr(22);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Rectangle by rectangle, each under a clip of its own and in bands of a
    // few rows: a step of the backdrop's drift exposes the card's edges and
    // corners alone, under a clip of their whole region the raster engine
    // fills pixel by pixel, and a taller fill it hands to its threads.
    const QRegion &exposed = event->region();
    if (exposed.rectCount() > 32) {
        p.drawRoundedRect(QRectF(rect()), r, r);
        return;
    }
    constexpr int band = 40;
    for (const QRect &part : exposed)
        for (int y = part.top(); y <= part.bottom(); y += band) {
            p.save();
            p.setClipRect(QRect(part.left(), y, part.width(), std::min(band, part.bottom() + 1 - y)), Qt::IntersectClip);
            p.drawRoundedRect(QRectF(rect()), r, r);
            p.restore();
        }
}

} // namespace ui
