#pragma once

#include <QString>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// What the meter reader's pages share.
namespace ui::reader_page_parts {

// A wrapped plain-text label in the given size, weight and tone.
QLabel *line(const QString &text, qreal px, int weight, const char *role, QWidget *parent);
// A scrolling column at most `maxWidth` wide with room for the phone bar
// (and a floating button) under it.
QScrollArea *scrollColumn(QWidget *parent, QWidget *page, QVBoxLayout **col, int extraRoom = 0);
// The signed-in reader's id.
QString readerId();

} // namespace ui::reader_page_parts
