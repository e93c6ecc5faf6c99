// sarvelon-tscheck <file.ts>: refuses a translation file in which a source text has no
// finished translation, or a translation drops or adds a place marker (%1) of its source.
// Entries the sources no longer hold are only reported. Exit 0 when every text is translated.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// One message element of the .ts file; type is the translation element's type attribute, empty for
// a finished translation.
struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "", "unfinished", "vanished", "obsolete"
};

// Markers are compared as sets: a repeated "%1" counts once, and "%1 of %2" matches "%2 of %1".
QSet<QString> markers(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%[0-9]+"));
    QSet<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

// Quotes a source text for a one-line report, with each newline written as "\n".
QString shown(const QString &text)
{
    QString one = text;
    one.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + one + QLatin1Char('"');
}

void report(const QString &file, const Message &m, const char *problem)
{
    std::fprintf(stderr, "%s: %s %s: %s\n", qPrintable(file), qPrintable(m.context), qPrintable(shown(m.source)),
                 problem);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exit codes: 2 for usage, an unreadable file or malformed XML, 1 when any text is refused, 0
    // otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: sarvelon-tscheck <file.ts>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot be read\n", qPrintable(path));
        return 2;
    }

    QXmlStreamReader xml(&file);
    // The latest context name read; every message begun after it takes it.
    QString context;
    Message current;
    int messages = 0;
    int refused = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            // Checked at the message's end tag, once its source and translation have been read.
            if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
                ++messages;
                // Vanished and obsolete entries are reported but not refused.
                if (current.type == QLatin1String("vanished") || current.type == QLatin1String("obsolete")) {
                    report(path, current, "no longer in the sources (cmake --build build --target update_translations)");
                } else if (!current.type.isEmpty() || current.translation.isEmpty()) {
                    report(path, current, "no finished English translation");
                    ++refused;
                } else if (markers(current.source) != markers(current.translation)) {
                    report(path, current, "the translation's place markers (%1) differ from the source's");
                    ++refused;
                }
            }
            continue;
        }
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Reset at each message start so no field of the message before carries over; a
            // message without a translation element is then refused as empty.
            current = Message{context, {}, {}, {}};
        } else if (xml.name() == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            // With IncludeChildElements a translation holding child elements, such as plural
            // forms, reads as the text of those children joined, rather than as an error.
            current.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    // A parse error stops the loop, and its line is reported instead of any count of refused
    // texts.
    if (xml.hasError()) {
        std::fprintf(stderr, "%s: line %lld: %s\n", qPrintable(path), static_cast<long long>(xml.lineNumber()),
                     qPrintable(xml.errorString()));
        return 2;
    }
    if (refused > 0) {
        std::fprintf(stderr, "%s: %d of %d texts without a finished English translation; translate them in %s\n",
                     qPrintable(path), refused, messages, "translations/sarvelon_en.ts");
        return 1;
    }
    return 0;
}
