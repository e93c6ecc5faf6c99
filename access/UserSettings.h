#pragma once

#include "ui/Language.h"

#include <QSettings>
#include <QString>

// The per-user settings of the console (organisation "sarvelon", group "user"; on Windows the
// registry key \Software\sarvelon\user): the remembered login and the language each user of
// the console chose. The file holds a password, so it is readable by its owner only.
namespace access {

class UserSettings : public QSettings
{
public:
    UserSettings() : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sarvelon")) {}

    static QString group() { return QStringLiteral("user"); }
};

// The file never readable by anybody but its owner, not even for the moment between its
// creation and the first write.
void prepareOwnerOnly(const QString &fileName);
// After a write: a store that could not be written stays as it was.
void keepOwnerOnly(const QString &fileName);

// The language user name chose last; Chinese for a user who never chose (or no name). Only
// looks: nothing is written.
ui::Language rememberedLanguage(const QString &name);
// The user who logged in last, "" when nobody has.
QString lastUserName();
void rememberLanguage(const QString &name, ui::Language language);

} // namespace access
