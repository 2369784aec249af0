/*
 * A heading row of an icon and a title given at construction.
 */
#pragma once

#include <QWidget>

namespace ui {

class SummaryHeading : public QWidget
{
    Q_OBJECT

public:
    explicit SummaryHeading(const QString &title, QWidget *parent = nullptr);
};

} // namespace ui
