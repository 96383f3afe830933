#include "app/startup/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vel {
namespace {

// The few texts of Qt's file dialogs that its Chinese catalogue lacks: the
// type column's words for folders and drives.
class FileTypeWords : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0 &&
        qstrcmp(context, "QFileSystemModel") != 0) {
      return {};
    }
    if (qstrcmp(source, "Folder") == 0) return QStringLiteral("文件夹");
    if (qstrcmp(source, "Drive") == 0) return QStringLiteral("驱动器");
    if (qstrcmp(source, "File") == 0) return QStringLiteral("文件");
    return {};
  }
};

}  // namespace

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
  if (!InstallQtTranslations(app, QLocale(QLocale::Chinese, QLocale::China))) return false;
  QCoreApplication::installTranslator(new FileTypeWords(app));
  return true;
}

}  // namespace vel
