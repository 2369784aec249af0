#pragma once

#include <QWidget>

namespace ui {

class RepoBuilder;

// Every bill edit of the device, newest first.
class EditsLogPage : public QWidget
{
    Q_OBJECT

public:
    explicit EditsLogPage(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }

private:
    RepoBuilder *m_builder;
};

} // namespace ui
