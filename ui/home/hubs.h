#pragma once

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

// The hubs of the books kept apart from the cash book: the electronic
// collection, both violations books, and the electronic violations book alone.
// Each is a list of cards that push the book's own screens.
namespace ui {

class NavCard;
class NavList;
class PageAppBar;

// The red notice at the head of the violations hub.
class RedBanner : public QWidget
{
    Q_OBJECT

public:
    explicit RedBanner(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// The app bar over a list of cards, built again when the look changes (the
// cards' colours are the theme's).
class HubPage : public QWidget
{
    Q_OBJECT

public:
    PageAppBar *appBar() const { return m_bar; }
    NavList *list() const { return m_list; }
    QList<NavCard *> cards() const;

protected:
    using Items = std::function<QList<QWidget *>(HubPage *hub)>;
    HubPage(const QString &objectName, const QString &title, bool violations, std::function<QWidget *()> header,
            Items items, QWidget *parent);

private:
    void build();

    bool m_violations;
    std::function<QWidget *()> m_header;
    Items m_items;
    PageAppBar *m_bar;
    NavList *m_list = nullptr;
};

class ElectronicPage : public HubPage
{
    Q_OBJECT

public:
    explicit ElectronicPage(QWidget *parent = nullptr);
};

class OverrunsPage : public HubPage
{
    Q_OBJECT

public:
    explicit OverrunsPage(QWidget *parent = nullptr);
    static QString bannerText();
    // A heading of the list: icon and text in the violations colour, then a rule.
    static QWidget *heading(const QString &text, const QString &icon);
    // The four cards of one violations book; they open their screens over `context`.
    static QList<QWidget *> section(QWidget *context, models::TransferScope scope);
};

class EOverrunsPage : public HubPage
{
    Q_OBJECT

public:
    explicit EOverrunsPage(QWidget *parent = nullptr);
};

namespace electronic_page {
// Pushes `page` on the current tab of the shell above `context`; completes
// when it is popped.
QCoro::Task<> open(const QWidget *context, QWidget *page);
} // namespace electronic_page

} // namespace ui
