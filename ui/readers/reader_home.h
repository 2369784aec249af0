#pragma once

#include "ui/readers/reader_figures.h"

#include <QWidget>

namespace ui {

class HomeCard;
class RepoBuilder;
class Welcome;

// Destination 0 of the reader: his day, the book switch, the entry button
// and the cards of his records.
class ReaderHome : public QWidget
{
    Q_OBJECT

public:
    explicit ReaderHome(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    Welcome *welcome() const;
    QList<HomeCard *> cards() const;
    QWidget *banner() const;

private:
    QWidget *build(QWidget *parent, const ReaderFigures &f);
    bool update(QWidget *content, const ReaderFigures &f);
    RepoBuilder *m_builder;
};

} // namespace ui
