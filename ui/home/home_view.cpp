/*
 * Shows one of two home bodies, wide or phone, and swaps them when the window's width crosses 600.
 * build() makes the body from m_data and records the choice in m_phone; showEvent() and the filter
 * on the window compare m_phone with the current width and call build() again when they differ.
 * New data of the same mode goes to the standing body through setData(), without a rebuild.
 */
#include "ui/home/home_view.h"

#include "ui/home/home_sections.h"
#include "ui/home/phone_home.h"
#include "ui/home/wide_home.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace ui {

using models::HomeMode;

// ---- HomeView ----------------------------------------------------------------------

HomeView::HomeView(const HomeData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("HomeView"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    build();
}

int HomeView::windowWidth() const { return window() ? window()->width() : width(); }

void HomeView::build()
{
    m_phone = phoneWidth(windowWidth());
    if (m_body) {
        layout()->removeWidget(m_body);
        m_body->hide();
        // deleteLater() leaves the old body alive until control returns to the event loop, so it
        // is first taken out of the layout and hidden; otherwise it could still show beside the
        // new one.
        m_body->deleteLater();
    }
    const QList<HomeSection> sections = home_page::homeSections(m_data.stats);
    if (m_phone) {
        QList<HomeSection> phone = sections;
        for (HomeSection &s : phone)
            s.subtitle.clear();
        m_body = new PhoneHome(m_data, phone, this);
    } else {
        m_body = new WideHome(m_data, sections, this);
    }
    layout()->addWidget(m_body);
}

bool HomeView::setData(const HomeData &data)
{
    // Refused before anything is stored, so the view keeps its old data and body.
    if (data.mode != m_data.mode)
        return false;
    m_data = data;
    const QList<HomeSection> sections = home_page::homeSections(data.stats);
    if (WideHome *w = wide())
        w->setData(data, sections);
    if (PhoneHome *p = phone()) {
        QList<HomeSection> list = sections;
        for (HomeSection &s : list)
            s.subtitle.clear();
        p->setData(data, list);
    }
    return true;
}

WideHome *HomeView::wide() const { return qobject_cast<WideHome *>(m_body.data()); }

PhoneHome *HomeView::phone() const { return qobject_cast<PhoneHome *>(m_body.data()); }

void HomeView::showEvent(QShowEvent *)
{
    QWidget *w = window();
    // The view may have moved to another window since it was last shown; the filter moves with it.
    if (w != m_watched) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = w;
        if (w)
            w->installEventFilter(this);
    }
    if (phoneWidth(windowWidth()) != m_phone)
        build();
}

bool HomeView::eventFilter(QObject *watched, QEvent *event)
{
    // Only crossing 600 of the window changes the tree; the bands inside lay
    // themselves out again at their own widths.
    if (watched == m_watched && event->type() == QEvent::Resize && phoneWidth(windowWidth()) != m_phone)
        build();
    return false;
}

} // namespace ui
