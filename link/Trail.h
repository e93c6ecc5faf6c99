#pragma once

#include "core/Traffic.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <string>

// The traffic trail on the program's log (stderr, never a file): every text the console sends
// to a matrix and every text it receives, one line each, under Qt logging categories that a
// technician selects or silences with QT_LOGGING_RULES, e.g. "sarvelon.link=false".
namespace link::trail {

Q_DECLARE_LOGGING_CATEGORY(lcLink)  // "sarvelon.link": bytes on serial ports and sockets
Q_DECLARE_LOGGING_CATEGORY(lcRoute) // "sarvelon.route": the operator's routing requests

// Every log line: a time stamp to the millisecond, the category, the message. Set by the
// program's entry; QT_MESSAGE_PATTERN still overrides it.
extern const char *const MessagePattern;

using Direction = core::traffic::Direction;

// Bytes of one line past this are counted, not shown: a flooding peer must not flood the log.
constexpr qsizetype ShownBytes = qsizetype(core::traffic::ShownBytes);

// One talker's lines: "[label] transport -> bytes" (or "<-" for received), the label being the
// matrix or the tool that talks, the transport the port and its device or address:port. Both
// are kept in the form a line takes, made once rather than for each line.
class Talker
{
public:
    void setLabel(const QString &label) { m_label = label.toStdString(); }
    void setTransport(const QString &transport) { m_transport = transport.toStdString(); }
    void traffic(Direction direction, const QByteArray &bytes) const;

private:
    std::string m_label;
    std::string m_transport;
};

// Bytes as a quoted text (core::traffic::quoted), the bytes past ShownBytes counted.
QString readable(const QByteArray &bytes);

} // namespace link::trail
