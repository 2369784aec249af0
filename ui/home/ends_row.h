#pragma once

#include <QWidget>

namespace ui {

// Two widgets at the two ends of a row; one under the other, both at the
// start, when the row is too narrow for both.
class EndsRow : public QWidget
{
public:
    EndsRow(QWidget *start, QWidget *end, QWidget *parent)
        : QWidget(parent)
        , m_start(start)
        , m_end(end)
    {
        start->setParent(this);
        end->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        const QSize a = hint(m_start), b = hint(m_end);
        return fits(w) ? qMax(a.height(), b.height()) : a.height() + gap + b.height();
    }
    QSize sizeHint() const override
    {
        const QSize a = hint(m_start), b = hint(m_end);
        return {a.width() + gap + b.width(), qMax(a.height(), b.height())};
    }
    QSize minimumSizeHint() const override
    {
        const QSize a = hint(m_start), b = hint(m_end);
        return {qMax(a.width(), b.width()), heightForWidth(qMax(a.width(), b.width()))};
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const QSize a = hint(m_start), b = hint(m_end);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        auto at = [&](QWidget *w, QSize s, bool atStart, int y) {
            const int x = (atStart == rtl) ? width() - s.width() : 0;
            w->setGeometry(x, y, s.width(), s.height());
        };
        if (fits(width())) {
            const int h = qMax(a.height(), b.height());
            at(m_start, a, true, (h - a.height()) / 2);
            at(m_end, b, false, (h - b.height()) / 2);
        } else {
            at(m_start, a, true, 0);
            at(m_end, b, true, a.height() + gap);
        }
    }

private:
    // A painted widget without a layout has no size hint: its minimum stands in.
    static QSize hint(const QWidget *w)
    {
        return w->sizeHint().expandedTo(w->minimumSizeHint()).expandedTo(w->minimumSize());
    }
    bool fits(int w) const { return hint(m_start).width() + gap + hint(m_end).width() <= w; }
    static constexpr int gap = 8;
    QWidget *m_start;
    QWidget *m_end;
};

} // namespace ui
