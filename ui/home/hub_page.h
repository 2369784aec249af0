#pragma once

#include <QWidget>

#include <functional>

// The hubs of the books kept apart from the cash book: the electronic
// collection, both violations books, and the electronic violations book alone
// (ElectronicPage, OverrunsPage, EOverrunsPage). Each is a list of cards that
// push the book's own screens.
namespace ui {

class NavCard;
class NavList;
class PageAppBar;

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

} // namespace ui
