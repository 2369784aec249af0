/*
 * Declares the card for one notice, filled once by its constructor and then only read and painted.
 */
#pragma once

#include "data/records/server_records.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace ui {

// One notice of the list.
class NoticeCard : public QWidget
{
    Q_OBJECT

public:
    NoticeCard(const models::Notice &notice, bool fresh, QWidget *parent = nullptr);
    bool isFresh() const { return m_fresh; }
    QString title() const;
    bool hasBody() const { return m_body != nullptr; }
    QString footer() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    bool m_fresh;
    QLabel *m_title;
    // The only label that may be missing: null means the notice had no body text.
    QLabel *m_body = nullptr;
    QLabel *m_footer;
};

} // namespace ui
