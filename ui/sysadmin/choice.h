#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace ui {

class Segments;

// A segmented choice between two (or more) flag values; exactly one segment
// selected, picking one reports its value.
class Choice : public QWidget
{
    Q_OBJECT

public:
    struct Option
    {
        bool value = false;
        QString label;
        QString icon;
    };
    Choice(bool value, QList<Option> options, std::function<void(bool)> onChanged, QWidget *parent = nullptr);
    void setValue(bool value);
    bool value() const { return m_value; }
    Segments *segments() const { return m_segments; }
    // Picks `value` as a tap does.
    void choose(bool value);

private:
    Segments *m_segments;
    bool m_value;
    std::function<void(bool)> m_onChanged;
};

} // namespace ui
