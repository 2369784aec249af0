/*
 * Keeps one set of header widgets alive and lets apply pour each new overview into them. The
 * accessors hand out the live child widgets, which remain owned by the header, or the texts
 * currently shown. title() gives the full title, while shownTitle() may give only its typed part.
 */
#pragma once

#include "ui/management/admin_overview.h"

#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QVariantAnimation;

namespace ui {

class CountUp;
class GovChip;
class HolidayToggle;
class LoadedView;

namespace dashboard {

// The dark header: the title that types itself in, the branches counted,
// today's date and the scope chip, the mode's line, the month and the year.
class Hero : public QWidget
{
    Q_OBJECT

public:
    Hero(LoadedView *view, std::function<void()> compose, std::function<void()> reload, QWidget *parent = nullptr);
    void apply(const AdminOverview &view);
    void setNarrow(bool narrow);
    QString title() const { return m_fullTitle; }
    QString shownTitle() const;
    QString line() const;
    QString countText() const;
    CountUp *month() const { return m_month; }
    CountUp *year() const { return m_year; }
    HolidayToggle *toggle() const { return m_toggle; }
    QPushButton *compose() const { return m_compose; }
    QPushButton *refresh() const { return m_refresh; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_fullTitle;
    // Characters of m_fullTitle shown so far; 0 means typing has not begun, which is what
    // showEvent tests.
    int m_typed = 0;
    QVariantAnimation *m_typing;
    // The mode last applied, kept for paintEvent and to detect a change.
    bool m_electronic = false;
    bool m_overruns = false;
    QBoxLayout *m_outer;
    QLabel *m_title;
    QLabel *m_count;
    QLabel *m_date;
    GovChip *m_chip;
    QLabel *m_line;
    CountUp *m_month;
    QLabel *m_yearCaption;
    CountUp *m_year;
    // This and m_toggle stay null for a director.
    QPushButton *m_compose = nullptr;
    HolidayToggle *m_toggle = nullptr;
    QPushButton *m_refresh;
    QWidget *m_logo;
};

} // namespace dashboard

} // namespace ui
