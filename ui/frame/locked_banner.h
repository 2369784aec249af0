#pragma once

#include <QWidget>

namespace ui {

// The lock banner of a sheet that can no longer be edited.
class LockedBanner : public QWidget
{
    Q_OBJECT

public:
    explicit LockedBanner(const QString &text, QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace ui
