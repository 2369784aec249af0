#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QStackedLayout;

namespace ui {

// A page stack of one tab: its first page and the pages pushed on it. A
// pushed page gets a PageAppBar with a back button and its window title,
// unless it sets the property `ownAppBar` (it holds a PageAppBar itself).
class PageStack : public QWidget
{
    Q_OBJECT

public:
    explicit PageStack(QWidget *firstPage, QWidget *parent = nullptr);
    ~PageStack() override;
    // Pushes `page`; the task completes when the page is popped (or the
    // stack goes).
    QCoro::Task<> push(QWidget *page);
    // Pops the top page unless it refuses (its closeEvent ignores the close).
    // False when only the first page is left or the page refused.
    bool pop();
    void popToFirst();
    int depth() const;
    QWidget *top() const;
    QWidget *firstPage() const;
    // True when `w` lies in a pushed page (any but the first).
    bool isPushed(const QWidget *w) const;

Q_SIGNALS:
    void depthChanged();
    // A page's box left the stack (null: the stack is going).
    void popped(QWidget *box);

private:
    QWidget *wrap(QWidget *page);
    QStackedLayout *m_layout;
    QList<QWidget *> m_pages; // bare pages, first to top
    QWidget *m_blank = nullptr; // shown under a push's fade
};

} // namespace ui
