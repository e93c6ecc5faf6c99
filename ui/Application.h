#pragma once

#include <QApplication>

// The application object. Errors the platform raises (tables, conversions, ports, sockets)
// are caught where our handlers are entered (ui/Handler.h) and shown by showError; the event
// dispatch catches whatever still escapes, as a last resort, the same way.
class SarvelonApplication : public QApplication
{
public:
    SarvelonApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows a caught error the way the default error display does.
    static void showError(const QString &text);
    // The program's font: Noto Sans CJK SC for the Chinese glyphs (fonts-noto-cjk), the
    // platform's font otherwise.
    static void setProgramFont();
};
