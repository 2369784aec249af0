#pragma once

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QBoxLayout;

namespace ui {

class CompletedTransferCard;
class PagedListView;
class RepoBuilder;

// The second tab: the book's transfers, newest first, ten at a time.
class Completed : public QWidget
{
    Q_OBJECT

public:
    explicit Completed(models::TransferScope scope, QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    // The list when there are transfers, else null.
    PagedListView *list() const;
    QList<CompletedTransferCard *> cards() const;

private:
    QWidget *build(QWidget *parent, const QList<models::Transfer> &transfers);
    bool update(QWidget *content, const QList<models::Transfer> &transfers);

    models::TransferScope m_scope;
    std::shared_ptr<QList<models::Transfer>> m_shown;
    RepoBuilder *m_builder;
};

} // namespace ui
