/*
 * Puts off reading an icon file. lazyIcon wraps an engine that holds only the file name. That
 * engine builds the real QIcon on the first paint, pixmap, size or size-list request, then hands
 * every request to it.
 */
#include "ui/LazyIcon.h"

#include <QIconEngine>

namespace ui {

namespace {

// Hands every request to the icon of the file, made on the first request.
class LazyIconEngine : public QIconEngine
{
public:
    explicit LazyIconEngine(const QString &fileName) : m_fileName(fileName) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The scaled request maps to the QIcon overload that takes a device pixel ratio, so
        // drawing at a high pixel density goes through the loaded icon too.
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("sarvelon.lazy"); }
    // A clone starts unloaded and reads the file itself on its own first use; it does not share an
    // icon already loaded here.
    QIconEngine *clone() const override { return new LazyIconEngine(m_fileName); }

private:
    const QIcon &icon()
    {
        // A file that gives a null icon is read again on every request, since isNull stays true.
        if (m_icon.isNull())
            m_icon = QIcon(m_fileName);
        return m_icon;
    }

    QString m_fileName;
    QIcon m_icon;
};

} // namespace

QIcon lazyIcon(const QString &fileName)
{
    return QIcon(new LazyIconEngine(fileName));
}

} // namespace ui
