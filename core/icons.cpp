#include "core/icons.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <QRectF>

#include <cstring>

namespace icons {

namespace {

enum class Style { filled, outlined, rounded };

// Strips the style suffix of a glyph name.
QString baseName(const QString &name, Style *style)
{
    static const QList<QPair<QString, Style>> suffixes = {{QStringLiteral("_outlined"), Style::outlined},
                                                          {QStringLiteral("_rounded"), Style::rounded},
                                                          {QStringLiteral("_sharp"), Style::filled}};
    for (const auto &s : suffixes) {
        if (name.endsWith(s.first)) {
            if (style)
                *style = s.second;
            return name.left(name.size() - s.first.size());
        }
    }
    if (style)
        *style = Style::filled;
    return name;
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
    Style style = Style::filled;
    baseName(name, &style);
    static const QStringList families = QFontDatabase::families();
    QString family = QStringLiteral("Material Icons");
    if (style == Style::outlined && families.contains(QStringLiteral("Material Icons Outlined")))
        family = QStringLiteral("Material Icons Outlined");
    else if (style == Style::rounded && families.contains(QStringLiteral("Material Icons Round")))
        family = QStringLiteral("Material Icons Round");
    QFont f(family);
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
