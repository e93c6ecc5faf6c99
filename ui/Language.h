#pragma once

#include <QObject>
#include <QString>

// The language every window shows: the Chinese texts of the sources, or their English
// translation built into the program. A window sets its texts with tr() in one place (its
// retranslateUi, run by its constructor and again on QEvent::LanguageChange).
namespace ui {

enum class Language { Chinese, English };

// Shows every window in the language, open ones included: each has re-set its texts when
// this returns. Nothing happens when it is the language shown.
void setLanguage(Language language);
Language language();

// A text shown earlier through tr() or translate(), in either language, as it reads in the
// language now shown: for the texts a window wrote while it ran (a status panel, a result).
// Any other text (data, a device's reply, a text joined from parts) comes back as it is.
QString retranslated(const QString &shown);

// How a language is kept in a settings file: "zh", "en". Anything but "en" reads as Chinese,
// so a user who never chose sees the Chinese interface.
QString languageCode(Language language);
Language languageFromCode(const QString &code);

// The operator's choice in the language menu: shown at once and announced to whoever keeps it
// for the user.
class LanguageChoice : public QObject
{
    Q_OBJECT
public:
    static LanguageChoice *instance();
    void choose(Language language);

signals:
    void chosen(ui::Language language);
};

} // namespace ui
