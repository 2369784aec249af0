// Draws the program's logo as square PNG images, one per size given:
//   render_logo <folder> 16 24 32 ...  → <folder>/logo-16.png, ...
#include "ui/frame/logo.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_logo <folder> <size>...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "render_logo: not a size: %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // A sliver of margin, so the rings' antialiasing is not cut at the edge.
        const qreal margin = size / 32.0;
        ui::LogoPainter{}.paint(p, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
        p.end();
        const QString file = out.filePath(QStringLiteral("logo-%1.png").arg(size));
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "render_logo: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
