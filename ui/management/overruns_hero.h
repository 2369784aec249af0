/*
 * Draws a dark red summary card with a title, a pill, a large counted total, one line of text and
 * three small amount pills. The constructor builds the child widgets once with empty texts and a
 * zero total. After that, set() only changes their contents, so the card can be refreshed without
 * rebuilding its layout. The background is painted by the card itself, beneath the children.
 */
#pragma once

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/count_up.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/frame/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace ui::admin_overruns {

// The dark red card at the top of both pages.
class Hero : public QFrame
{
public:
    explicit Hero(QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(QStringLiteral("OverrunsHero"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(20, 18, 20, 18);
        col->setSpacing(8);
        auto *top = new QHBoxLayout;
        title = label({}, 17, 800, QColor(Qt::white), this, LabelFit::elide);
        title->setObjectName(QStringLiteral("HeroTitle"));
        top->addWidget(title, 1);
        pill = label({}, 12.5, QFont::DemiBold, QColor(255, 255, 255, 230), this, LabelFit::elide);
        pill->setObjectName(QStringLiteral("HeroPill"));
        top->addWidget(pill);
        col->addLayout(top);
        total = new CountUp(0, sized(30, 900), Qt::white, QStringLiteral(" د.ع"), this);
        total->setObjectName(QStringLiteral("HeroTotal"));
        col->addWidget(total);
        line = label({}, 13.5, QFont::DemiBold, QColor(255, 255, 255, 220), this, LabelFit::elide);
        line->setObjectName(QStringLiteral("HeroLine"));
        col->addWidget(line);
        auto *pills = new QWidget(this);
        auto *flow = new FlowLayout(pills, 8, 6);
        // The index fixes the meaning: set() writes cash into 0, electronic into 1 and costs into
        // 2, so this count and that order must change together.
        for (int i = 0; i < 3; ++i) {
            parts[i] = label({}, 12.5, QFont::DemiBold, QColor(Qt::white), pills, LabelFit::elide);
            parts[i]->setObjectName(QStringLiteral("HeroPart"));
            parts[i]->setContentsMargins(10, 4, 10, 4);
            parts[i]->setStyleSheet(
                QStringLiteral("color: white; background: rgba(255,255,255,0.14); border-radius: 10px;"));
            flow->addWidget(parts[i]);
        }
        col->addWidget(pills);
    }
    // The sum is shown as given and not computed from the three amounts, so the caller must keep
    // them consistent.
    void set(const QString &t, const QString &p, qint64 sum, const QString &l, qint64 cash, qint64 e, qint64 costs)
    {
        title->setText(t);
        pill->setText(p);
        total->setValue(sum);
        line->setText(l);
        parts[0]->setText(QStringLiteral("النقدية  ") + format::money(cash));
        parts[1]->setText(QStringLiteral("الإلكترونية  ") + format::money(e));
        parts[2]->setText(QStringLiteral("الكلف  ") + format::money(costs));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs corner to corner and its colours are fixed, which keeps the white
        // texts readable in any theme; only the corner radius comes from the current theme, read
        // anew at each paint.
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor(0x8E, 0x1B, 0x1B));
        g.setColorAt(1, QColor(0x5C, 0x10, 0x14));
        const qreal r = theme::current().cardRadius;
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), r, r);
    }

public:
    QLabel *title, *pill, *line;
    QLabel *parts[3];
    CountUp *total;
};

} // namespace ui::admin_overruns
