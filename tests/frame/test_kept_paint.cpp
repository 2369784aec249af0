/*
 * Compares pictures of text drawn from a kept layout with pictures drawn the ordinary way. In the
 * first three tests one keeping object lives through a run of changes, while its reference is
 * drawn or built anew at each step, so anything stale shows up as a differing pixel. The last test
 * repaints small pieces of a window and compares its backing store with a grab of the whole. The
 * widgets hang on a host window, and where the test sets a layout direction there, they inherit
 * it.
 */
#include "frame_fixture.h"

#include "core/theme.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/kept_paint.h"

#include <QBackingStore>
#include <QDebug>
#include <QPainter>

#include <functional>

namespace {

class Kept : public FrameTest
{
};

// The fill is opaque, and ink() looks for pixels that differ from these same three numbers, so the
// two must change together.
QImage ground(const QSize &size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0xF4, 0xF7, 0xFB));
    return img;
}

// Where something was drawn on the ground, for a failure's message.
QRect ink(const QImage &img)
{
    // Starts null and grows by one pixel at a time. Uniting with a null rectangle gives the other
    // one, so the result is the tight bounds of what was drawn, or still null when nothing was.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(0xF4, 0xF7, 0xFB))
                r |= QRect(x, y, 1, 1);
    return r;
}

// Kept text draws what drawText draws, pixel for pixel, across alignments,
// directions, fonts and rectangles, also after a change of text or font.
TEST_F(Kept, TextDrawsWhatDrawTextDraws)
{
    const theme::Theme &t = theme::current();
    const struct
    {
        QString text;
        QFont font;
        QRectF rect;
        int flags;
        // Matters where the flags lack AlignAbsolute: drawText then mirrors left and right, so an
        // AlignLeft case under RightToLeft belongs at the right edge.
        Qt::LayoutDirection direction;
    } cases[] = {
        {QStringLiteral("آخر 7 أيام"), t.font(12.5), {3, 2, 180, 19}, Qt::AlignVCenter | Qt::AlignRight | Qt::AlignAbsolute, Qt::RightToLeft},
        {QStringLiteral("3,122,000"), t.font(13, QFont::ExtraBold), {0, 0, 180, 19}, Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, Qt::RightToLeft},
        {QStringLiteral("ث"), t.font(11), {10.5, 100, 31.4, 17}, Qt::AlignCenter, Qt::RightToLeft},
        {QString(QChar(0x200F)) + QStringLiteral("780,000 د.ع"), t.font(28, QFont::ExtraBold), {0, 0, 240, 41}, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, Qt::RightToLeft},
        {QStringLiteral("1,300,000 د.ع"), t.font(20, QFont::ExtraBold), {0.25, 0.75, 90, 30}, Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight},
        {QStringLiteral("منزلي "), t.font(14), {2, 1, 120, 22}, Qt::AlignLeft | Qt::AlignVCenter, Qt::RightToLeft},
        {QStringLiteral("3"), t.font(28, QFont::ExtraBold), {15, 19, 36, 48}, Qt::AlignCenter, Qt::LeftToRight},
        {QStringLiteral("الجباية اليومية للفرع الرئيسي"), t.font(14.5, QFont::DemiBold), {4, 4, 90, 21.5}, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, Qt::RightToLeft},
        {QStringLiteral("غير مرحّلة — 7 كشوف"), t.font(13), {1, 3, 200, 37}, Qt::AlignBottom | Qt::AlignHCenter, Qt::RightToLeft},
        {QStringLiteral("عرض"), t.font(15.5, QFont::Bold), {0, 0, 77, 33}, Qt::AlignTop | Qt::AlignLeft, Qt::RightToLeft},
        {QString(), t.font(14), {0, 0, 50, 20}, Qt::AlignCenter, Qt::RightToLeft},
    };
    // Shared by all cases on purpose: each new case reaches it holding the text and font of the
    // one before. Built inside the loop, it would no longer test a change.
    ui::KeptText kept;
    for (const auto &c : cases) {
        // Round 0 brings a new text and font; round 1 repeats them in a moved rectangle of the
        // same size. The first case goes from (3, 2) to (10.5, 5.25).
        for (int round = 0; round < 2; ++round) {
            // The second round draws the kept layout elsewhere, fractions included.
            const QRectF rect = round == 0 ? c.rect : c.rect.translated(7.5, 3.25);
            QImage direct = ground({260, 160}), again = ground({260, 160});
            {
                // The inner scopes end each painter before its image is compared. Both painters
                // get the same direction, font and pen, so the drawing call is the one difference
                // between the pictures.
                QPainter p(&direct);
                p.setLayoutDirection(c.direction);
                p.setFont(c.font);
                p.setPen(QColor(0x1B, 0x2B, 0x3D));
                p.drawText(rect, c.flags, c.text);
            }
            {
                QPainter p(&again);
                p.setLayoutDirection(c.direction);
                p.setFont(c.font);
                p.setPen(QColor(0x1B, 0x2B, 0x3D));
                kept.draw(p, rect, c.flags, c.text);
            }
            // The comparison has no tolerance. For the empty text both images should stay bare
            // ground, and a failure would then print a null rectangle for the side that drew
            // nothing.
            EXPECT_TRUE(direct == again) << c.text.toStdString() << " round " << round << ": drawn at "
                                         << qPrintable(QDebug::toString(ink(again))) << ", drawText at "
                                         << qPrintable(QDebug::toString(ink(direct)));
        }
    }
}

} // namespace

