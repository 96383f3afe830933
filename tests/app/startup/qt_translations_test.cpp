/*
 * Installs Qt's own translations for a locale and reads the button captions of standard dialogs to
 * see which language they came out in. Translators act on the whole application, so the fixture
 * removes them after each test. One test expects Chinese captions and is skipped where Qt's
 * Chinese catalogue is absent; the other expects a refused install to leave English captions and
 * no translator behind.
 */
#include "app/startup/qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

namespace vel::testing {
namespace {

// Takes out what a case installed, so that the other tests of the program
// see Qt's English again.
class QtTranslations : public ::testing::Test {
 protected:
  // Deleting a QTranslator also takes it out of the application. The search returns its own list,
  // so deleting children during the loop is fine.
  void TearDown() override {
    for (QTranslator* t : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) delete t;
  }
  // Captions come back without their mnemonic ampersands and sorted, so the result doesn't depend
  // on the order in which a platform lays out its buttons.
  static QStringList ButtonTexts(QWidget* dialog) {
    QStringList texts;
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
      for (QAbstractButton* b : box->buttons()) texts << b->text().remove(QLatin1Char('&'));
    }
    texts.sort();
    return texts;
  }
  static bool ChineseInstalled() {
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                             QStringLiteral("/qtbase_zh_CN.qm"));
  }
};

TEST_F(QtTranslations, ChineseLocaleGivesChineseStandardDialogs) {
  if (!ChineseInstalled()) GTEST_SKIP() << "qt6-translations-l10n is not installed";
  ASSERT_TRUE(InstallQtTranslations(qApp, QLocale(QLocale::Chinese, QLocale::China)));
  QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
                  QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QStringLiteral("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')),
            QStringLiteral("取消"));
  QFileDialog files;
  // With a native dialog there might be no Qt button box to search; this option makes Qt build the
  // dialog from its own widgets.
  files.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_TRUE(ButtonTexts(&files).contains(QStringLiteral("取消")));
  QPrinter printer;
  QPrintDialog print(&printer);
  EXPECT_TRUE(ButtonTexts(&print).contains(QStringLiteral("取消")));
}

TEST_F(QtTranslations, CLocaleOrAMissingCatalogueLeavesEnglish) {
  QTemporaryDir empty;
  struct Case {
    QLocale locale;
    QString folder;
  };
  // The first case has the real folder but a locale that needs no translation; the others ask for
  // Chinese from an empty folder and from one that doesn't exist.
  const Case cases[] = {
      {QLocale::c(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)},
      {QLocale(QLocale::Chinese, QLocale::China), empty.path()},
      {QLocale(QLocale::Chinese, QLocale::China), empty.path() + QStringLiteral("/none")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(InstallQtTranslations(qApp, c.locale, c.folder)) << c.folder.toStdString();
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QStringLiteral("OK"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Cancel"));
  }
  // This has to be checked inside the test, since TearDown would delete a leftover translator
  // unnoticed.
  EXPECT_TRUE(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly).isEmpty());
}

}  // namespace
}  // namespace vel::testing
