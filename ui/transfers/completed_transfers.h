#pragma once

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QBoxLayout;

namespace ui {

class PagedListView;
class RepoBuilder;

// One completed transfer: its amounts and the button of its statement.
class CompletedTransferCard : public QWidget
{
    Q_OBJECT

public:
    CompletedTransferCard(const models::Transfer &transfer, QWidget *parent = nullptr);
    const models::Transfer &transfer() const { return m_transfer; }
    // The whole amount at the top of the card.
    static qint64 wholeAmount(const models::Transfer &t);
    // Opens the transfer's statement.
    QCoro::Task<> preview();

    // Below this width the print button stands under the figures.
    static constexpr int stackedBelow = 600;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    models::Transfer m_transfer;
    QBoxLayout *m_row;
};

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
