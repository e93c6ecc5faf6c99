#include "ui/Language.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QTranslator>
#include <QtDebug>

namespace ui {

namespace {

// The English translation, built into the program from translations/sarvelon_en.ts.
const QString EnglishFile = QStringLiteral(":/i18n/sarvelon_en.qm");

// The program's one translator, installed from the start in either language. Besides
// translating it notes, for every text it was asked for, the source it came from, so that a
// text a window wrote while it ran can be shown again in the other language.
class ProgramTranslator : public QTranslator
{
public:
    bool english() const { return m_english; }

    bool setEnglish(bool english)
    {
        if (english && !m_loaded) {
            if (!m_translation.load(EnglishFile)) {
                qWarning().noquote() << "the English translation" << EnglishFile << "cannot be read";
                return false;
            }
            m_loaded = true;
        }
        m_english = english;
        return true;
    }

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override
    {
        if (!source || !*source)
            return QString();
        const QString english = m_english ? m_translation.translate(context, source, disambiguation, n) : QString();
        if (n < 0) {
            const Source from{QByteArray(context), QByteArray(source), QByteArray(disambiguation)};
            const QMutexLocker lock(&m_mutex);
            m_sources.insert(QString::fromUtf8(source), from);
            if (!english.isEmpty())
                m_sources.insert(english, from);
        }
        return english;
    }

    QString retranslated(const QString &shown) const
    {
        Source from;
        {
            const QMutexLocker lock(&m_mutex);
            const auto it = m_sources.constFind(shown);
            if (it == m_sources.constEnd())
                return shown;
            from = *it;
        }
        return QCoreApplication::translate(from.context.constData(), from.source.constData(),
                                           from.disambiguation.isEmpty() ? nullptr : from.disambiguation.constData());
    }

private:
    struct Source
    {
        QByteArray context;
        QByteArray source;
        QByteArray disambiguation;
    };

    QTranslator m_translation;
    bool m_loaded = false;
    bool m_english = false;
    mutable QMutex m_mutex;
    mutable QHash<QString, Source> m_sources; // a text as shown, in either language -> its source
};

ProgramTranslator *programTranslator()
{
    static ProgramTranslator *translator = nullptr;
    if (!translator && QCoreApplication::instance()) {
        translator = new ProgramTranslator;
        QCoreApplication::installTranslator(translator);
    }
    return translator;
}

} // namespace

} // namespace ui

// From the application's start, so that every text is noted in either language.
static void installProgramTranslator()
{
    ui::programTranslator();
}
Q_COREAPP_STARTUP_FUNCTION(installProgramTranslator)

namespace ui {

void setLanguage(Language language)
{
    ProgramTranslator *translator = programTranslator();
    if (!translator || translator->english() == (language == Language::English))
        return;
    if (!translator->setEnglish(language == Language::English))
        return;
    // The application hands the event to every window, each to its controls.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

Language language()
{
    const ProgramTranslator *translator = programTranslator();
    return translator && translator->english() ? Language::English : Language::Chinese;
}

QString retranslated(const QString &shown)
{
    const ProgramTranslator *translator = programTranslator();
    return translator ? translator->retranslated(shown) : shown;
}

QString languageCode(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}

Language languageFromCode(const QString &code)
{
    return code == QLatin1String("en") ? Language::English : Language::Chinese;
}

LanguageChoice *LanguageChoice::instance()
{
    static LanguageChoice *choice = new LanguageChoice;
    return choice;
}

void LanguageChoice::choose(Language language)
{
    setLanguage(language);
    emit chosen(language);
}

} // namespace ui
