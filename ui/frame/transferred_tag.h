#pragma once

#include <QWidget>

namespace ui {

// The tag of a transferred record.
class TransferredTag : public QWidget
{
    Q_OBJECT

public:
    TransferredTag(const QString &dayKey, bool shortForm, QWidget *parent = nullptr);
    static QString textFor(const QString &dayKey, bool shortForm);
    // The text as drawn at the tag's width: the long form gives way to the
    // short one where a narrow row has no room for it.
    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QSize sizeOf(const QString &text);
    QString m_text;
    QString m_short;
};

} // namespace ui
