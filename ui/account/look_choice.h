#pragma once

#include <QWidget>

class QLabel;

namespace ui {

class Segments;

// The look and font selectors of the branch settings page. Follows every
// store notification.
class LookChoice : public QWidget
{
    Q_OBJECT

public:
    explicit LookChoice(QWidget *parent = nullptr);
    Segments *look() const { return m_look; }
    Segments *font() const { return m_font; }
    QString fontNote() const;

private:
    void follow();
    Segments *m_look;
    Segments *m_font;
    QLabel *m_fontNote;
};

} // namespace ui
