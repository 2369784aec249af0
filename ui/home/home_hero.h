/*
 * Declares a card that takes its height from its width and holds its parts in two layers, a logo
 * and a run of contents.
 */
#pragma once

#include "data/records/models.h"
#include "data/store/repo.h"
#include "ui/frame/kept_paint.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace ui {

class PendingFigure;

// The wide home's top card: the greeting, the main button, the bell and
// the untransferred figure.
class HomeHero : public QWidget
{
    Q_OBJECT

public:
    HomeHero(models::HomeMode mode, const Repo::Untransferred &pending, QWidget *parent = nullptr);
    void setPending(const Repo::Untransferred &pending);
    // Null until a count above 0 has come in; afterwards it stays set, though the figure may be
    // hidden.
    PendingFigure *pendingFigure() const { return m_pending; }
    QWidget *mainButton() const { return m_button; }
    static QString mainLabel(models::HomeMode mode);
    static QList<QColor> gradient(models::HomeMode mode);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Written only by the constructor; another mode needs a new hero.
    models::HomeMode m_mode;
    QWidget *m_logo;
    QWidget *m_run;
    QWidget *m_button;
    PendingFigure *m_pending = nullptr;
    KeptPaint m_kept;
};

} // namespace ui
