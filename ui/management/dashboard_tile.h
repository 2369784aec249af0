#pragma once

#include "ui/frame/shell.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace ui {

class CountUp;
class ElidedLabel;

namespace dashboard {

// A figure card: a 4-wide top edge, the icon in a tinted square, the title,
// a large value (an amount counting up, or a text) and the subtitle.
class Tile : public QWidget
{
    Q_OBJECT

public:
    struct Spec
    {
        QString icon;
        QColor color;
        QString title;
        std::optional<qint64> amount; // else `text`
        QString text;
        QString subtitle;
        Dest opens = Dest::home; // the destination a tap opens
        bool operator==(const Spec &other) const;
    };
    explicit Tile(QWidget *parent = nullptr);
    void set(const Spec &spec);
    const Spec &spec() const { return m_spec; }
    // The value as shown at rest.
    QString valueText() const;
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Spec m_spec;
    QLabel *m_icon;
    ElidedLabel *m_title;
    QStackedWidget *m_value;
    CountUp *m_amount;
    QLabel *m_text;
    ElidedLabel *m_subtitle;
};

} // namespace dashboard

} // namespace ui
