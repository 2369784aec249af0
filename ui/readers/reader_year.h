#pragma once

#include <QWidget>

namespace ui {

class RepoBuilder;

// The year's bills by month, both books and both pay kinds.
class ReaderYear : public QWidget
{
    Q_OBJECT

public:
    explicit ReaderYear(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }

private:
    RepoBuilder *m_builder;
};

} // namespace ui
