#pragma once

#include "data/records/models.h"
#include "data/records/server_records.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace ui {

class RepoBuilder;
class ShowMore;

// The closures of a book grouped by the month of their end.
class Closures : public QWidget
{
    Q_OBJECT

public:
    explicit Closures(models::TransferScope scope, QWidget *parent = nullptr);

    struct Data
    {
        QList<models::Closure> closures;
        QMap<QString, models::LoadSums> months; // only for the cash book
    };
    static Data load(models::TransferScope scope);
    struct Group
    {
        QString month;
        QList<models::Closure> closures;
    };
    static QList<Group> groups(const QList<models::Closure> &closures);

    RepoBuilder *builder() const { return m_builder; }
    ShowMore *groupList() const;
    QList<QPushButton *> kindButtons() const;
    bool isOpen(const QString &month) const;
    void setOpen(const QString &month, bool open);

    QCoro::Task<> remove(models::Closure closure);
    static QString deleteText(const models::Closure &c);

private:
    QWidget *build(QWidget *parent, const Data &data);
    bool update(QWidget *content, const Data &data);
    QWidget *groupCard(QWidget *parent, const Group &group, const Data &data);
    // One key per group: what its card shows.
    QStringList groupKeys() const;

    models::TransferScope m_scope;
    std::shared_ptr<Data> m_data;
    std::shared_ptr<QList<Group>> m_groups;
    QHash<QString, bool> m_openState; // months the user opened or closed
    std::function<QWidget *(QWidget *, int)> m_groupBuilder;
    RepoBuilder *m_builder;
};

} // namespace ui
