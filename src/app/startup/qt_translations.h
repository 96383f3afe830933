#pragma once
// Qt's own texts (the standard buttons, the file and print dialogs) in the
// user's language: Qt's base catalogue for the locale, when it is installed.
#include <QLocale>
#include <QString>

class QCoreApplication;

namespace vel {

// Loads qtbase_<locale> from the folder and installs it on the application;
// false (and nothing changed) when the folder has no catalogue for the
// locale. The translator lives as long as the application.
bool InstallQtTranslations(QCoreApplication* app, const QLocale& locale, const QString& folder);
// The same from the folder of Qt's installed translations.
bool InstallQtTranslations(QCoreApplication* app, const QLocale& locale);
// Qt's texts in the program's own language (simplified Chinese), which its
// menus and messages speak on every desktop.
bool InstallProgramQtTranslations(QCoreApplication* app);

}  // namespace vel
