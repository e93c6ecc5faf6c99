#include "link/Trail.h"

namespace link::trail {

Q_LOGGING_CATEGORY(lcLink, "sarvelon.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRoute, "sarvelon.route", QtInfoMsg)

const char *const MessagePattern = "%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-category}%{category}: %{endif}"
                                   "%{if-warning}warning: %{endif}%{if-critical}critical: %{endif}%{message}";

QString readable(const QByteArray &bytes)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    const qsizetype shown = qMin(bytes.size(), ShownBytes);
    QString out;
    out.reserve(shown + 2);
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < shown; ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        if (byte == '"' || byte == '\\') {
            out += QLatin1Char('\\');
            out += QLatin1Char(char(byte));
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += QLatin1Char(char(byte));
        } else {
            out += QLatin1String("\\x");
            out += QLatin1Char(hexDigits[byte >> 4]);
            out += QLatin1Char(hexDigits[byte & 0xF]);
        }
    }
    out += QLatin1Char('"');
    if (bytes.size() > shown)
        out += QStringLiteral(" and %1 more bytes").arg(bytes.size() - shown);
    return out;
}

void traffic(const QString &label, const QString &transport, Direction direction, const QByteArray &bytes)
{
    if (bytes.isEmpty() || !lcLink().isInfoEnabled())
        return;
    const QString arrow = direction == Direction::Sent ? QStringLiteral("->") : QStringLiteral("<-");
    const QString who = label.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(label);
    qCInfo(lcLink).noquote() << who + transport + QLatin1Char(' ') + arrow + QLatin1Char(' ') + readable(bytes);
}

} // namespace link::trail
