#pragma once

#include <QWidget>

namespace ui {

// What the program keeps, where, who sees it, and how accounts work.
class PrivacyPage : public QWidget
{
    Q_OBJECT

public:
    explicit PrivacyPage(QWidget *parent = nullptr);
    // The section titles, in order (tests read them).
    QStringList sectionTitles() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void restyle();
    QWidget *m_bottom;
};

} // namespace ui
