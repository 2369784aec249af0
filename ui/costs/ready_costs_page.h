#pragma once

#include "data/records/models.h"

#include <QWidget>

namespace ui {

class RepoBuilder;

// The costs of one book made ready and waiting for its next transfer: counts
// per kind, the part totals, the grand total and the printed statement.
class ReadyCostsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReadyCostsPage(models::TransferScope scope, QWidget *parent = nullptr);
    static QString titleFor(models::TransferScope scope);
    RepoBuilder *builder() const { return m_builder; }

private:
    QWidget *build(QWidget *parent, const QList<models::Cost> &costs);
    void print(const QList<models::Cost> &costs);
    models::TransferScope m_scope;
    RepoBuilder *m_builder;
};

} // namespace ui
