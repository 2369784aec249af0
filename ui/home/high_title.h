#pragma once

#include <QWidget>

namespace ui {

// "جدول الأحمال العالية" under its bolt.
class HighTitle : public QWidget
{
    Q_OBJECT

public:
    explicit HighTitle(QWidget *parent = nullptr);
};

} // namespace ui
