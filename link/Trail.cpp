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

void Talker::traffic(Direction direction, const QByteArray &bytes) const
{
    if (bytes.isEmpty() || !lcLink().isInfoEnabled())
        return;
    // To the message handlers as qCInfo() hands a message over, without the debug stream or a
    // format to parse: the same text, made for a fraction of the work, twice every exchange.
    const std::string line = core::traffic::line(m_label, m_transport, direction, shown(bytes));
    const QMessageLogContext context(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC, lcLink().categoryName());
    qt_message_output(QtInfoMsg, context, QString::fromUtf8(line.data(), qsizetype(line.size())));
}

} // namespace link::trail
