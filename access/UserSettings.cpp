/*
 * Keeps the remembered login and each user's chosen language in the per-user settings store, and
 * holds its file to owner-only permissions around every write. Writers call prepareOwnerOnly, then
 * write and sync, then keepOwnerOnly; readers return a default when the user group is absent.
 */
#include "access/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace access {

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// One value per user of the console, under the user's name.
QString languageKey(const QString &name)
{
    // For a user named op1 the key is LANGUAGE/op1, read and written inside the user group.
    return QStringLiteral("LANGUAGE/") + name;
}

} // namespace

void prepareOwnerOnly(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    if (QFileInfo::exists(fileName)) {
        QFile::setPermissions(fileName, OwnerOnly);
        return;
    }
    // The folder is made first so the empty file can be created with these permissions; NewOnly
    // fails rather than open a file that appeared meanwhile.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
        file.close();
}

void keepOwnerOnly(const QString &fileName)
{
    if (QFileInfo::exists(fileName))
        QFile::setPermissions(fileName, OwnerOnly);
}

ui::Language rememberedLanguage(const QString &name)
{
    UserSettings settings;
    // Only look: a first start leaves no trace in the settings store.
    if (name.isEmpty() || !settings.childGroups().contains(UserSettings::group()))
        return ui::Language::Chinese;
    settings.beginGroup(UserSettings::group());
    return ui::languageFromCode(settings.value(languageKey(name)).toString());
}

QString lastUserName()
{
    UserSettings settings;
    if (!settings.childGroups().contains(UserSettings::group()))
        return QString();
    // Read through the full key user/USER_NAME, without beginGroup, which is where rememberLogin
    // stores it.
    return settings.value(UserSettings::group() + QStringLiteral("/USER_NAME")).toString();
}

void rememberLanguage(const QString &name, ui::Language language)
{
    if (name.isEmpty())
        return;
    const QString fileName = UserSettings().fileName();
    prepareOwnerOnly(fileName);
    {
        UserSettings settings;
        settings.beginGroup(UserSettings::group());
        settings.setValue(languageKey(name), ui::languageCode(language));
        settings.endGroup();
        settings.sync();
    }
    keepOwnerOnly(fileName);
}

} // namespace access
