#pragma once

#include <QString>
#include <QWidget>

namespace ui {

class FigureRun;
class RepoBuilder;

// The violations mode's second slide of the phone home.
class OverrunsMonthSlide : public QWidget
{
    Q_OBJECT

public:
    explicit OverrunsMonthSlide(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    FigureRun *figures() const;
    // The month's big figure; empty while loading.
    QString bigText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RepoBuilder *m_builder;
};

} // namespace ui
