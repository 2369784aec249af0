#pragma once

#include "ui/frame/kept_paint.h"

#include <QLabel>
#include <QWidget>

namespace ui {

// A one-line label of plain text (names and numbers as typed) that cuts its
// text with an ellipsis when it runs out of width, instead of clipping it;
// text() stays the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    ElidedLabel(const QString &text, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    mutable QString m_shown;
    mutable QString m_shownOf;
    mutable int m_shownRoom = -1;
    mutable QFont m_shownFont;
    KeptText m_kept;
};

} // namespace ui
