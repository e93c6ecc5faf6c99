#pragma once

#include <QByteArray>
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

// Watches one widget for its next paint; once the paint has been handled (the event loop is
// back), writes the mark and runs `then`, if given. Deletes itself.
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
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                mark(m_name);
                if (m_then)
                    m_then();
                deleteLater();
            });
        }
        return false;
    }

private:
    const char *m_name;
    std::function<void()> m_then;
    bool m_seen = false;
};

// Marks the widget's next paint as `name` when the bench asked for marks.
inline void markNextPaint(QWidget *widget, const char *name, std::function<void()> then = {})
{
    if (enabled())
        new PaintWatch(widget, name, std::move(then));
}

} // namespace ui::benchmark
