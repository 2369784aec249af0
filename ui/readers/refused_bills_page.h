#pragma once

#include <QWidget>

namespace ui {

class RepoBuilder;

// The refused bills with their reasons.
class RefusedBillsPage : public QWidget
{
    Q_OBJECT

public:
    explicit RefusedBillsPage(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    RepoBuilder *m_builder;
    bool m_marked = false;
};

} // namespace ui
