#pragma once

#include "data/records/models.h"

#include <QWidget>

namespace ui {

class Closures;

// The closures of a book on a page of their own.
class ClosuresPage : public QWidget
{
    Q_OBJECT

public:
    explicit ClosuresPage(models::TransferScope scope, QWidget *parent = nullptr);
    static QString titleFor(models::TransferScope scope);
    Closures *closures() const { return m_closures; }

private:
    Closures *m_closures;
};

} // namespace ui
