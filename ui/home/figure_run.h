#pragma once

#include <QFont>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QLabel;

namespace ui {

// The figures of a loaded card or slide: label over value, as texts.
class FigureRun : public QWidget
{
    Q_OBJECT

public:
    // `flow`: the labelled values wrap as one run; else one line each
    // (label at the start, value at the end).
    FigureRun(bool flow, const QFont &labelFont, const QFont &valueFont, qreal labelAlpha, QWidget *parent = nullptr);
    void setFigures(const QList<QPair<QString, QString>> &figures);
    QStringList labels() const;
    QStringList values() const;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;

private:
    bool m_flow;
    QFont m_labelFont, m_valueFont;
    qreal m_labelAlpha;
    QList<QLabel *> m_labels, m_values;
};

} // namespace ui
