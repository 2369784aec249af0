#pragma once

#include "ui/frame/kept_paint.h"
#include "ui/home/home_sections.h"

#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;
class QPainter;

namespace ui {

class CountUp;

// One section of the wide home.
class SectionCard : public QWidget
{
    Q_OBJECT

public:
    SectionCard(const HomeSection &section, int number, QWidget *parent = nullptr);
    void setSection(const HomeSection &section);
    int code() const { return m_section.code; }
    std::optional<QColor> tint() const;
    QString captionText() const;
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintFace(QPainter &p, const QTransform &lift);
    HomeSection m_section;
    int m_number;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_badge;
    CountUp *m_count;
    QWidget *m_dot = nullptr;
    KeptPaint m_kept;
    // The glyph and the number, laid out once (drawn on the card as it
    // stands, not kept in its picture).
    KeptText m_glyph;
    KeptText m_numberText;
};

} // namespace ui
