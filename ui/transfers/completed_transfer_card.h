#pragma once

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QBoxLayout;

namespace ui {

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

} // namespace ui
