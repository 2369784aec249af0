#pragma once

#include <QWidget>

namespace ui {

// A round icon drawn from the icon font in the accent (or a given) colour.
class IconLabel : public QWidget
{
    Q_OBJECT

public:
    IconLabel(const QString &name, int pixelSize, QWidget *parent = nullptr);
    void setName(const QString &name);
    QString name() const { return m_name; }
    // Empty: the palette's accent.
    void setTone(const char *role) { m_tone = role; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    const char *m_tone = "accent";
};

} // namespace ui
