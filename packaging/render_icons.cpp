// sarvelon-render-icons <svg> <folder> <size>...: the application icon as PNG files
// <folder>/<size>x<size>.png for the icon theme, drawn by Qt's SVG icon engine.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    // A build step: no display, no session.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: sarvelon-render-icons <svg> <folder> <size>...\n");
        return 2;
    }
    const QIcon icon(args[1]);
    if (icon.isNull()) {
        std::fprintf(stderr, "sarvelon-render-icons: cannot read %s (are Qt's SVG plugins installed?)\n",
                     qPrintable(args[1]));
        return 1;
    }
    QDir().mkpath(args[2]);
    for (int i = 3; i < args.size(); ++i) {
        const int size = args[i].toInt();
        const QPixmap pixmap = icon.pixmap(QSize(size, size));
        const QString file = QDir(args[2]).filePath(QStringLiteral("%1x%1.png").arg(size));
        if (pixmap.size() != QSize(size, size) || !pixmap.save(file)) {
            std::fprintf(stderr, "sarvelon-render-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
