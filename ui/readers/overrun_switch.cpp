/*
 * A pill button that asks for the other book when clicked and fades between two colours when the
 * book has changed. The click only calls reader_app; label, colour and m_overrun change in
 * setOverrun(). While the fade runs, each frame is painted directly, and at rest the pill comes
 * from a kept picture.
 */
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

using namespace Qt::StringLiterals;

namespace ui {

// ---- OverrunSwitch ----------------------------------------------------------------------------

namespace {
// The colour goes with the label: blue when it offers the ordinary book, red when it offers the
// violations.
const QColor switchBlue(0xFF2F6FB0);
const QColor switchRed(0xFFD93025);
} // namespace

OverrunSwitch::OverrunSwitch(bool overrun, QWidget *parent)
    : QPushButton(parent)
    , m_overrun(overrun)
    , m_fill(overrun ? switchBlue : switchRed)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("OverrunSwitch"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(theme::current().font(13.5, QFont::Bold));
    // The label names the book a press leads to, not the open one: with overrun true it offers the
    // ordinary book.
    setText(overrun ? u"الأصولي"_s : u"المتجاوزين"_s);
    setAccessibleName(text());
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fill = v.value<QColor>();
        update();
    });
    connect(this, &QPushButton::clicked, this, [this] { reader_app::setReaderOverrun(!m_overrun); });
}

void OverrunSwitch::setOverrun(bool overrun)
{
    if (overrun == m_overrun)
        return;
    m_overrun = overrun;
    setText(overrun ? u"الأصولي"_s : u"المتجاوزين"_s);
    setAccessibleName(text());
    // The two labels differ in width, and sizeHint() is measured from the text.
    updateGeometry();
    const QColor target = overrun ? switchBlue : switchRed;
    m_anim->stop();
    if (reducedMotion() || !isVisible()) {
        m_fill = target;
        update();
        return;
    }
    // Starts from the colour now on screen, so a switch back in mid-fade does not jump.
    m_anim->setStartValue(m_fill);
    m_anim->setEndValue(target);
    m_anim->setDuration(200);
    m_anim->start();
}

QSize OverrunSwitch::sizeHint() const
{
    // paintPill() needs the text plus 26 for gap and icon; the rest is side room. A text 60 wide
    // gives 116, with 86 of content and 15 free on each side.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 22 + 6 + 28, 36};
}

void OverrunSwitch::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (m_anim->state() == QAbstractAnimation::Running) {
        m_kept.drop(); // no frame of the change of colour is kept
        paintPill(p);
        return;
    }
    // Packs all that changes the picture into one key: focus in bit 0, the book in bit 1, the
    // colour above. The colour is widened to 64 bits before the shift, which would otherwise cut
    // off its top two bits.
    const quint64 state = (quint64(m_fill.rgba()) << 2) | (m_overrun ? 2 : 0) | (hasFocus() ? 1 : 0);
    m_kept.paint(p, this, event->region(), [this](QPainter &into) { paintPill(into); }, state);
}

void OverrunSwitch::paintPill(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(hasFocus() ? QPen(Qt::white, 2) : Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QFontMetrics fm(font());
    const qreal tw = fm.horizontalAdvance(text());
    // Centres text and icon as one block: 26 is the gap of 6 and the icon's 20.
    const qreal x0 = box.center().x() - (tw + 26) / 2;
    icons::draw(p, QRectF(x0 + tw + 6, box.center().y() - 10, 20, 20),
                m_overrun ? QStringLiteral("undo_rounded") : QStringLiteral("report_rounded"), Qt::white, 18);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(QRectF(x0, box.top(), tw + 1, box.height()), Qt::AlignCenter, text());
}

} // namespace ui
