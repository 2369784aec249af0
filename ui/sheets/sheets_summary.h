#pragma once

#include "data/records/models.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace ui {

class MoreArrow;

// The card at the head of a sheets tab: how many sheets, their class sums
// and grand total. Laid out by its own width: one row from 640, a column
// with folding details below.
class SheetsSummary : public QWidget
{
    Q_OBJECT

public:
    using Line = QPair<QString, qint64>;
    SheetsSummary(models::Channel channel, const QList<models::Sheet> &sheets, const QString &title,
                  QWidget *parent = nullptr);

    static QString countLine(int sheets);
    static QList<Line> classLines(models::Channel channel, const QList<models::Sheet> &sheets);
    static qint64 grandTotal(const QList<models::Sheet> &sheets);
    static constexpr int wideFrom = 640;

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Called with the new flag whenever a tap flips it.
    void onExpandedChanged(std::function<void(bool)> fn) { m_onExpanded = std::move(fn); }
    bool wideForm() const { return m_wideForm; }
    bool hasArrow() const { return m_arrow != nullptr; }
    void flip();

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void build(bool wide);

    models::Channel m_channel;
    QList<models::Sheet> m_sheets;
    QString m_title;
    QList<Line> m_lines;
    bool m_expanded = false;
    bool m_wideForm = true;
    bool m_built = false;
    QWidget *m_body = nullptr;
    QWidget *m_details = nullptr;
    MoreArrow *m_arrow = nullptr;
    QVariantAnimation *m_grow;
    std::function<void(bool)> m_onExpanded;
};

} // namespace ui
