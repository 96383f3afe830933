#include "app/startup/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vel {

bool InstallQtTranslations(QCoreApplication* app, const QLocale& locale, const QString& folder) {
  if (app == nullptr) return false;
  // English is what Qt says without a catalogue; the C locale asks for
  // nothing else.
  if (locale.language() == QLocale::C || locale.language() == QLocale::English) return false;
  auto* translator = new QTranslator(app);
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

bool InstallQtTranslations(QCoreApplication* app, const QLocale& locale) {
  return InstallQtTranslations(app, locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool InstallProgramQtTranslations(QCoreApplication* app) {
  return InstallQtTranslations(app, QLocale(QLocale::Chinese, QLocale::China));
}

}  // namespace vel
