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
    // Written as Latin-1 into one buffer of the longest it can be, then made a text once: a
    // status reply is hundreds of bytes, and every reply passes through here.
    QByteArray out(shown * 4 + 2, Qt::Uninitialized);
    char *at = out.data();
    *at++ = '"';
    for (qsizetype i = 0; i < shown; ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        if (byte == '"' || byte == '\\') {
            *at++ = '\\';
            *at++ = char(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            *at++ = char(byte);
        } else {
            *at++ = '\\';
            *at++ = 'x';
            *at++ = hexDigits[byte >> 4];
            *at++ = hexDigits[byte & 0xF];
        }
    }
    *at++ = '"';
    out.truncate(at - out.data());
    QString text = QString::fromLatin1(out);
    if (bytes.size() > shown)
        text += QStringLiteral(" and %1 more bytes").arg(bytes.size() - shown);
    return text;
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
