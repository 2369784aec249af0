#pragma once

#include <QString>
#include <QWidget>

namespace ui {

// A heading inside a sheet screen.
class SectionTitle : public QWidget
{
    Q_OBJECT

public:
    SectionTitle(const QString &icon, const QString &title, const QString &trailing = {}, QWidget *parent = nullptr);
};

} // namespace ui
