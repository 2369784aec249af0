#pragma once

#include "data/records/server_records.h"

#include <QHash>
#include <QWidget>

namespace ui {

class LoadedView;
class PageAppBar;

// The notices the department sent, in the book of the current mode: who
// they went to, who has read them, and a withdraw for the department (the
// director only looks).
class NoticesAdminPage : public QWidget
{
    Q_OBJECT

public:
    struct Data
    {
        QList<models::Notice> notices;
        QList<models::BranchInfo> branches;
    };
    struct ReadState
    {
        int read = 0;
        int total = 0;
        QString text;
        bool complete() const { return read >= total; }
    };

    explicit NoticesAdminPage(QWidget *parent = nullptr);

    static QString titleFor(const QString &adminMode);
    // branch id -> name
    static QString recipientOf(const models::Notice &notice, const QHash<QString, QString> &names);
    static ReadState readStateOf(const models::Notice &notice, const QHash<QString, QString> &names);

    LoadedView *view() const { return m_view; }
    void reload();
    void compose();
    void withdraw(const models::Notice &notice);

private:
    QWidget *build(QWidget *parent, const Data &data);
    QWidget *card(QWidget *parent, const models::Notice &notice, const QHash<QString, QString> &names, bool writes);

    PageAppBar *m_bar;
    LoadedView *m_view;
    bool m_busy = false;
};

} // namespace ui
