/*
 * Shows one ranked row, with labels for the texts and hand-painted shapes for the disc and the
 * bar. set stores what the painting needs, fills the labels and works out the bar's target between
 * 0 and 1. When that target changes, m_anim moves m_bar towards it and repaints at each step;
 * paintEvent draws only from the stored fields. The layout must leave room for the painted parts,
 * so its margins and spacing belong together with the coordinates in paintEvent.
 */
#include "ui/management/dashboard_rank_line.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/models.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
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

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariant>
#include <QVariantAnimation>

using namespace models;

namespace ui::dashboard {

RankLine::RankLine(QWidget *parent)
    : QWidget(parent)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("RankLine"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 6, 0, 6);
    col->setSpacing(6);
    auto *row = new QHBoxLayout;
    m_row = row;
    row->setSpacing(10);
    m_name = new ElidedLabel(this);
    m_name->setObjectName(QStringLiteral("RankName"));
    m_name->setFont(sized(14, QFont::Bold));
    m_money = textLabel(QString(), 13.5, QFont::DemiBold, this);
    m_money->setObjectName(QStringLiteral("RankAmount"));
    m_percent = textLabel(QString(), 13.5, QFont::Bold, this);
    m_percent->setObjectName(QStringLiteral("RankPercent"));
    row->addWidget(m_name, 1);
    row->addWidget(m_money);
    row->addWidget(m_percent);
    col->addLayout(row);
    col->addSpacing(8); // the bar, drawn
    m_anim->setDuration(800);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_bar = v.toReal();
        update();
    });
}

void RankLine::set(int rank, const RankRow &row, const QColor &color)
{
    const Palette &pal = PaletteOf::pal();
    // Room for the disc, drawn at the start side.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The 36 px are the disc's 28 plus a gap of 8. Layout margins do not mirror by themselves, so
    // the side is chosen here from the direction.
    m_row->setContentsMargins(rtl ? 0 : 36, 0, rtl ? 36 : 0, 0);
    // Compared before the fields are overwritten; it tells whether a repaint is needed when the
    // bar's length is unchanged.
    const bool looks = rank != m_rank || row.amount != m_amount || color != m_color;
    m_rank = rank;
    m_amount = row.amount;
    m_color = color;
    // A row with neither a governorate nor a branch id gets the word "محافظة" before its name.
    m_name->setText(row.governorate.isEmpty() && row.branchId.isEmpty() ? QStringLiteral("محافظة ") + row.name
                                                                        : row.name);
    colour(m_name, pal.ink);
    m_money->setText(format::money(row.amount));
    colour(m_money, pal.muted);
    if (row.share) {
        // Cleared as well as hidden, so percentText returns an empty string for a row with a
        // share.
        m_percent->clear();
        m_percent->hide();
    } else {
        m_percent->setText(row.percent ? admin_home::pct(row.percent) : QStringLiteral("بلا دورة"));
        colour(m_percent, color);
        m_percent->show();
    }
    // A share is already a fraction, while a percent is divided by 100: 75 gives 0.75, 130 is cut
    // to 1, and no percent gives 0.
    const qreal target = qBound(0.0, row.share ? *row.share : row.percent.value_or(0) / 100.0, 1.0);
    // The bar grows only towards a new length: an unchanged one stands.
    if (!m_placed || !qFuzzyCompare(target + 1, m_target + 1)) {
        // m_placed lets the first call through even when its target equals the initial 0. The
        // comparison above adds 1 to both sides because qFuzzyCompare is unreliable when a value
        // is 0.
        m_placed = true;
        m_target = target;
        m_anim->stop();
        if (reducedMotion()) {
            m_bar = target;
        } else {
            // Starts from the length now on screen, so a target that changes in mid-animation does
            // not make the bar jump.
            m_anim->setStartValue(m_bar);
            m_anim->setEndValue(target);
            m_anim->start();
        }
        // Needed with reduced motion too, where no animation step asks for the repaint.
        update();
    } else if (looks) {
        update();
    }
}

QString RankLine::name() const { return m_name->text(); }
QString RankLine::percentText() const { return m_percent->isVisible() || !m_percent->text().isEmpty() ? m_percent->text() : QString(); }

void RankLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette &pal = PaletteOf::pal();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF disc(rtl ? width() - 28 : 0, 6, 28, 28);
    QColor fill = pal.soft, ink = pal.accent;
    // Ranks count from 1, as medals is indexed by rank - 1. The first three get a medal colour
    // only with an amount above 0; before the first set both fields are 0, so this test fails.
    if (m_rank <= 3 && m_amount > 0) {
        static const QColor medals[] = {QColor(0xD4, 0xA0, 0x17), QColor(0x9E, 0xA3, 0xA8), QColor(0xC0, 0x7A, 0x3E)};
        fill = medals[m_rank - 1];
        ink = Qt::white;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(disc);
    p.setPen(ink);
    p.setFont(sized(13, QFont::Bold));
    p.drawText(disc, Qt::AlignCenter, QString::number(m_rank));
    // Lies within the space the constructor reserved: at a height of 50 the track runs from y 38
    // to 44, where the bottom margin of 6 begins.
    const QRectF track(0, height() - 12, width(), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(pal.line, 0.4));
    p.drawRoundedRect(track, 3, 3);
    if (m_bar > 0) {
        const qreal w = track.width() * m_bar;
        // The bar grows from the reading side. At a width of 200 and m_bar 0.75 it is 150 px long,
        // starting at x 0, or at x 50 right to left.
        const QRectF bar = rtl ? QRectF(track.right() - w, track.top(), w, 6) : QRectF(track.left(), track.top(), w, 6);
        p.setBrush(m_color);
        p.drawRoundedRect(bar, 3, 3);
    }
}

} // namespace ui::dashboard
