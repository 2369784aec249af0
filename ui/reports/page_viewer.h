#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

namespace reports {

// The stacked page images, zoomed and panned by a transform over them.
// Only pages near the view are decoded and scaled; the shadow is one cached
// picture per page size.
class PageViewer : public QWidget
{
    Q_OBJECT

public:
    explicit PageViewer(QWidget *parent = nullptr);
    void setPages(QList<QByteArray> pngs);
    int pageCount() const { return int(m_pngs.size()); }

    // The size every page is shown at in a viewer of `view`: one whole page
    // fits the height at the start, unless the width is narrower.
    static QSizeF pageSize(const QSizeF &view);
    QTransform transform() const { return m_transform; }
    void setTransform(const QTransform &t);
    // The transform's largest scale along an axis.
    double scale() const;
    // Scales by `factor` about the centre of the view, within 0.5 .. 5.0.
    void zoom(double factor);
    void reset() { setTransform(QTransform()); }

    static constexpr double minScale = 0.5;
    static constexpr double maxScale = 5.0;

Q_SIGNALS:
    void transformChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Page `i`'s sheet in content coordinates (before the transform).
    QRectF sheetRect(int i) const;
    QSizeF contentSize() const;
    void pan(const QPointF &delta);
    void clampPan();
    // The page's image as last decoded (any size; null before the first),
    // asking a worker for one of `size` when it differs.
    QImage pageImage(int i, const QSize &size);
    void request(int i, const QSize &size);

    QList<QByteArray> m_pngs;
    QTransform m_transform;
    QPointF m_drag;
    bool m_dragging = false;
    QCache<int, QImage> m_scaled; // page -> decoded image, by cost in KiB
    QHash<int, QSize> m_loading;  // page -> size being decoded
    int m_generation = 0;         // bumped by setPages: late results are dropped
    QPixmap m_shadow;
};

} // namespace reports
