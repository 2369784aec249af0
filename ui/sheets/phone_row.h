/*
 * Declares a tappable row that paints its own texts and whose height depends on its width. It can
 * be built blank and filled later through set(), which leaves the trailing control and the tap
 * alone.
 */
#pragma once

#include "ui/sheets/tap_line.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace ui {

// One row of the narrow layout: a numbered circle, the name with its amount
// and details, and a trailing control. Keys as SheetLine.
class PhoneRow : public TapLine
{
    Q_OBJECT

public:
    PhoneRow(int number, const QString &name, const QString &amount, const QString &details, bool muted,
             QWidget *trailing = nullptr, std::function<void()> onTap = {}, QWidget *parent = nullptr);
    void set(int number, const QString &name, const QString &amount, const QString &details, bool muted);
    void setTrailing(QWidget *trailing);
    void setOnTap(std::function<void()> onTap);

    QString name() const { return m_name; }
    QString amount() const { return m_amount; }
    QString details() const { return m_details; }
    bool muted() const { return m_muted; }
    QWidget *trailing() const { return m_trailing; }

    // Tells layouts to ask heightForWidth(), since wrapped details need more lines in a narrower
    // row.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int textWidth(int w) const;
    int m_number = 0;
    QString m_name, m_amount, m_details;
    bool m_muted = false;
    // Turns null when the control is destroyed, and the row then measures itself as one without a
    // control.
    QPointer<QWidget> m_trailing;
};

} // namespace ui
