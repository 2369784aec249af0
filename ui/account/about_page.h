#pragma once

#include <QWidget>

class QScrollArea;

namespace ui {

// What the program is, with its logo and version. Opened as a pushed page.
class AboutPage : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPage(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void restyle();
    QWidget *m_bottom;
};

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

// The logo badge of the About page and the sign-in screen: the logo on a
// dark square with rounded corners (square in the formal look).
class LogoBadge : public QWidget
{
    Q_OBJECT

public:
    explicit LogoBadge(QWidget *parent = nullptr);
    // Corner radius in effect.
    static qreal cornerRadius();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ui
