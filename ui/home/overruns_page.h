#pragma once

#include "data/records/models.h"
#include "ui/home/hub_page.h"

#include <QList>
#include <QString>

// The hub of both violations books: the red notice, each book's cards, its
// monthly report and its annual inventory.
namespace ui {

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

} // namespace ui
