#pragma once

#include "data/records/bills.h"
#include "ui/frame/kept_paint.h"

#include <QColor>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

namespace ui {

class RepoBuilder;

// What the reader's home shows, read afresh on every notification.
struct ReaderFigures
{
    bool overrun = false;
    QString name;   // the reader's name, else the account's user name
    QString branch;
    models::BillSums today;
    models::BillSums unsentCash;
    models::BillSums unsentElectronic;
    int months = 0;         // months with cash statements
    int edits = 0;          // edits of this reader's bills, by anyone
    int newAuditorEdits = 0; // the auditor's, newer than edits_seen
    int refused = 0;
    int refusedUnseen = 0;
    QString newestReason;

    static ReaderFigures load();
};

// A card of the home: icon, title, value, subtitle and a badge.
class HomeCard : public QWidget
{
    Q_OBJECT

public:
    HomeCard(const QString &icon, const QString &title, const QString &value, const QString &subtitle,
             const QColor &color, std::function<void()> onTap, int badge, QWidget *parent = nullptr);
    void set(const QString &value, const QString &subtitle, const QColor &color, int badge);
    QString title() const { return m_title; }
    QString value() const { return m_value; }
    QString subtitle() const { return m_subtitle; }
    int badge() const { return m_badge; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {200, 150}; }
    QSize minimumSizeHint() const override { return {120, 150}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A text of the card where it stands, in its font and colour.
    struct Line
    {
        QRectF rect;
        int flags;
        QFont font;
        QColor color;
        QString text;
        bool glyph; // an icon: never mirrored
    };
    void paintFace(QPainter &p, const QTransform &lift);
    void layOutLines();

    QString m_icon, m_title, m_value, m_subtitle;
    QColor m_color;
    int m_badge;
    // The face (frame, icon ground, badge) is kept as a picture and the
    // texts are laid out once, so the backdrop's drift, which repaints the
    // window in front of it, shapes no text here.
    KeptPaint m_kept;
    QList<Line> m_lines;
    std::vector<KeptText> m_texts;
    QSize m_linesSize;
    quint64 m_linesLook = 0;
    bool m_linesStale = true;
    Qt::LayoutDirection m_linesDirection = Qt::LayoutDirectionAuto;
};

// The pill that switches between the ordinary and the violations book.
class OverrunSwitch : public QPushButton
{
    Q_OBJECT

public:
    explicit OverrunSwitch(bool overrun, QWidget *parent = nullptr);
    void setOverrun(bool overrun);
    bool overrun() const { return m_overrun; }
    QSize sizeHint() const override;
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintPill(QPainter &p);
    bool m_overrun;
    QColor m_fill;
    QVariantAnimation *m_anim;
    // The pill lies over the home's turning logo, which repaints it at each
    // step: kept as a picture while it stands still.
    KeptPaint m_kept;
};

// The greeting card with today's collection and the entry button.
class Welcome : public QWidget
{
    Q_OBJECT

public:
    Welcome(const ReaderFigures &f, QWidget *parent = nullptr);
    void set(const ReaderFigures &f);
    OverrunSwitch *overrunSwitch() const { return m_switch; }
    QPushButton *entryButton() const { return m_entry; }
    QLabel *greeting() const { return m_hello; }
    QLabel *todayTotal() const { return m_total; }
    QLabel *todayCount() const { return m_count; }
    QLabel *caption() const { return m_caption; }
    qreal mix() const { return m_mix; } // 0 navy, 1 red

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    OverrunSwitch *m_switch;
    QLabel *m_hello, *m_place, *m_caption, *m_total, *m_count;
    QPushButton *m_entry;
    QWidget *m_logo;
    qreal m_mix;
    QVariantAnimation *m_anim;
};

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
