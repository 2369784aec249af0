#pragma once

#include "ui/home/home_data.h"

#include <QPointer>
#include <QWidget>

namespace ui {

class PhoneHome;
class WideHome;

// What the home's builder shows: the wide or the phone home by the window's
// width, switched across 600 from the data at hand.
class HomeView : public QWidget
{
    Q_OBJECT

public:
    explicit HomeView(const HomeData &data, QWidget *parent = nullptr);
    // False when the mode changed: the view is built anew.
    bool setData(const HomeData &data);
    WideHome *wide() const;
    PhoneHome *phone() const;
    static bool phoneWidth(int windowWidth) { return windowWidth < 600; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    int windowWidth() const;
    HomeData m_data;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_watched;
    bool m_phone = false;
};

} // namespace ui
