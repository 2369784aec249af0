#pragma once

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabBar;
class QVBoxLayout;

namespace ui {

// The one title bar of a page: a back button at the start while the page is
// a pushed page of a PageStack, the title (text or a widget of the page's
// own), action buttons at the end side and an optional tab row under it.
// A page that holds one sets the property `ownAppBar` so the stack adds none.
class PageAppBar : public QWidget
{
    Q_OBJECT

public:
    explicit PageAppBar(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // Replaces the text title (a day title, a chip); the bar takes it.
    void setTitleWidget(QWidget *w);
    QWidget *titleWidget() const { return m_titleWidget; }
    // A title colour of its own (the violations pages' red), bold or extra bold.
    void setTitleColor(const QColor &c, bool extraBold);
    QLabel *titleLabel() const { return m_title; }
    // The violations book's tone: the bar filled with the danger colour,
    // title, icons and text buttons in white.
    void setViolations(bool on);
    bool violations() const { return m_violations; }

    // An icon button from the icon font at the end side.
    QPushButton *addAction(const QString &icon, const QString &tooltip, std::function<void()> onTap);
    void addActionWidget(QWidget *w);
    void clearActions();
    QList<QWidget *> actions() const { return m_actions; }

    // A tab row under the title, replacing any earlier one. Below a window
    // width of 600 it scrolls, start-aligned; wider, the tabs share the width.
    QTabBar *setTabs(const QStringList &labels);
    QTabBar *tabBar() const { return m_tabs; }
    static constexpr int scrollingTabsBelow = 600;
    // Below that width the tabs close up first: this padding either side,
    // labels at this pixel size.
    static constexpr int closedPadding = 7;
    static constexpr int closedFontPx = 13;

    // The back button; visible only while the bar's page is pushed.
    QPushButton *backButton() const { return m_back; }
    // Asks the nearest page stack to pop its top page (which may refuse).
    void goBack();
    // For a page that is no pushed page (one covering the window): the back
    // button shows at the start, as on a pushed page, and runs `back`.
    void setBackAction(std::function<void()> back);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
    void updateBack();
    void fitTabs();

    QVBoxLayout *m_column;
    QHBoxLayout *m_row;
    QHBoxLayout *m_actionRow;
    QPushButton *m_back;
    QLabel *m_title;
    QPointer<QWidget> m_titleWidget;
    QList<QWidget *> m_actions;
    QTabBar *m_tabs = nullptr;
    std::optional<QColor> m_titleColor;
    bool m_extraBold = false;
    bool m_violations = false;
    std::function<void()> m_backAction;
};

} // namespace ui
