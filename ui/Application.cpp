#include "ui/Application.h"

#include "core/PlatformError.h"
#include "ui/Handler.h"
#include "ui/Messages.h"

#include <QDebug>
#include <QFont>

SarvelonApplication::SarvelonApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QString::fromUtf8(Messages::AppTitle));
}

void SarvelonApplication::showError(const QString &text)
{
    qWarning().noquote() << "error:" << text;
    Messages::box(text, Messages::appTitle());
}

void SarvelonApplication::setProgramFont()
{
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    QApplication::setFont(font);
}

void ui::showHandlerError(const std::exception &error)
{
    SarvelonApplication::showError(QString::fromUtf8(error.what()));
}

// The last resort: our handlers catch their own errors where Qt enters them (ui::runHandler);
// whatever still arrives here has unwound through Qt's frames.
bool SarvelonApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const PlatformError &e) {
        showError(QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
    return false;
}
