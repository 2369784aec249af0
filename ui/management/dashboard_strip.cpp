/*
 * Builds and paints a wide tappable gradient card that shows caption and value pairs between an
 * icon square and a chevron. The kind, fixed at construction, picks the object name, the icon, the
 * gradient and the layout of the pairs. setPairs() creates the label boxes, and later calls only
 * rewrite their texts while the number of pairs stays the same. A tap goes through tap() to the
 * callback given to the constructor. The background and the focus ring are drawn in paintEvent(),
 * with the labels as child widgets on top.
 */
#include "ui/management/dashboard_strip.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/models.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_hint.h"
#include "ui/frame/widgets.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/shared.h"
#include "ui/management/dashboard_drawing.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"
#include "ui/management/holidays.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

using namespace models;

namespace ui::dashboard {

Strip::Strip(Kind kind, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_onTap(std::move(onTap))
{
    setObjectName(kind == Kind::overruns     ? QStringLiteral("OverrunsStrip")
                  : kind == Kind::electronic ? QStringLiteral("ElectronicStrip")
                                             : QStringLiteral("BackStrip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The width hint is ignored, so long captions cannot force the parent layout wider; the height
    // stays at the size hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(14);
    const QString icon = kind == Kind::overruns     ? QStringLiteral("report")
                         : kind == Kind::electronic ? QStringLiteral("credit_card")
                                                    : QStringLiteral("undo");
    auto *square = glyph(icon, 22, this);
    square->setFixedSize(40, 40);
    square->setStyleSheet(QStringLiteral("color: white; background: rgba(255,255,255,40); border-radius: %1px;")
                              .arg(qRound(theme::rr(10))));
    outer->addWidget(square, 0, Qt::AlignVCenter);
    auto *pairs = new QWidget(this);
    // The figures wrap on a narrow strip rather than cut.
    if (kind == Kind::back) {
        auto *line = new QHBoxLayout(pairs);
        line->setSpacing(18);
        m_row = line;
    } else {
        auto *flow = new FlowLayout(pairs, 18, 8);
        flow->setSpread(true);
        m_row = flow;
    }
    m_row->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pairs, 1);
    auto *chevron = glyph(QStringLiteral("chevron_left"), 24, this);
    chevron->setStyleSheet(QStringLiteral("color: rgba(255,255,255,200);"));
    outer->addWidget(chevron, 0, Qt::AlignVCenter);
    tapWith(this, [this] { tap(); });
    new HoverLift(this);
    new Pressable(this);
}

// Equal pairs return early. If only the texts differ, the labels stay and are refilled; a
// different count tears down and rebuilds all of them, so going from two pairs to three creates
// three new boxes.
void Strip::setPairs(const QList<std::pair<QString, QString>> &pairs)
{
    if (pairs == m_pairs)
        return;
    const bool sameShape = pairs.size() == m_labels.size();
    m_pairs = pairs;
    if (!sameShape) {
        for (auto &[c, v] : m_labels) {
            // The caption's parent is the box that holds both labels, so deleting it frees the
            // pair and takes it out of the row. The pointers in m_labels dangle until the clear
            // below.
            delete c->parentWidget();
        }
        m_labels.clear();
        QWidget *host = m_row->parentWidget();
        for (int i = 0; i < pairs.size(); ++i) {
            auto *box = new QWidget(host);
            auto *col = new QVBoxLayout(box);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(2);
            const bool lead = i == 0;
            auto *c = textLabel(QString(), 12, QFont::Normal, box);
            c->setStyleSheet(QStringLiteral("color: rgba(255,255,255,189);"));
            auto *v = textLabel(QString(), lead ? 16 : 14.5, QFont::Bold, box);
            v->setStyleSheet(QStringLiteral("color: white;"));
            // The back strip reverses the emphasis: the title in the caption slot is bold white,
            // and the line below it is smaller, dimmer and wraps.
            if (m_kind == Kind::back) {
                c->setFont(sized(15.5, QFont::Bold));
                c->setStyleSheet(QStringLiteral("color: white;"));
                v->setFont(sized(13));
                v->setStyleSheet(QStringLiteral("color: rgba(255,255,255,189);"));
                v->setWordWrap(true);
            }
            col->addWidget(c);
            col->addWidget(v);
            // Only the box row takes a stretch factor: the first box gets 1 and fills the line,
            // which gives the wrapped text of the back strip its width. The flow row goes through
            // the plain addWidget().
            if (auto *line = qobject_cast<QBoxLayout *>(m_row))
                line->addWidget(box, lead ? 1 : 0);
            else
                m_row->addWidget(box);
            m_labels.append(std::make_pair(c, v));
        }
    }
    // m_labels has exactly one entry per pair here, either because the counts matched or because
    // it was just rebuilt, so the index is valid in both lists.
    for (int i = 0; i < pairs.size(); ++i) {
        m_labels[i].first->setText(pairs[i].first);
        m_labels[i].second->setText(pairs[i].second);
    }
    setAccessibleName(pairs.isEmpty() ? QString() : pairs.first().first);
}

void Strip::tap()
{
    if (m_onTap)
        m_onTap();
}

void Strip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(cardTransform(this));
    QLinearGradient g(0, 0, width(), height());
    switch (m_kind) {
    case Kind::overruns:
        g.setColorAt(0, QColor(0x8E, 0x1B, 0x22));
        g.setColorAt(1, QColor(0x5A, 0x0E, 0x12));
        break;
    case Kind::electronic:
        g.setColorAt(0, QColor(0x1E, 0x6F, 0xD9));
        g.setColorAt(1, QColor(0x0D, 0x47, 0xA1));
        break;
    case Kind::back:
        g.setColorAt(0, QColor(0x1B, 0x3A, 0x66));
        g.setColorAt(1, QColor(0x0B, 0x1F, 0x3A));
        break;
    }
    const qreal r = theme::current().cardRadius;
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (hasFocus()) {
        // A 2-wide pen centred on a path inset by 1.5 covers 0.5 to 2.5 from the edge, so the ring
        // stays inside the widget.
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), r, r);
    }
}

} // namespace ui::dashboard
