#pragma once

#include <QString>
#include <QWidget>

namespace ui {

// The red notice at the head of the violations hub.
class RedBanner : public QWidget
{
    Q_OBJECT

public:
    explicit RedBanner(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace ui
