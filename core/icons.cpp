#include "core/icons.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <QRectF>

#include <cstring>

namespace icons {

namespace {

const QString outlinedSuffix = QStringLiteral("_outlined");

QString baseName(const QString &name, bool *outlined)
{
    const bool o = name.endsWith(outlinedSuffix);
    if (outlined)
        *outlined = o;
    return o ? name.left(name.size() - outlinedSuffix.size()) : name;
}

} // namespace

char32_t codepoint(const QString &name)
{
    const QByteArray key = baseName(name, nullptr).toLatin1();
    int lo = 0;
    int hi = detail::tableSize - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = std::strcmp(detail::table[mid].name, key.constData());
        if (c == 0)
            return detail::table[mid].code;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

QString glyph(const QString &name)
{
    const char32_t c = codepoint(name);
    if (!c)
        return {};
    return QString::fromUcs4(&c, 1);
}

bool fontsLoaded()
{
    return QFontDatabase::families().contains(QStringLiteral("Material Icons"));
}

QFont font(const QString &name, qreal pixelSize)
{
    bool outlined = false;
    baseName(name, &outlined);
    static const bool haveOutlined = QFontDatabase::families().contains(QStringLiteral("Material Icons Outlined"));
    QFont f(outlined && haveOutlined ? QStringLiteral("Material Icons Outlined") : QStringLiteral("Material Icons"));
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void draw(QPainter &p, const QRectF &rect, const QString &name, const QColor &color, qreal pixelSize)
{
    const QString g = glyph(name);
    if (g.isEmpty())
        return;
    p.save();
    p.setFont(font(name, pixelSize));
    p.setPen(color);
    // Glyphs are pictures, not text: never mirrored by the right-to-left layout.
    p.setLayoutDirection(Qt::LeftToRight);
    p.drawText(rect, Qt::AlignCenter, g);
    p.restore();
}

QIcon icon(const QString &name, const QColor &color, int pixelSize)
{
    QIcon result;
    for (const qreal dpr : {1.0, 2.0}) {
        QPixmap pm(QSize(pixelSize, pixelSize) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p, QRectF(0, 0, pixelSize, pixelSize), name, color, pixelSize);
        p.end();
        result.addPixmap(pm);
    }
    return result;
}

} // namespace icons
