#include "link/Trail.h"

namespace link::trail {

Q_LOGGING_CATEGORY(lcLink, "sarvelon.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRoute, "sarvelon.route", QtInfoMsg)

const char *const MessagePattern = "%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-category}%{category}: %{endif}"
                                   "%{if-warning}warning: %{endif}%{if-critical}critical: %{endif}%{message}";

namespace {

std::string shown(const QByteArray &bytes)
{
    return core::traffic::shown(std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace

QString readable(const QByteArray &bytes)
{
    return QString::fromStdString(shown(bytes));
}

void traffic(const QString &label, const QString &transport, Direction direction, const QByteArray &bytes)
{
    if (bytes.isEmpty() || !lcLink().isInfoEnabled())
        return;
    qCInfo(lcLink).noquote() << QString::fromStdString(
        core::traffic::line(label.toStdString(), transport.toStdString(), direction, shown(bytes)));
}

} // namespace link::trail
