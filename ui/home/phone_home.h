#pragma once

#include "ui/home/home_data.h"
#include "ui/home/home_sections.h"

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;

// The branch home on a window narrower than 600. The pieces the wide home
// shares with it (`ModeCards`, `SectionGrid`) and the pages of its swiper
// have files of their own.
namespace ui {

class MonthSlide;
class PhoneSectionCell;
class TodayCard;
class WelcomeSwiper;
class YearSoFarCard;

// One round shortcut of the phone home.
struct HomeShortcut
{
    int code = 0;
    QString icon;
    QString label;

    static QList<HomeShortcut> of(models::HomeMode mode);
};

class PhoneHome : public QWidget
{
    Q_OBJECT

public:
    PhoneHome(const HomeData &data, const QList<HomeSection> &sections, QWidget *parent = nullptr);
    // Feeds new figures of the same mode to the widgets shown.
    void setData(const HomeData &data, const QList<HomeSection> &sections);
    WelcomeSwiper *swiper() const { return m_swiper; }
    TodayCard *todayCard() const { return m_today; }
    YearSoFarCard *yearCard() const { return m_year; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QList<PhoneSectionCell *> cells() const { return m_cells; }
    QList<QWidget *> shortcuts() const { return m_shortcuts; }

private:
    QScrollArea *m_scroll;
    QLabel *m_name;
    TodayCard *m_today;
    MonthSlide *m_month = nullptr;
    WelcomeSwiper *m_swiper;
    YearSoFarCard *m_year;
    QList<PhoneSectionCell *> m_cells;
    QList<QWidget *> m_shortcuts;
};

namespace phone_home {
// Pushes the annual inventory of the cash and electronic books, or of the
// violations books.
void openInventory(const QWidget *context, bool overruns);
// The phone header's logo: a tap takes the home back to the ordinary mode.
QWidget *logoButton(QWidget *parent);
// A section's tap, as its card and shortcut do.
void open(const QWidget *context, int code);
} // namespace phone_home

} // namespace ui