namespace {

// The empty render flags leave out the window background and the children, so the picture holds
// what the widget itself paints. On a transparent image, a difference in the alpha of a glyph's
// edge counts too.
QImage own(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), {});
    return img;
}

// A cut label keeps its cut text and its laid out line: after each change it
// must show what a label built with the same text, width, font, colour,
// alignment and state shows.
TEST_F(Kept, ElidedLabelAfterAChangeMatchesAFreshLabel)
{
    struct State
    {
        QString text = QStringLiteral("الجباية اليومية");
        int width = 220;
        qreal pixels = 14;
        QString colour = QStringLiteral("#1B2B3D");
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        bool enabled = true;
    };
    // The steps add up, since they all alter one State. The long text set by the second step is
    // thus also the one drawn at width 120, in 18 pixels, in red and disabled.
    const std::function<void(State &)> steps[] = {
        [](State &) {},
        [](State &s) { s.text = QStringLiteral("مبالغ قارئي المقياس النقدية والإلكترونية معاً"); },
        [](State &s) { s.width = 120; },
        [](State &s) { s.pixels = 18; },
        [](State &s) { s.colour = QStringLiteral("#E83137"); },
        [](State &s) { s.align = Qt::AlignRight | Qt::AlignVCenter; },
        [](State &s) { s.enabled = false; },
        [](State &s) {
            s.enabled = true;
            s.width = 400;
        },
    };
    // Sets every property at each step, changed or not, so the kept label and the fresh one are
    // given the same values by the same calls.
    const auto apply = [](ui::ElidedLabel *l, const State &s) {
        l->setText(s.text);
        l->resize(s.width, 30);
        l->setFont(theme::current().font(s.pixels));
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(s.colour));
        l->setAlignment(s.align);
        l->setEnabled(s.enabled);
    };
    QWidget *host = window(500, 200);
    auto *kept = new ui::ElidedLabel(host);
    State state;
    for (const auto &step : steps) {
        step(state);
        apply(kept, state);
        kept->show();
        own(kept); // the next picture comes from what is kept
        // A new label has nothing left from earlier steps. It shares the kept label's parent, so
        // whatever both inherit is the same.
        auto *fresh = new ui::ElidedLabel(host);
        apply(fresh, state);
        fresh->show();
        // Checked apart from the picture, to tell a wrongly cut text from a right text that is
        // wrongly drawn.
        EXPECT_EQ(kept->shownText(), fresh->shownText());
        EXPECT_TRUE(own(kept) == own(fresh)) << state.text.toStdString() << " " << state.width << " " << state.pixels
                                            << " " << state.colour.toStdString() << " " << int(state.align) << " "
                                            << state.enabled;
        delete fresh;
    }
}

} // namespace

namespace {

// A label with kept text shows what a plain label shows after each change
// of its text, size, font, colour, alignment, wrapping or state, and leaves
// to QLabel what it cannot draw on one line.
TEST_F(Kept, LabelWithKeptTextMatchesAPlainLabel)
{
    // The first colour is translucent: alpha 204 of 255 is 80 %. Text drawn twice or with the
    // wrong opacity would differ from the plain label.
    struct State
    {
        QString text = QStringLiteral("أهلاً أحمد");
        QSize size = {260, 30};
        qreal pixels = 19;
        int weight = QFont::ExtraBold;
        QString colour = QStringLiteral("rgba(255, 255, 255, 204)");
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        bool wrap = false;
        bool enabled = true;
    };
    const std::function<void(State &)> steps[] = {
        [](State &) {},
        [](State &s) { s.text = QString(QChar(0x200F)) + QStringLiteral("1,250,000 د.ع"); },
        [](State &s) { s.text = QStringLiteral("Branch 7 — 2026"); },
        [](State &s) { s.size = {140, 44}; },
        [](State &s) { s.pixels = 32; s.weight = QFont::Black; },
        [](State &s) { s.colour = QStringLiteral("#1B2B3D"); },
        [](State &s) { s.align = Qt::AlignHCenter | Qt::AlignBottom; },
        [](State &s) {
            // Turns wrapping on while the label is 300 wide; the next step narrows it to 90 with
            // the same text and font, so the change of width alone brings the line breaks.
            s.text = QStringLiteral("الفرع الرئيسي — الأحد ٣ أيار");
            s.pixels = 13.5;
            s.wrap = true;
            s.size = {300, 40};
        },
        [](State &s) { s.size = {90, 60}; }, // now on several lines
        [](State &s) { s.enabled = false; },
    };
    const auto apply = [](QLabel *l, const State &s) {
        l->setTextFormat(Qt::PlainText);
        l->setText(s.text);
        l->resize(s.size);
        l->setFont(theme::current().font(s.pixels, s.weight));
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(s.colour));
        l->setAlignment(s.align);
        l->setWordWrap(s.wrap);
        l->setEnabled(s.enabled);
    };
    QWidget *host = window(500, 200);
    // Both labels inherit this, so the first steps' AlignLeft, which is not absolute, means the
    // right edge.
    host->setLayoutDirection(Qt::RightToLeft);
    auto *kept = new QLabel(host);
    // The one difference between the two labels. It is called once, before any text is set, and
    // has to hold through all later changes.
    ui::keepLabelText(kept);
    State state;
    for (const auto &step : steps) {
        step(state);
        apply(kept, state);
        kept->show();
        own(kept); // the next picture draws from the kept layout
        auto *plain = new QLabel(host);
        apply(plain, state);
        plain->show();
        EXPECT_TRUE(own(kept) == own(plain)) << state.text.toStdString() << " " << state.size.width() << "x"
                                             << state.size.height() << " " << state.pixels << " "
                                             << state.colour.toStdString() << " " << int(state.align) << " "
                                             << state.wrap << " " << state.enabled;
        delete plain;
    }
}

} // namespace

