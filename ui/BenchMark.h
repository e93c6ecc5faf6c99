#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <functional>

// Marks for sarvelon-bench, which times programs from outside: with SARVELON_BENCH_MARKS set
// in the environment, "mark <name> <CLOCK_MONOTONIC nanoseconds>" goes to stdout when a
// watched widget has painted. Without it nothing is watched and nothing is written.
// Header only, so the bench's minimal Qt program uses the same marks without our libraries.
namespace ui::benchmark {

inline bool enabled()
{
    static const bool on = !qgetenv("SARVELON_BENCH_MARKS").isEmpty();
    return on;
}

inline void mark(const char *name)
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    const QByteArray line = QByteArray("mark ") + name + ' '
                            + QByteArray::number(qint64(t.tv_sec) * 1000000000 + t.tv_nsec) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Watches one widget for its next paint; once that paint and the paints of its children are
// over (the first other event the application handles after them), writes the mark and runs
// `then`, if given. Deletes itself.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *widget, const char *name, std::function<void()> then)
        : QObject(widget), m_name(name), m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (!m_painted) {
            if (type == QEvent::Paint) {
                m_painted = true;
                watched->removeEventFilter(this);
                QCoreApplication::instance()->installEventFilter(this);
                QTimer::singleShot(0, this, [] {}); // something to follow, should all be idle
            }
            return false;
        }
        if (m_done || type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::Expose)
            return false;
        m_done = true;
        QCoreApplication::instance()->removeEventFilter(this);
        mark(m_name);
        if (m_then)
            QTimer::singleShot(0, this, [this] {
                m_then();
                deleteLater();
            });
        else
            deleteLater();
        return false;
    }

private:
    const char *m_name;
    std::function<void()> m_then;
    bool m_painted = false;
    bool m_done = false;
};

// Marks the widget's next paint as `name` when the bench asked for marks.
inline void markNextPaint(QWidget *widget, const char *name, std::function<void()> then = {})
{
    if (enabled())
        new PaintWatch(widget, name, std::move(then));
}

} // namespace ui::benchmark
