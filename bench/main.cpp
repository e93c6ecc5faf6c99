#include "Bench.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

QtMessageHandler qtHandler = nullptr;

// The console's trail stays on, as shipped, and its lines are made; they are dropped here
// rather than written between the figures.
void dropTrail(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && std::strncmp(context.category, "sarvelon.", 9) == 0)
        return;
    qtHandler(type, context, text);
}

} // namespace

// sarvelon-bench [name...]: every figure, or only those named.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qtHandler = qInstallMessageHandler(dropTrail);
    int failed = 0;
    for (const bench::Measurement &m : bench::measurements()) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i)
            wanted = wanted || m.name == argv[i];
        if (!wanted)
            continue;
        const double value = m.run();
        if (value < 0) {
            std::fprintf(stderr, "# %s: could not be measured\n", m.name.c_str());
            ++failed;
            continue;
        }
        std::printf("%s %.6f %s\n", m.name.c_str(), value, m.unit.c_str());
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
