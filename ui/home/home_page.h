#pragma once

#include <QWidget>

// The branch office's first page: the wide home from a 600 wide window, the
// phone home below. Figures load once and after every store notification;
// a reload feeds the widgets already shown, so nothing replays.
namespace ui {

class HomeView;
class RepoBuilder;

class HomePage : public QWidget
{
    Q_OBJECT

public:
    explicit HomePage(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    HomeView *view() const;

private:
    RepoBuilder *m_builder;
};

} // namespace ui
