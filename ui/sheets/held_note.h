#pragma once

#include "data/records/models.h"

#include <QWidget>

namespace ui {

// The note on readers held out of the transfer.
class HeldNote : public QWidget
{
    Q_OBJECT

public:
    explicit HeldNote(const QList<models::ReaderRow> &rows, QWidget *parent = nullptr);
    static QString textFor(const QList<models::ReaderRow> &rows);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ui