namespace {

// A ground that paints one colour, changed between repaints.
class Ground : public QWidget
{
public:
    using QWidget::QWidget;
    // Changing it schedules no repaint. The test updates just one piece afterwards, so the rest of
    // the window keeps older colours.
    QColor colour = QColor(0x1B, 0x2B, 0x3D);

protected:
    // Fills the whole widget, but Qt clips painting to the updated region, so a small update
    // recolours that piece alone.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
};

// A label over a motion repaints in small pieces (the tiles a step of the
// turning logo changed): a piece that misses its text draws nothing, one
// that reaches any of it draws it, whatever the alignment. Each piece is
// repainted over a ground of a new colour and must show what a whole paint
// shows there.
TEST_F(Kept, LabelTextPaintsEveryPieceThatReachesIt)
{
    QWidget *host = window(460, 80);
    host->setLayoutDirection(Qt::RightToLeft);
    auto *ground = new Ground(host);
    ground->setGeometry(host->rect());
    auto *label = new QLabel(QStringLiteral("أهلاً بفرع الكرادة"), ground);
    label->setGeometry(20, 20, 420, 40);
    label->setFont(theme::current().font(19, QFont::ExtraBold));
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    ui::keepLabelText(label);
    ground->show();
    label->show();
    for (const Qt::Alignment align : {Qt::AlignLeading | Qt::AlignVCenter, Qt::AlignTrailing | Qt::AlignTop,
                                      Qt::AlignHCenter | Qt::AlignBottom}) {
        label->setAlignment(align);
        // Flushes the repaint the new alignment asks for, so that it cannot merge with the first
        // piece and hide a miss there.
        QCoreApplication::sendPostedEvents();
        int wrong = 0, pieces = 0;
        // Rows start at 16 to 58 and columns at 16 to 436, so the 6 by 6 pieces begin outside the
        // label, which covers 20 to 439 by 20 to 59, and run past its far edges.
        for (int y = 16; y < 64; y += 6)
            for (int x = 16; x < 444; x += 10, ++pieces) {
                const QRect piece(x, y, 6, 6);
                // Each piece turns the hue by 37 degrees, so piece 1 has hue 37 and piece 10 has
                // 370 % 360 = 10. Pixels left from the previous colour do not pass for new ones.
                ground->colour = QColor::fromHsv(pieces * 37 % 360, 120, 90);
                ground->update(piece);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                // The static cast needs a platform whose backing store paints into a QImage. The
                // grab renders the whole host again in the same colour and serves as the
                // reference.
                const auto *screen = static_cast<const QImage *>(host->backingStore()->paintDevice());
                const QImage whole = host->grab().toImage();
                const qreal dpr = screen->devicePixelRatio();
                for (int py = 0; py < piece.height(); ++py)
                    for (int px = 0; px < piece.width(); ++px) {
                        // Widget positions are scaled to image pixels: at a ratio of 2, point (16,
                        // 16) reads pixel (32, 32).
                        const QRgb a = screen->pixel((piece.topLeft() + QPoint(px, py)) * dpr);
                        const QRgb b = whole.pixel((piece.topLeft() + QPoint(px, py)) * dpr);
                        // Adds one for a pixel whose worst channel is more than 2 levels off: a
                        // difference of 2 passes, 3 counts.
                        wrong += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                           std::abs(qBlue(a) - qBlue(b))}) > 2;
                    }
            }
        EXPECT_EQ(wrong, 0) << "pieces of the text left undrawn, alignment " << int(align);
    }
}

} // namespace
