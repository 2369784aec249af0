/*
 * Turns an icon name into a character of an icon font and paints it directly or into a QIcon. The
 * name is split first: its bare part goes through a binary search to a codepoint, while the style
 * suffix picks the font family. Font files load when their style is first asked for, so font() has
 * to run before a glyph is painted, as draw() sees to. An unknown name gives codepoint 0, then an
 * empty glyph, and nothing is drawn.
 */
#include "core/icons.h"

#include "core/theme.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <QRectF>

#include <cstdio>
#include <cstring>

namespace icons {

namespace {

// The values index the arrays in ensureStyle(), so this order and the order of its prefixes must
// change together.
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
    // Needs the table in ascending strcmp order of its names: an entry out of place is simply not
    // found. With 5 entries the first probe is index 2, and a key greater than that name moves lo
    // to 3.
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

namespace {

// Registers the icon font of `style` on first use; warns once on stderr when
// its file is missing, since every icon of that style is then a box.
bool ensureStyle(Style style)
{
    static bool tried[3] = {false, false, false};
    static bool have[3] = {false, false, false};
    const int i = int(style);
    if (!tried[i]) {
        // Set before the load, so a missing font is searched for and reported once per run; later
        // calls return the remembered result.
        tried[i] = true;
        static const char *const prefixes[3] = {"MaterialIcons", "MaterialIconsOutlined", "MaterialIconsRound"};
        have[i] = theme::loadFontFiles(QString::fromLatin1(prefixes[i]));
        if (!have[i])
            std::fprintf(stderr, "varnod: the icon font %s is missing (run scripts/setup); its icons will show as boxes\n",
                         prefixes[i]);
    }
    return have[i];
}

} // namespace

bool fontsLoaded()
{
    ensureStyle(Style::filled);
    return QFontDatabase::families().contains(QStringLiteral("Material Icons"));
}

QFont font(const QString &name, qreal pixelSize)
{
    Style style = Style::filled;
    baseName(name, &style);
    QString family = QStringLiteral("Material Icons");
    // A style whose font does not load ends in the last branch and keeps the filled family. The
    // codepoint still fits, since codepoint() drops the suffix.
    if (style == Style::outlined && ensureStyle(Style::outlined))
        family = QStringLiteral("Material Icons Outlined");
    else if (style == Style::rounded && ensureStyle(Style::rounded))
        family = QStringLiteral("Material Icons Round");
    else
        ensureStyle(Style::filled);
    QFont f(family);
    // Qt wants a pixel size above 0: 0.4 rounds to 0 and is raised to 1.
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
        // A pixelSize of 24 gives pixmaps 24 and 48 device pixels wide; with the ratio set, both
        // are drawn in the same 24-unit coordinates.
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
